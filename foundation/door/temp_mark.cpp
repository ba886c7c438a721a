#include "foundation/door/temp_mark.h"

#include "foundation/door/folder_read.h"
#include "foundation/door/game_stamp.h"
#include "foundation/index/index_entry.h"
#include "foundation/numbers/mix64.h"
#include "foundation/os_paths.h"
#include "foundation/text/text_util.h"
#include "platform/qorl_log.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kDigits = 12;
constexpr size_t kTail = kTempMarkLength;
static_assert(kTail == 5 + kDigits, "the mark is \".tmp-\" and its digits");

// Names tried before giving up: a folder would have to hold this many of our
// unguessable names already.
constexpr int kNameTries = 64;

// The open folder's path, for the lines.
std::string folder_shown(int dir)
{
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(dir);
    const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string("a folder");
}

}  // namespace

std::string temp_mark_leaf(const std::string& leaf)
{
    // The process, a count and the clock, mixed so that consecutive names share no
    // visible pattern: a name nobody could have planted in advance.
    static uint64_t count = 0;
    uint64_t x = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 (uint64_t(os_process_id()) << 40) ^ (++count * 0x9e3779b97f4a7c15ull);
    x = mix64(x);
    char tail[24];
    snprintf(tail, sizeof tail, ".tmp-%012llx", static_cast<unsigned long long>(x & 0xffffffffffffull));
    // A name cut inside a character is one a file system that checks names refuses.
    return leaf.substr(0, text_cut_length(leaf.c_str(), kTempLeafMax - kTail)) + tail;
}

bool temp_mark_is(const char* name)
{
    const size_t length = strlen(name);
    if (length <= kTail || memcmp(name + length - kTail, ".tmp-", 5) != 0)
        return false;
    for (size_t k = length - kDigits; k < length; ++k)
        if (!((name[k] >= '0' && name[k] <= '9') || (name[k] >= 'a' && name[k] <= 'f')))
            return false;
    return true;
}

void temp_mark_hold(int fd)
{
    flock(fd, LOCK_SH | LOCK_NB);
}

bool temp_mark_fresh(const std::string& leaf, std::string& made, const std::function<int(const char* name)>& make)
{
    for (int k = 0; k < kNameTries; ++k) {
        made = temp_mark_leaf(leaf);
        if (make(made.c_str()) == 0)
            return true;
        // Only a taken name (by a file or a link) makes another name worth trying.
        if (errno != EEXIST)
            break;
    }
    made.clear();
    return false;
}

int temp_mark_make_file(int dir, const std::string& leaf, std::string& made)
{
    int fd = -1;
    temp_mark_fresh(leaf, made, [&](const char* name) {
        fd = openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return fd < 0 ? -1 : 0;
    });
    if (fd >= 0) {
        game_stamp_made(fd);
        temp_mark_hold(fd);
    }
    return fd;
}

int temp_mark_make_folder(int dir, const std::string& leaf, std::string& made)
{
    if (!temp_mark_fresh(leaf, made, [&](const char* name) { return mkdirat(dir, name, 0777); }))
        return -1;
    const int fd = openat(dir, made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int marker = fd < 0 ? -1 : openat(fd, kTempFolderMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (marker >= 0) {
        game_stamp_made(marker);
        close(marker);
        temp_mark_hold(fd);
        return fd;
    }
    const int error = errno;
    if (fd >= 0) {
        unlinkat(fd, kTempFolderMarker, 0);
        close(fd);
    }
    unlinkat(dir, made.c_str(), AT_REMOVEDIR);
    made.clear();
    errno = error;
    return -1;
}

bool temp_mark_ours(int dir, const char* name)
{
    bool folder = false;
    const stamp_seen seen = game_stamp_seen(dir, name, &folder);
    if (seen == stamp_seen::gone)
        return false;
    if (!folder) {
        struct stat st;
        return seen == stamp_seen::borne ||
               (seen == stamp_seen::no_stamps && fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode));
    }
    const int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const stamp_seen marker = game_stamp_seen(fd, kTempFolderMarker, &folder);
    close(fd);
    return !folder && (marker == stamp_seen::borne || marker == stamp_seen::no_stamps);
}

swept temp_mark_sweep(int dir, const char* name, bool folders)
{
    if (!temp_mark_ours(dir, name))
        return swept::not_ours;
    // The entry itself, never through a link, and without waiting on a pipe. Only what
    // was opened and locked is known to be no write's: one that could not be opened
    // (no descriptors left, no permission) may be a write under way.
    const int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return swept::held;
    // A write under way holds its temporary; the hold of a killed one ended with it.
    struct stat st;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    const bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    swept result = held ? swept::held : swept::stays;
    if (!held && folder && folders) {
        if (temp_mark_remove_folder(dir, name))
            result = swept::gone;
        else
            qorl_log("Leftover folder %s/%s of a killed save could not be removed whole: %s\n",
                     folder_shown(dir).c_str(), name, strerror(errno ? errno : EIO));
    } else if (!held && !folder && unlinkat(dir, name, 0) == 0) {
        result = swept::gone;
    }
    close(fd);
    return result;
}

namespace {

// error: what kept the folder from going, for the line.
bool remove_below(int dir, const char* name, size_t& left, int depth, int& error)
{
    const int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    std::vector<std::string> names;
    const int unread = folder_read(fd, [&](const dirent& entry) {
        if (left == 0)
            return false;
        --left;
        names.emplace_back(entry.d_name);
        return true;
    });
    bool whole = unread == 0;
    if (!whole)
        error = unread;
    // The marker goes last: a folder cut short keeps it, and the next sweep knows it.
    for (const std::string& inner : names) {
        if (depth == 0 && inner == kTempFolderMarker)
            continue;
        struct stat st;
        if (fstatat(fd, inner.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth >= kTrackFolderDepth) {
                error = ELOOP;
                whole = false;
            } else {
                whole = remove_below(fd, inner.c_str(), left, depth + 1, error) && whole;
            }
        } else if (unlinkat(fd, inner.c_str(), 0) != 0) {
            error = errno;
            whole = false;
        }
    }
    if (whole && depth == 0 && unlinkat(fd, kTempFolderMarker, 0) != 0 && errno != ENOENT) {
        error = errno;
        whole = false;
    }
    close(fd);
    if (whole && unlinkat(dir, name, AT_REMOVEDIR) != 0) {
        error = errno;
        whole = false;
    }
    return whole;
}

}  // namespace

bool temp_mark_remove_folder(int dir, const char* name)
{
    size_t left = kMarkedFolderNamesMax;
    int error = 0;
    const bool gone = remove_below(dir, name, left, 0, error);
    errno = gone ? 0 : error;
    return gone;
}
