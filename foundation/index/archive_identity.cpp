/*
 * Keeps, per archive path pointer, the device, inode, size and change time of the file the listing
 * read, plus its header's length and digest, and compares each later open of an entry against
 * them. A moved change time alone leads to the header bytes being read again; a matching digest
 * accepts the file and stores the new time. archive_identity_keep must come before
 * archive_identity_header, which only updates a record already kept; archive_identity_forget
 * empties the map.
 */
#include "foundation/index/archive_identity.h"

#include "foundation/door/data_name.h"
#include "foundation/front_door.h"
#include "foundation/index/saf_archive.h"
#include "foundation/os_paths.h"
#include "foundation/text/text_util.h"

#include <string>
#include <unordered_map>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed{};
    archive_header header;
    // Set once the line naming this archive is said, so it is said once per run.
    bool told = false;
};

// By the path text the archive's entries share.
std::unordered_map<const char*, identity> archives;

// A null file (nothing stands at the path) answers false, so the check reads it as changed.
bool looked(FILE* file, identity& id)
{
    struct stat st;
    if (!file || fstat(fileno(file), &st) != 0)
        return false;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.changed = st.st_ctim;
    return true;
}

bool same_time(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the header of file is the one kept: its bytes read again and digested.
bool same_header(FILE* file, const archive_header& kept)
{
    // A header of no length cannot vouch for the offsets, so the file counts as changed.
    if (kept.length <= 0)
        return false;
    std::string bytes(size_t(kept.length), '\0');
    // pread may return fewer bytes than asked; zero or an error means the file is now shorter than
    // the header.
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t got = pread(fileno(file), bytes.data() + at, bytes.size() - at, off_t(at));
        if (got <= 0)
            return false;
        at += size_t(got);
    }
    return archive_header_digest(kArchiveDigestStart, bytes.data(), bytes.size()) == kept.digest;
}

}  // namespace

bool archive_identity_keep(const char* container_path, FILE* file)
{
    identity id;
    if (!looked(file, id))
        return false;
    // Keyed by the pointer itself, not its text: equal text in another buffer is another key.
    archives[container_path] = id;
    return true;
}

void archive_identity_header(const char* container_path, const archive_header& header)
{
    if (const auto kept = archives.find(container_path); kept != archives.end())
        kept->second.header = header;
}

archive_seen archive_identity_check(const char* container_path, FILE* file)
{
    const auto kept = archives.find(container_path);
    identity now;
    if (kept == archives.end() || !looked(file, now))
        return archive_seen::changed;
    identity& was = kept->second;
    if (now.device != was.device || now.inode != was.inode || now.size != was.size)
        return archive_seen::changed;
    if (same_time(now.changed, was.changed))
        return archive_seen::as_listed;
    // Its times, mode, links or name moved: the same header keeps the same offsets.
    if (!same_header(file, was.header))
        return archive_seen::changed;
    // Storing the new time lets the next check take the quick match above.
    was.changed = now.changed;
    return archive_seen::as_listed;
}

bool archive_identity_holds(const char* container_path, FILE* file)
{
    if (archive_identity_check(container_path, file) == archive_seen::as_listed)
        return true;
    // May insert a fresh record when this path was never kept; its told flag then starts false.
    identity& said = archives[container_path];
    if (!said.told) {
        said.told = true;
        char line[700];
        format_string(line, sizeof line, "Archive %s changed since the start; the game reads it again at the next start",
                      data_name_shown(container_path).c_str());
        console_print(line);
    }
    return false;
}

void archive_identity_forget()
{
    archives = {};
}
