#include "pack_walk.h"

#include "foundation/door/data_name.h"
#include "foundation/door/folder_read.h"
#include "foundation/index/index_entry.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct walker {
    pack_contents& out;
    const pack_output_name& output;
    std::string given;
    long names_read = 0;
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

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

// A file as the walk saw it: its bytes are read when the archive is written.
bool take_file(walker& w, const std::string& name, const struct stat& seen)
{
    if (seen.st_nlink > 1)
        return refuse(w, name + " has other names on the disk (hard links), so it may be a file from outside the "
                                "folder: put a copy of it in its place first (cp)");
    const long most = kListingBounds.download_names;
    if (w.out.files.size() >= size_t(most))
        return refuse(w, name + " is one file past " + std::to_string(most) +
                             ", the most a friend's game lists from one archive: it would leave the archive out");
    // Its header line: the size's digits, a space, the name and "\n"; then its bytes.
    const long long size = seen.st_size;
    w.out.archive_bytes += static_cast<long long>(std::to_string(size).size() + 2 + name.size()) + size;
    if (w.out.archive_bytes > kPackArchiveMax)
        return refuse(w, name + " takes the archive past 2 GiB, more than a game reads");
    w.out.files.push_back({name, size, seen.st_dev, seen.st_ino});
    return true;
}

bool walk_folder(walker& w, int fd, const struct stat& here, const std::string& prefix);

// One name in the open folder dir, looked at without following a link; a folder is then
// opened the same way and must be what was looked at.
bool walk_entry(walker& w, int dir, const struct stat& here, const std::string& leaf, const std::string& shown)
{
    const pack_output_name& output = w.output;
    if (output.found && here.st_dev == output.device && here.st_ino == output.inode && leaf == output.leaf)
        return true;
    if (const char* why = data_name_carried_check(shown.c_str()))
        return refuse(w, data_name_shown(shown.c_str()) + " is a name a friend's game refuses: " + why);
    struct stat seen;
    if (fstatat(dir, leaf.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
        return refuse_errno(w, shown, errno);
    if (S_ISLNK(seen.st_mode))
        return refuse_link(w, shown);
    if (S_ISREG(seen.st_mode))
        return take_file(w, shown, seen);
    if (!S_ISDIR(seen.st_mode))
        return refuse_special(w, shown);
    const int fd = openat(dir, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? refuse_link(w, shown) : refuse_errno(w, shown, errno);
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !same_file(opened, seen)) {
        close(fd);
        return refuse(w, shown + " changed while it was packed");
    }
    w.out.folders.push_back(shown);
    return walk_folder(w, fd, opened, shown + "/");
}

// Walks the open folder fd (taken, and closed here), its names in byte order.
bool walk_folder(walker& w, int fd, const struct stat& here, const std::string& prefix)
{
    const std::string shown = prefix.empty() ? w.given : prefix.substr(0, prefix.size() - 1);
    // The names of each folder on the way down are held while it is walked: counted in
    // all, past the most a game lists from one folder the walk ends.
    const long most = kListingBounds.folder_names;
    std::vector<std::string> names;
    const int error = folder_read(fd, [&](const dirent& entry) {
        if (++w.names_read > most)
            return false;
        names.emplace_back(entry.d_name);
        return true;
    });
    bool ok = true;
    if (error != 0)
        ok = refuse_errno(w, shown, error);
    else if (w.names_read > most)
        ok = refuse(w, w.given + " holds more than " + std::to_string(most) +
                           " names, more than a game lists from one folder");
    std::sort(names.begin(), names.end());
    for (size_t k = 0; ok && k < names.size(); ++k)
        ok = walk_entry(w, fd, here, names[k], prefix + names[k]);
    close(fd);
    return ok;
}

// The folder given, looked at and opened as any folder below it is.
bool walk_given(walker& w, const std::string& path)
{
    const std::string& folder = w.given;
    struct stat seen, opened;
    if (lstat(path.c_str(), &seen) != 0)
        return refuse_errno(w, folder, errno);
    if (S_ISLNK(seen.st_mode))
        return refuse_link(w, folder);
    if (!S_ISDIR(seen.st_mode))
        return refuse(w, folder + " is not a folder: pack a folder that holds tracks/<name>/");
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? refuse_link(w, folder) : refuse_errno(w, folder, errno);
    if (fstat(fd, &opened) != 0 || !same_file(opened, seen)) {
        close(fd);
        return refuse(w, folder + " changed while it was packed");
    }
    w.out.device = opened.st_dev;
    w.out.inode = opened.st_ino;
    return walk_folder(w, fd, opened, "");
}

}  // namespace

std::string pack_walk(const std::string& folder, const pack_output_name& output, pack_contents& out)
{
    walker w{out, output, folder};
    out.archive_bytes = 2;   // the "-\n" line
    // "share/" names the folder "share" itself: a link there is refused too.
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    walk_given(w, path);
    return w.refused;
}
