/*
 * Writes the archive the walk described: a header of one line per file plus "-\n", then each
 * file's bytes reopened beneath the folder given. Every byte goes through one sink that feeds both
 * the output and the seen callback, so both get the same stream in the same order. folders_beneath
 * keeps the last opened subfolder and reopens only when the next file's folder differs. Each file
 * is checked against the walk's device, inode, link count and size before it is copied. Any
 * mismatch, short read or extra byte stops the write with a one-line message.
 */
#include "pack_archive.h"

#include "foundation/door/open_beneath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 2^18 bytes, so 256 KiB are held per read, whatever the file's size.
constexpr size_t kRun = size_t(1) << 18;

std::string changed(const std::string& name)
{
    return "saf_pack: " + name + " changed while it was packed; nothing written";
}

std::string unread(const std::string& name, int error)
{
    return "saf_pack: cannot read " + name + " (" + strerror(error) + "); nothing written";
}

// The files' folders, opened beneath the folder given one at a time: files come in
// name order, so the folder of the last file is kept open for the next.
struct folders_beneath {
    // The given folder's descriptor, set by pack_archive_write; open is the cached subfolder, -1
    // when none is held.
    int top = -1;
    int open = -1;
    std::string open_name;
    ~folders_beneath()
    {
        if (open >= 0)
            close(open);
        if (top >= 0)
            close(top);
    }
    // A failed open leaves open negative, so the next call with the same name tries again rather
    // than returning the cached failure.
    int of(const std::string& relative)
    {
        if (open >= 0 && relative == open_name)
            return open;
        if (open >= 0)
            close(open);
        open = download_open_folder(top, relative);
        open_name = relative;
        return open;
    }
};

// Copies the file as the walk saw it, a run at a time, and no byte more or less.
std::string copy_file(folders_beneath& folders, const packed_file& file, std::vector<char>& run,
                      const std::function<void(const char*, size_t)>& put)
{
    const size_t slash = file.name.rfind('/');
    // "tracks/hill/terrain.hf" gives folder "tracks/hill" and leaf "terrain.hf"; "readme" gives
    // the empty folder name and leaf "readme".
    const int dir = folders.of(slash == std::string::npos ? std::string() : file.name.substr(0, slash));
    if (dir < 0)
        return changed(file.name);
    const std::string leaf = slash == std::string::npos ? file.name : file.name.substr(slash + 1);
    // O_NOFOLLOW refuses a link put at the leaf since the walk, and O_NONBLOCK keeps the open from
    // waiting on a pipe put there; fstat then turns either away.
    const int fd = openat(dir, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return changed(file.name);
    struct stat st;
    // A link count of 1 holds because the walk refused files with other names.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != file.device || st.st_ino != file.inode ||
        st.st_nlink != 1 || st.st_size != file.size) {
        close(fd);
        return changed(file.name);
    }
    std::string failed;
    // left counts down from the size the walk recorded; each read asks for at most one run, and
    // the loop ends at the first failure.
    for (long long left = file.size; left > 0 && failed.empty();) {
        const ssize_t n = read(fd, run.data(), size_t(std::min<long long>(left, static_cast<long long>(run.size()))));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = unread(file.name, errno);
        else if (n == 0)
            failed = changed(file.name);
        else {
            put(run.data(), size_t(n));
            left -= n;
        }
    }
    // One that grew since it was looked at would not match its header line.
    char more;
    // A read error here, returning -1, is also reported as a change.
    if (failed.empty() && read(fd, &more, 1) != 0)
        failed = changed(file.name);
    close(fd);
    return failed;
}

}  // namespace

std::string pack_archive_write(const std::string& folder, const pack_contents& pack, pack_output& out,
                               const std::function<void(const char*, size_t)>& seen)
{
    const auto put = [&](const char* bytes, size_t n) {
        out.write(bytes, n);
        seen(bytes, n);
    };
    {
        // A 1500-byte "tracks/hill/terrain.hf" gives "1500 tracks/hill/terrain.hf\n", the same
        // length the walk added to archive_bytes.
        std::string header;
        for (const packed_file& f : pack.files)
            header += std::to_string(f.size) + " " + f.name + "\n";
        header += "-\n";
        put(header.data(), header.size());
    }
    std::string path = folder;
    // "share/" becomes "share", and "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    folders_beneath folders;
    folders.top = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    // The folder opened must be the one the walk looked at, or every file name beneath it could
    // point elsewhere.
    if (folders.top < 0 || fstat(folders.top, &st) != 0 || st.st_dev != pack.device || st.st_ino != pack.inode)
        return changed(folder);
    std::vector<char> run(kRun);
    for (const packed_file& f : pack.files)
        if (std::string failed = copy_file(folders, f, run, put); !failed.empty())
            return failed;
    return {};
}
