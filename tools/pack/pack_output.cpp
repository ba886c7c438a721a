/*
 * Writes each output whole or not at all, in the order open, then any number of writes, then
 * place. open makes an exclusive temporary beside the target and locks it. write keeps only the
 * first error, and place reports it. place leaves an identical existing target untouched, or else
 * syncs the temporary, renames it over the target and syncs the folder. drop removes an unplaced
 * temporary, and the destructor calls it, so a failed or abandoned output leaves nothing behind.
 */
#include "pack_output.h"

#include "foundation/door/temp_mark.h"
#include "foundation/os_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "out.saf" gives "." and "build/x.saf" gives "build".
std::filesystem::path folder_of(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent;
}

constexpr size_t kCompared = 1 << 18;

// Whether the file at leaf holds what the open temporary holds, read through no link
// and no pipe, a run at a time.
bool holds_same(int dir, const std::string& leaf, int temp)
{
    const int fd = openat(dir, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat old, fresh;
    // Bytes are compared only when both are regular files of equal size, and the buffers are
    // allocated only then.
    bool same = fstat(fd, &old) == 0 && fstat(temp, &fresh) == 0 && S_ISREG(old.st_mode) &&
                old.st_size == fresh.st_size;
    std::vector<char> a(same ? kCompared : 0), b(same ? kCompared : 0);
    for (off_t at = 0; same && at < fresh.st_size;) {
        const size_t n = size_t(std::min<off_t>(off_t(kCompared), fresh.st_size - at));
        same = pread(fd, a.data(), n, at) == ssize_t(n) && pread(temp, b.data(), n, at) == ssize_t(n) &&
               memcmp(a.data(), b.data(), n) == 0;
        at += off_t(n);
    }
    close(fd);
    return same;
}

}  // namespace

// found stays false when the folder is missing or is not a folder.
pack_output_name pack_output_name_of(const std::string& path)
{
    pack_output_name name;
    name.leaf = std::filesystem::path(path).filename().string();
    struct stat st;
    if (stat(folder_of(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        name.found = true;
        name.device = st.st_dev;
        name.inode = st.st_ino;
    }
    return name;
}

pack_output::~pack_output()
{
    drop();
}

std::string pack_output::failed(int error) const
{
    return "saf_pack: cannot write " + path_ + " (" + strerror(error) + "); nothing written";
}

void pack_output::drop()
{
    if (fd_ >= 0) {
        // The temporary is unlinked by name through dir_, before its descriptor is closed.
        unlinkat(dir_, temp_.c_str(), 0);
        close(fd_);
    }
    if (dir_ >= 0)
        close(dir_);
    // Resetting both descriptors makes drop safe to repeat, so the destructor does nothing after
    // place or a failed open.
    fd_ = dir_ = -1;
}

std::string pack_output::open()
{
    leaf_ = std::filesystem::path(path_).filename().string();
    // A path ending in "/", such as "out/", has an empty leaf and is refused here.
    if (leaf_.empty() || leaf_ == "." || leaf_ == "..")
        return failed(EISDIR);
    const std::filesystem::path parent = folder_of(path_);
    std::error_code made;
    // A failure to create the folder is ignored here; it shows as the open below failing.
    std::filesystem::create_directories(parent, made);
    dir_ = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0)
        return failed(errno);
    temp_ = temp_mark_leaf(leaf_);
    // O_EXCL fails if anything already stands at the temporary's name, so nothing there is reused
    // or written through.
    fd_ = openat(dir_, temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        const int error = errno;
        drop();
        return failed(error);
    }
    // Held locked until it is placed: a game's sweep passes it by meanwhile.
    temp_mark_hold(fd_);
    return {};
}

void pack_output::write(const char* bytes, size_t n)
{
    // EIO is set beforehand so that a failure leaving errno unset is still recorded; once an error
    // is kept, later writes are skipped.
    errno = EIO;
    if (error_ == 0 && !os_write_all(fd_, bytes, n))
        error_ = errno;
}

std::string pack_output::place()
{
    // place without a successful open fails with EBADF.
    int error = fd_ < 0 ? EBADF : error_;
    // An identical target is kept as it is, and the temporary is removed.
    if (error == 0 && holds_same(dir_, leaf_, fd_)) {
        drop();
        return {};
    }
    errno = EIO;
    if (error == 0 && !os_disk_barrier(fd_))
        error = errno;
    // The rename within one folder replaces the target in a single step.
    if (error == 0 && renameat(dir_, temp_.c_str(), dir_, leaf_.c_str()) != 0)
        error = errno;
    if (error != 0) {
        drop();
        return failed(error);
    }
    // The folder's barrier result is not checked, because the rename has already happened.
    os_disk_barrier(dir_);
    close(fd_);
    close(dir_);
    fd_ = dir_ = -1;
    return {};
}

std::string pack_put(const std::string& path, const std::string& bytes)
{
    pack_output out(path);
    std::string opened = out.open();
    if (!opened.empty())
        return opened;
    out.write(bytes.data(), bytes.size());
    return out.place();
}
