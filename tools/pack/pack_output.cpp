#include "pack_output.h"

#include "foundation/door/temp_mark.h"
#include "foundation/os_paths.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the file at leaf holds bytes already, read through no link and no pipe.
bool holds(int dir, const std::string& leaf, const std::string& bytes)
{
    const int fd = openat(dir, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) == bytes.size();
    std::string old(same ? bytes.size() : 0, '\0');
    same = same && os_read_exactly(fd, old.data(), old.size());
    close(fd);
    return same && old == bytes;
}

}  // namespace

std::string pack_put(const std::string& path, const std::string& bytes)
{
    const std::filesystem::path target(path);
    const std::string leaf = target.filename().string();
    const std::filesystem::path parent = target.parent_path().empty() ? "." : target.parent_path();
    const auto failed = [&](int error) {
        return "saf_pack: cannot write " + path + " (" + strerror(error) + "); nothing written";
    };
    if (leaf.empty() || leaf == "." || leaf == "..")
        return failed(EISDIR);
    std::error_code made;
    std::filesystem::create_directories(parent, made);
    const int dir = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return failed(errno);
    if (holds(dir, leaf, bytes)) {
        close(dir);
        return {};
    }
    const std::string temp = temp_mark_leaf(leaf);
    const int fd = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        close(dir);
        return failed(error);
    }
    // Held locked until it is placed: a game's sweep passes it by meanwhile.
    temp_mark_hold(fd);
    errno = EIO;
    int error = os_write_all(fd, bytes.data(), bytes.size()) && fsync(fd) == 0 ? 0 : errno;
    if (error == 0 && renameat(dir, temp.c_str(), dir, leaf.c_str()) != 0)
        error = errno;
    if (error != 0)
        unlinkat(dir, temp.c_str(), 0);
    else
        fsync(dir);
    close(fd);
    close(dir);
    return error == 0 ? std::string() : failed(error);
}
