#include "foundation/os_paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A nice value of -10 is the closest match to a "high" priority class: above every
// ordinary program, well below the real-time classes.
constexpr int kHighNice = -10;

const char* non_empty_env(const char* name)
{
    const char* value = getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

bool os_local_data_folder(std::string& out)
{
    // Relative values are invalid by the XDG rules and would depend on the current folder.
    if (const char* xdg = non_empty_env("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        out = xdg;
        return true;
    }
    if (const char* home = non_empty_env("HOME")) {
        out = std::string(home) + "/.local/share";
        return true;
    }
    return false;
}

bool os_program_folder(std::string& out)
{
    std::vector<char> buffer(PATH_MAX);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // A full buffer may be a cut name: better no folder than a wrong one.
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size())
        return false;
    std::string path(buffer.data(), static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    out = path.substr(0, slash);
    return true;
}

void os_make_parent_folders(const char* path)
{
    std::string prefix;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' && !prefix.empty() && prefix.back() != '/')
            mkdir(prefix.c_str(), 0777);
        prefix += *p;
    }
}

std::string os_spawn(const char* program, const char* argument)
{
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    pid_t pid = 0;
    if (const int error = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ); error != 0)
        return error == ENOENT ? "was not found on PATH" : std::string("could not be started: ") + strerror(error);
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        // One not ours to wait for (SIGCHLD ignored) is taken as started.
        if (ended < 0 && errno != EINTR)
            return {};
        if (ended == pid && WIFEXITED(status))
            return WEXITSTATUS(status) == 0 ? "" : "ended with status " + std::to_string(WEXITSTATUS(status));
        if (ended == pid && WIFSIGNALED(status))
            return "was ended by signal " + std::to_string(WTERMSIG(status));
        clock_gettime(CLOCK_MONOTONIC, &now);
        if ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 >= kSpawnFailsWithinMs)
            return {};
        const timespec step{0, 10 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
}

uint64_t os_total_memory()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0)
        return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

bool os_raise_priority()
{
    // getpriority may legitimately answer -1, so errno tells a failure apart.
    errno = 0;
    int current = getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && current <= kHighNice)
        return true;  // already at least this high: setting it would lower it
    return setpriority(PRIO_PROCESS, 0, kHighNice) == 0;
}

int os_process_id()
{
    return int(getpid());
}

namespace {
os_flush_counts flushes;
}

bool os_write_all(int fd, const void* bytes, size_t n)
{
    for (size_t at = 0; at < n;) {
        const ssize_t put = write(fd, static_cast<const char*>(bytes) + at, n - at);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        at += size_t(put);
    }
    return true;
}

bool os_read_exactly(int fd, void* bytes, size_t n)
{
    for (size_t at = 0; at < n;) {
        const ssize_t got = read(fd, static_cast<char*>(bytes) + at, n - at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += size_t(got);
    }
    return true;
}

bool os_flush_to_disk(FILE* file)
{
    return os_flush_whole(fileno(file));
}

bool os_flush_whole(int fd)
{
    ++flushes.whole;
    return fsync(fd) == 0;
}

namespace {

bool unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ESPIPE;
}

}  // namespace

bool os_write_out_begin(int fd)
{
    ++flushes.written_out;
    // Where a range cannot be written out, the wait puts the whole file on the disk.
    return sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 || unsupported(errno);
}

bool os_write_out(int fd)
{
    ++flushes.waited;
    const unsigned flags = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (sync_file_range(fd, 0, 0, flags) == 0)
        return true;
    // A file system that cannot write out a range still puts the file on the disk.
    if (unsupported(errno))
        return fdatasync(fd) == 0;
    return false;
}

bool os_disk_barrier(int fd)
{
    ++flushes.barriers;
    return fsync(fd) == 0;
}

os_flush_counts os_flushes_made()
{
    return flushes;
}

bool os_is_device_or_pipe(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

bool os_real_path(const char* path, std::string& out)
{
    char* real = realpath(path, nullptr);
    if (!real)
        return false;
    out = real;
    free(real);
    return true;
}

bool os_link_target(const char* path, std::string& out)
{
    struct stat info;
    return lstat(path, &info) == 0 && S_ISLNK(info.st_mode) && os_real_path(path, out);
}

std::string os_from_working_folder(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '@')
        return path;
    char* here = getcwd(nullptr, 0);
    const std::string out = here ? std::string(here) + "/" + path : path;
    free(here);
    return out;
}
