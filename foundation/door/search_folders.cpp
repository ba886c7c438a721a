/*
 * Builds, on first use, the ordered list of search folders: the user folder under the local data
 * folder (unless it stands there but cannot be looked into), then BV_HOME or the program's folder.
 * Each is stored as a copy with its slashes collapsed. Every query builds the list lazily while
 * folder_count is -1, and search_folders_free returns to that state so the next query builds it
 * again. A closed user folder is left out of the list, and its path and reason are kept for the
 * one console line.
 */
#include "foundation/door/search_folders.h"

#include "foundation/front_door.h"
#include "foundation/memory.h"
#include "foundation/os_paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxFolders = 2;

// -1 means the list is not built yet.
int folder_count = -1;
// One slot past kMaxFolders holds the null that ends the list.
char* folders[kMaxFolders + 1];
bool has_user_folder = false;
std::string closed_folder;   // a user folder that cannot be looked into, and why
std::string closed_why;

void add_folder(const std::string& text)
{
    if (char* folder = copy_collapsing_slashes(text.data(), text.size(), true))
        folders[folder_count++] = folder;
}

// Why the user folder cannot be looked into (its names searched), "" when it can or
// is not made yet. Every read of a data name in it would answer "could not look" and
// stop there, so not one of the program's own files would be read.
std::string why_closed(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    // The open's errno, else fstatat's errno, else 0. ENOENT counts as not closed: a folder not
    // made yet is still added as folder 0.
    const int error = fd < 0 ? errno : fstatat(fd, ".", &st, 0) != 0 ? errno : 0;
    if (fd >= 0)
        close(fd);
    return error == 0 || error == ENOENT ? std::string() : strerror(error);
}

void build_folders()
{
    folder_count = 0;
    closed_folder.clear();
    closed_why.clear();
    std::string base;
    if (os_local_data_folder(base)) {
        const std::string user = base + "/Brovanta";
        closed_why = why_closed(user);
        if (closed_why.empty()) {
            add_folder(user + "/");
            // True only when the copy was allocated, so folder 0 is the user folder only then.
            has_user_folder = folder_count == 1;
        } else if (char* shown = copy_collapsing_slashes(user.data(), user.size(), true)) {
            closed_folder = shown;
            mem_free(shown);
        }
    }
    // An empty BV_HOME would make the folder "/", the whole file system.
    const char* home = getenv("BV_HOME");
    if (home && *home)
        add_folder(std::string(home) + "/");
    else if (os_program_folder(base))
        add_folder(base + "/");
    // data_search_dir returns this null past the end, which ends the search loop below.
    folders[folder_count] = nullptr;
}

}  // namespace

char* copy_collapsing_slashes(const char* text, size_t length, bool backslashes)
{
    char* out = static_cast<char*>(mem_alloc(length + 1));
    if (!out)
        return nullptr;
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (backslashes && c == '\\')
            c = '/';
        // A slash after a slash is dropped. For example, "a//b\\c" with backslashes gives "a/b/c",
        // and "//x" gives "/x".
        if (c == '/' && n > 0 && out[n - 1] == '/')
            continue;
        out[n++] = c;
    }
    out[n] = '\0';
    return out;
}

const char* data_search_dir(int index)
{
    if (folder_count < 0)
        build_folders();
    if (index < 0 || index >= folder_count)
        return nullptr;
    return folders[index];
}

int search_folder_count()
{
    if (folder_count < 0)
        build_folders();
    return folder_count;
}

const char* user_data_folder()
{
    if (folder_count < 0)
        build_folders();
    return has_user_folder ? folders[0] : nullptr;
}

void search_folders_free()
{
    for (int i = 0; i < folder_count; ++i) {
        mem_free(folders[i]);
        folders[i] = nullptr;
    }
    folder_count = -1;
    has_user_folder = false;
    closed_folder.clear();
    closed_why.clear();
}

bool search_folder_trusted(int index)
{
    // Index 0 is untrusted only while a user folder heads the list; without one, folder 0 is
    // BV_HOME or the program's folder.
    return index != 0 || !user_data_folder();
}

size_t data_search_folder_length(const char* path)
{
    // The first folder whose text prefixes path wins. Each text ends in "/", so only paths inside
    // it match.
    for (int k = 0; const char* folder = data_search_dir(k); ++k)
        if (strncmp(path, folder, strlen(folder)) == 0)
            return strlen(folder);
    return 0;
}

bool data_in_user_folder(const char* path)
{
    return data_user_relative(path) != nullptr;
}

const char* data_user_relative(const char* path)
{
    const char* base = user_data_folder();
    const size_t length = base ? strlen(base) : 0;
    // For example, with base "/d/Brovanta/", the path "/d/Brovanta/cars/a" gives "cars/a".
    return base && path && strncmp(path, base, length) == 0 ? path + length : nullptr;
}

bool data_user_folder_known()
{
    return user_data_folder() != nullptr;
}

bool data_user_folder_closed()
{
    if (folder_count < 0)
        build_folders();
    return !closed_why.empty();
}

void data_say_no_user_folder()
{
    // Static, so it stays set across search_folders_free: the line is printed once per run.
    static bool said = false;
    if (said)
        return;
    said = true;
    if (!data_user_folder_closed()) {
        console_print("No user folder: neither XDG_DATA_HOME nor HOME names one, so nothing is written or swept");
        return;
    }
    const std::string line = "User folder " + closed_folder + " cannot be looked into (" + closed_why +
                             "): only the game's own data is read, and nothing is written or swept";
    console_print(line.c_str());
}
