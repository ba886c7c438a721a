#include "pack_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kNameMax = 1000;

struct walker {
    pack_contents& out;
    std::string given;
    long long archive = 2;   // the bytes the archive will take: the "-\n" line so far
    std::string refused = {};
};

bool refuse(walker& w, const std::string& why)
{
    w.refused = "saf_pack: " + why + "; nothing written";
    return false;
}

bool refuse_errno(walker& w, const std::string& what, int error)
{
    return refuse(w, "cannot read " + what + " (" + strerror(error) + ")");
}

bool refuse_link(walker& w, const std::string& shown)
{
    return refuse(w, shown + " is a link: the tool follows none, and packs only what lies in the folder given");
}

bool refuse_special(walker& w, const std::string& shown)
{
    return refuse(w, shown + " is not a file but a pipe, a device or a socket");
}

bool read_file(walker& w, int fd, const std::string& name, long long size)
{
    // The header line: the size's digits (at most ten within the bound), a space, the name and "\n".
    w.archive += 12 + static_cast<long long>(name.size());
    const auto too_big = [&] { return refuse(w, name + " takes the archive past 2 GiB, more than a game reads"); };
    if (w.archive + size > kPackArchiveMax)
        return too_big();
    packed_file f{name, {}};
    f.bytes.reserve(size_t(size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refuse_errno(w, name, errno);
        if (n == 0)
            break;
        // A file that grows while it is read is held to the bound all the same.
        w.archive += n;
        if (w.archive > kPackArchiveMax)
            return too_big();
        f.bytes.append(buffer, size_t(n));
    }
    w.out.files.push_back(std::move(f));
    return true;
}

bool walk_folder(walker& w, int fd, const std::string& prefix);

// One name in the open folder dir. What stands there is looked at first, without
// following a link and before anything is opened; then it is opened the same way
// (without waiting on a pipe put there since) and must be what was looked at.
bool walk_entry(walker& w, int dir, const std::string& leaf, const std::string& shown)
{
    if (shown.size() > kNameMax || shown.find('\n') != std::string::npos)
        return refuse(w, "unusable file name " + shown.substr(0, kNameMax));
    struct stat seen;
    if (fstatat(dir, leaf.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
        return refuse_errno(w, shown, errno);
    if (S_ISLNK(seen.st_mode))
        return refuse_link(w, shown);
    if (!S_ISDIR(seen.st_mode) && !S_ISREG(seen.st_mode))
        return refuse_special(w, shown);
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (S_ISDIR(seen.st_mode) ? O_DIRECTORY : 0);
    const int fd = openat(dir, leaf.c_str(), flags);
    if (fd < 0)
        return errno == ELOOP ? refuse_link(w, shown) : refuse_errno(w, shown, errno);
    struct stat opened;
    if (fstat(fd, &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino ||
        (opened.st_mode & S_IFMT) != (seen.st_mode & S_IFMT)) {
        close(fd);
        return refuse(w, shown + " changed while it was packed");
    }
    if (S_ISDIR(opened.st_mode)) {
        w.out.folders.push_back(shown);
        return walk_folder(w, fd, shown + "/");
    }
    const bool read = read_file(w, fd, shown, opened.st_size);
    close(fd);
    return read;
}

// Walks the open folder fd (taken, and closed here), its names in byte order.
bool walk_folder(walker& w, int fd, const std::string& prefix)
{
    DIR* folder = fdopendir(fd);
    if (!folder) {
        const int error = errno;
        close(fd);
        return refuse_errno(w, prefix.empty() ? w.given : prefix, error);
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* e = readdir(folder)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
        errno = 0;
    }
    bool ok = errno == 0 || refuse_errno(w, prefix.empty() ? w.given : prefix, errno);
    std::sort(names.begin(), names.end());
    for (size_t k = 0; ok && k < names.size(); ++k)
        ok = walk_entry(w, dirfd(folder), names[k], prefix + names[k]);
    closedir(folder);
    return ok;
}

}  // namespace

std::string pack_walk(const std::string& folder, pack_contents& out)
{
    walker w{out, folder};
    // "share/" names the folder "share" itself: a link there is refused too.
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat seen;
    if (lstat(path.c_str(), &seen) != 0)
        refuse_errno(w, folder, errno);
    else if (S_ISLNK(seen.st_mode))
        refuse_link(w, folder);
    else if (!S_ISDIR(seen.st_mode))
        refuse(w, folder + " is not a folder: pack a folder that holds tracks/<name>/");
    else if (const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); fd < 0)
        errno == ELOOP ? refuse_link(w, folder) : refuse_errno(w, folder, errno);
    else
        walk_folder(w, fd, "");
    return w.refused;
}
