#include "foundation/index/saf_archive.h"

#include "foundation/door/data_name.h"
#include "foundation/door/search_folders.h"
#include "foundation/front_door.h"
#include "foundation/growable_array.h"
#include "foundation/index/index_entry.h"
#include "foundation/memory.h"
#include "foundation/text/text_util.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kLineBuffer = 1024;

file_index_entry* entry_at(growable_array* entries, int i)
{
    return static_cast<file_index_entry*>(entries->items) + i;
}

enum class line_result { entry, end, malformed };

// The entries an archive had refused, told in one line once the header is read.
struct refused_names {
    int count = 0;
    std::string first;
    const char* why = nullptr;
};

// Why a header line holds no entry's size: a decimal integer as strtoll reads it in
// base 10, within 32 bits and not negative, then exactly one space. Null when it does.
const char* size_refusal(const char* line, long long* size, char** end)
{
    errno = 0;
    *size = strtoll(line, end, 10);
    if (*end == line)
        return "it begins with no size";
    if (*size < 0)
        return "its size is negative";
    if (errno == ERANGE || *size > INT32_MAX)
        return "its size is larger than 2147483647";
    if (**end != ' ')
        return "its size is not followed by one space";
    return nullptr;
}

// One header line already stripped of its "\n"; *why_malformed says what is wrong
// with it.
// Each entry's offset is first kept relative to the data start; data_length runs over
// every entry of the header, also those that could not be kept, since their bytes still
// lie between the others.
line_result parse_line(growable_array* entries, char* line, char* container_path, int priority,
                       int64_t* data_length, refused_names* refused, const char** why_malformed)
{
    if (strcmp(line, "-") == 0)
        return line_result::end;
    long long size = 0;
    char* end = nullptr;
    if ((*why_malformed = size_refusal(line, &size, &end)))
        return line_result::malformed;
    const int64_t offset = *data_length;
    *data_length += size;   // within 64 bits: the header is refused once it passes 32
    char* name = copy_collapsing_slashes(end + 1, strlen(end + 1), false);
    if (!name)
        return line_result::entry;
    std::string normal;
    if (const char* why = data_name_check(name, &normal)) {
        if (refused->count++ == 0) {
            refused->first = data_name_shown(name);
            refused->why = why;
        }
        mem_free(name);
        return line_result::entry;
    }
    memcpy(name, normal.c_str(), normal.size() + 1);   // never longer than the name
    file_index_entry entry{name, container_path, name, static_cast<int32_t>(offset), static_cast<int32_t>(size),
                           priority};
    // A full index drops this entry; the archive's other entries may still fit.
    if (!array_push(entries, &entry))
        mem_free(name);
    return line_result::entry;
}

// Moves the new entries' offsets past the header.
void place_entries(growable_array* entries, int first, int64_t header_length)
{
    for (int i = first; i < entries->count; ++i)
        entry_at(entries, i)->offset += static_cast<int32_t>(header_length);
}

// The first bad line of a malformed header, told in the archive's one line.
struct header_fault {
    int line = 0;           // counted from 1; 0 when the header could not be read at all
    std::string text;       // the line as shown, empty when there is none
    std::string why;
};

// Why a line fgets gave does not end in its "\n".
const char* unended_refusal(FILE* file, size_t length)
{
    if (ferror(file))
        return nullptr;
    if (length == kLineBuffer - 1)
        return "it is longer than 1022 characters";
    // strlen stops at a zero byte, so the line seems to end before what was read.
    return feof(file) ? "the header ends in it, before its line break" : "it holds a zero byte";
}

// The text of header line number (from 1), read again from the start.
std::string line_text(FILE* file, int number)
{
    char line[kLineBuffer] = "";
    rewind(file);
    for (int i = 0; i < number; ++i)
        if (!fgets(line, sizeof line, file))
            return "";
    line[strcspn(line, "\n")] = '\0';
    return data_name_shown(line);
}

