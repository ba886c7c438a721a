#include "foundation/door/set_record.h"

#include "foundation/door/data_name.h"
#include "foundation/door/data_place.h"
#include "foundation/door/temp_mark.h"
#include "foundation/door/track_held.h"
#include "foundation/os_paths.h"
#include "platform/qorl_log.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Marked itself, so that no data name, and so no temporary of one, can be it.
constexpr const char* kRecordLeaf = "set-record.tmp-000000000000";
constexpr const char* kHeader = "brovanta file set 1\n";
constexpr int kNameTries = 64;

// One line of a record; false when it is none a set writes.
bool parse_entry(const std::string& line, set_record_entry& e)
{
    const size_t tab = line.find('\t');
    if (tab == std::string::npos)
        return false;
    const std::string kind = line.substr(0, tab);
    std::string rest = line.substr(tab + 1);
    std::string normal;
    auto name_ok = [&](const std::string& name) {
        return !name.empty() && !data_name_check(name.c_str(), &normal) && normal == name && name[0] != '@';
    };
    if (kind == "d") {
        e.folder = true;
        e.below = rest;
        return name_ok(e.below);
    }
    const size_t second = rest.find('\t');
    const size_t third = second == std::string::npos ? second : rest.find('\t', second + 1);
    if (kind != "f" || third == std::string::npos)
        return false;
    // Decimal digits alone, within 64 bits.
    const std::string inode = rest.substr(0, second);
    const auto [end, error] = std::from_chars(inode.data(), inode.data() + inode.size(), e.inode);
    if (inode.empty() || error != std::errc() || end != inode.data() + inode.size())
        return false;
    e.below = rest.substr(second + 1, third - second - 1);
    e.aside = rest.substr(third + 1);
    return name_ok(e.below) && (e.aside.empty() || (temp_mark_is(e.aside.c_str()) && !strchr(e.aside.c_str(), '/')));
}

// The record's entries; empty why when it was read whole.
std::vector<set_record_entry> parse(const std::string& bytes, const char*& why)
{
    std::vector<set_record_entry> entries;
    why = nullptr;
    if (bytes.compare(0, strlen(kHeader), kHeader) != 0) {
        why = "it does not begin as a record";
        return {};
    }
    for (size_t at = strlen(kHeader); at < bytes.size();) {
        const size_t end = bytes.find('\n', at);
        set_record_entry e;
        why = end == std::string::npos                                ? "its last line is cut short"
              : entries.size() >= kSetRecordEntriesMax                 ? "it holds more entries than a save places"
              : !parse_entry(bytes.substr(at, end - at), e)             ? "a line of it is no entry"
                                                                       : nullptr;
        if (why)
            return {};
        entries.push_back(std::move(e));
        at = end + 1;
    }
    return entries;
}

// Takes one entry back: a file only while its name holds the very file the set placed
// (a kept old file then goes back over it), a folder only while it is empty. Reached
// from the track's folder through no link.
void take_back(int dir, const std::string& shown, const set_record_entry& e)
{
    data_place place;
    if (!data_place_open_below(dir, shown, e.below, place, true, true, false))
        return;
    struct stat st;
    const char* leaf = place.leaf.c_str();
    if (e.folder) {
        unlinkat(place.folder, leaf, AT_REMOVEDIR);
    } else if (fstatat(place.folder, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
               uint64_t(st.st_ino) == e.inode) {
        if (e.aside.empty() || renameat(place.folder, e.aside.c_str(), place.folder, leaf) != 0)
            unlinkat(place.folder, leaf, 0);
    }
    data_place_close(place);
}

// The open folder's path, for the lines.
std::string folder_shown(int dir)
{
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(dir);
    const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string("a track folder");
}

}  // namespace

bool set_record_write(int track_folder, const std::vector<set_record_entry>& entries, std::string& leaf, int* hold)
{
    std::string bytes = kHeader;
    for (const set_record_entry& e : entries)
        bytes += e.folder ? "d\t" + e.below + "\n"
                          : "f\t" + std::to_string(e.inode) + "\t" + e.below + "\t" + e.aside + "\n";
    *hold = -1;
    for (int k = 0; k < kNameTries; ++k) {
        leaf = temp_mark_leaf(kRecordLeaf);
        const int fd = openat(track_folder, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        temp_mark_hold(fd);
        if (os_write_all(fd, bytes.data(), bytes.size()) && os_write_out(fd)) {
            *hold = fd;
            return true;
        }
        close(fd);
        unlinkat(track_folder, leaf.c_str(), 0);
        break;
    }
    leaf.clear();
    return false;
}

void set_record_remove(int track_folder, const std::string& leaf, int hold)
{
    if (!leaf.empty())
        unlinkat(track_folder, leaf.c_str(), 0);
    if (hold >= 0)
        close(hold);
}

bool set_record_is(const char* name)
{
    const size_t length = strlen(kRecordLeaf);
    return strncmp(name, kRecordLeaf, length) == 0 && strlen(name) == length + kTempMarkLength && temp_mark_is(name);
}

bool set_record_settle(int dir, const char* name)
{
    // What stands at a record's name and is no file is swept as any leftover is.
    const int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        return temp_mark_sweep(dir, name);
    }
    // A save under way holds its record.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    std::string bytes;
    const char* why = nullptr;
    if (size_t(st.st_size) > kSetRecordBytesMax)
        why = "it is longer than any record a save writes";
    else
        bytes.resize(size_t(st.st_size));
    errno = 0;
    if (!why && !os_read_exactly(fd, bytes.data(), bytes.size()))
        why = strerror(errno ? errno : EIO);
    std::vector<set_record_entry> entries;
    if (!why)
        entries = parse(bytes, why);
    const track_held heights = why ? track_held::unknown : data_heights_stand(dir);
    const std::string shown = folder_shown(dir);
    if (!why && heights == track_held::unknown)
        why = "the track's heights could not be looked at";
    if (why) {
        // Read again at the next sweep; nothing is taken back on a guess.
        qorl_log("Track folder %s: the record of a save cut short left as it is: %s\n",
                 data_name_shown(shown.c_str()).c_str(), why);
        close(fd);
        return false;
    }
    size_t taken = 0;
    if (heights == track_held::no)
        for (size_t k = entries.size(); k-- > 0; ++taken)
            take_back(dir, shown, entries[k]);
    if (taken > 0)
        qorl_log("Track folder %s: a save cut short before the track's heights landed taken back (%zu names)\n",
                 data_name_shown(shown.c_str()).c_str(), taken);
    const bool gone = unlinkat(dir, name, 0) == 0;
    close(fd);
    return gone;
}
