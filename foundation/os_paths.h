// The few operating-system services the data paths need beyond plain files:
// where the user's data lives, where the program lives, folder creation, starting
// the desktop's file browser, the machine's memory and the process priority.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// $XDG_DATA_HOME (when absolute), else $HOME + "/.local/share". False when neither
// gives a folder.
bool os_local_data_folder(std::string& out);

// The folder holding the running program, without a trailing "/". False when
// /proc/self/exe cannot be read.
bool os_program_folder(std::string& out);

// Creates the folder named by the text before each "/" of path, outermost first;
// errors are ignored (the later open reports what matters).
void os_make_parent_folders(const char* path);

// Starts program with one argument, searched on PATH, without a shell, and gives it
// kSpawnFailsWithinMs to fail: an opener that hands its work on ends at once, one that
// stays with what it opened is left to run. Empty when it did not fail, else why, to
// follow its name ("was not found on PATH", "ended with status 4").
inline constexpr int kSpawnFailsWithinMs = 5000;
std::string os_spawn(const char* program, const char* argument);

// Physical memory of the machine in bytes, 0 when unknown.
uint64_t os_total_memory();

// Raises the scheduling priority of this process; false (errno kept) when refused.
bool os_raise_priority();
// The running process's id.
int os_process_id();
// Every one of n bytes written to the open file fd, or read from it, going on after an
// interrupted call; false when the system refuses or (reading) the file ends first.
bool os_write_all(int fd, const void* bytes, size_t n);
bool os_read_exactly(int fd, void* bytes, size_t n);
// Pushes a flushed file's bytes to the disk; false when the system reports an error.
bool os_flush_to_disk(FILE* file);
// A file of a many-file save: os_write_out_begin starts writing its bytes out to the
// disk and returns, so that a save's files go to the disk together; os_write_out waits
// until they are out (written, not yet behind a barrier). False when writing any of it
// failed.
bool os_write_out_begin(int fd);
bool os_write_out(int fd);
// The barrier after a save's write-outs: whatever the file system of fd was given
// before it is on the disk once it returns (an fsync of the open file or folder fd,
// never of the whole file system, which would wait for every other program's writes).
bool os_disk_barrier(int fd);
// The open file fd put on the disk on its own, and its size with it.
bool os_flush_whole(int fd);
// What this process has asked of the disk: files put on it each on their own, files
// whose writing out was begun and waited for, and barriers.
struct os_flush_counts {
    long whole = 0;
    long written_out = 0;
    long waited = 0;
    long barriers = 0;
};
os_flush_counts os_flushes_made();
// True when the path names something that is neither a file nor a folder (a device,
// a pipe, a socket): a write must go to it in place, never to a file renamed over it.
bool os_is_device_or_pipe(const char* path);
// A file named on the command line as the working folder sees it: a relative path
// becomes absolute, since a relative name given to the data paths is a data name.
// Absolute paths and "@" data paths stand as they are.
std::string os_from_working_folder(const std::string& path);
// The path with every link resolved; false when it names nothing.
bool os_real_path(const char* path, std::string& out);
// When path is a symbolic link to something that exists, the real path it leads to.
bool os_link_target(const char* path, std::string& out);
