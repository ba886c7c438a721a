#include "foundation/door/keep_aside.h"

#include "foundation/door/data_write.h"
#include "foundation/door/temp_mark.h"
#include "foundation/front_door.h"
#include "foundation/os_paths.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool said_no_links = false;

// The bytes of the regular file from in folder into the new file to, written out; nothing
// at from is followed or left open.
bool copy_bytes(int folder, const std::string& from, int to)
{
    const int in = openat(folder, from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    bool ok = fstat(in, &st) == 0 && S_ISREG(st.st_mode) && fchmod(to, st.st_mode & 0777) == 0;
    char buffer[65536];
    while (ok) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = os_write_all(to, buffer, size_t(got));
    }
    close(in);
    return ok && os_write_out(to);
}

// A copy of the entry from under the name aside, made as a new file of ours (a link is
// copied as a link). The old file itself stays at its name until its new one is renamed
// over it, so the name is never empty.
int copy_aside(int from_folder, const std::string& from, int to_folder, const char* aside)
{
    struct stat st;
    if (fstatat(from_folder, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    if (S_ISLNK(st.st_mode)) {
        std::string to(size_t(st.st_size) + 1, '\0');
        const ssize_t n = readlinkat(from_folder, from.c_str(), to.data(), to.size());
        if (n < 0 || size_t(n) >= to.size())
            return -1;
        to.resize(size_t(n));
        return symlinkat(to.c_str(), to_folder, aside);
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    const int out = openat(to_folder, aside, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return -1;
    const bool copied = copy_bytes(from_folder, from, out);
    if (close(out) == 0 && copied)
        return 0;
    unlinkat(to_folder, aside, 0);
    errno = EIO;
    return -1;
}

}  // namespace

bool keep_aside(int from_folder, const std::string& from, int to_folder, const std::string& leaf, std::string& aside,
                const std::string& shown)
{
    bool copy = false;
    auto make = [&](const char* name) {
        int made = copy ? copy_aside(from_folder, from, to_folder, name)
                        : data_place_link(from_folder, from.c_str(), to_folder, name);
        if (made != 0 && !copy && data_links_refused(errno)) {
            copy = true;
            if (!said_no_links) {
                said_no_links = true;
                const std::string line = "No hard links in '" + shown + "': a save keeps a copy of each old file aside";
                console_print(line.c_str());
            }
            made = copy_aside(from_folder, from, to_folder, name);
        }
        return made;
    };
    if (aside.empty())
        return temp_mark_fresh(leaf, aside, make);
    if (make(aside.c_str()) == 0)
        return true;
    aside.clear();
    return false;
}