// The first entry whose data would end past byte 2147483647 once the header's length
// so far is counted; data_ends holds where each entry's data ends past the header.
header_fault data_past_the_bound(FILE* file, const std::vector<int64_t>& data_ends, int64_t header_length)
{
    const auto past = std::upper_bound(data_ends.begin(), data_ends.end(), INT32_MAX - header_length);
    const int line = int(past - data_ends.begin()) + 1;
    return {line, line_text(file, line), "its data would end past byte 2147483647 of the archive"};
}

void tell_malformed(const char* container_path, const header_fault& fault)
{
    char text[1600];
    const std::string archive = data_name_shown(container_path);
    if (fault.line == 0)
        format_string(text, sizeof text, "Archive %.900s left out: its header could not be read: %s", archive.c_str(),
                      fault.why.c_str());
    else if (fault.text.empty())
        format_string(text, sizeof text, "Archive %.900s left out: its header's line %d: %s", archive.c_str(),
                      fault.line, fault.why.c_str());
    else
        format_string(text, sizeof text, "Archive %.900s left out: its header's line %d \"%s\": %s", archive.c_str(),
                      fault.line, fault.text.c_str(), fault.why.c_str());
    console_print(text);
}

}  // namespace

uint64_t archive_header_digest(uint64_t digest, const char* bytes, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        digest = (digest ^ static_cast<unsigned char>(bytes[k])) * 1099511628211ull;
    return digest;
}

int read_archive_into(growable_array* entries, FILE* file, char* container_path, int priority, int max_entries,
                      archive_header* header)
{
    uint64_t digest = kArchiveDigestStart;
    const int first = entries->count;
    int64_t header_length = 0;
    int64_t data_length = 0;
    char line[kLineBuffer];
    int read = 0, lines = 0;
    bool ok = false, too_many = false;
    header_fault fault;
    std::vector<int64_t> data_ends;   // where each entry's data ends past the header
    refused_names refused;
    for (;;) {
        if (!fgets(line, sizeof line, file)) {
            fault.line = ferror(file) ? 0 : lines + 1;
            fault.why = ferror(file) ? strerror(errno) : "the header ends before its \"-\" line";
            break;
        }
        ++lines;
        size_t length = strlen(line);
        if (length == 0 || line[length - 1] != '\n') {
            const char* why = unended_refusal(file, length);
            fault = {why ? lines : 0, data_name_shown(line), why ? why : strerror(errno)};
            break;
        }
        header_length += static_cast<int64_t>(length);
        digest = archive_header_digest(digest, line, length);
        line[length - 1] = '\0';
        // The bound is checked before the line is taken, so an archive of millions of
        // entries costs no more than its first few.
        if (strcmp(line, "-") != 0 && ++read > max_entries) {
            too_many = true;
            break;
        }
        const char* why = nullptr;
        const line_result r = parse_line(entries, line, container_path, priority, &data_length, &refused, &why);
        if (r == line_result::malformed) {
            fault = {lines, data_name_shown(line), why};
            break;
        }
        if (r == line_result::entry)
            data_ends.push_back(data_length);
        // The index keeps offsets and sizes in 32 bits: no entry may end past them.
        if (header_length + data_length > INT32_MAX) {
            fault = data_past_the_bound(file, data_ends, header_length);
            break;
        }
        if (r == line_result::end) {
            place_entries(entries, first, header_length);
            ok = true;
            if (header)
                *header = {header_length, digest};
            break;
        }
    }
    if (!ok && !too_many)
        tell_malformed(container_path, fault);
    fclose(file);
    if (!ok)
        index_entries_drop(entries, first);
    if (ok && refused.count > 0) {
        char text[1600];
        format_string(text, sizeof text, "Archive %.900s: %d entries refused, the first \"%s\": %s",
                      data_name_shown(container_path).c_str(), refused.count, refused.first.c_str(), refused.why);
        console_print(text);
    }
    return read;
}
