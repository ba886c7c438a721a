/*
 * Opens the folder a write will land in and keeps it as a descriptor, with the leaf name beside
 * it, so the writer acts relative to that folder. A name beginning with "/" outside the user
 * folder is a player's own path, opened as given. Any other name passes data_name_accept and is
 * walked down from the user folder one component at a time without following links. Folders it
 * makes on the way can be recorded in place.made, which data_place_remove_made undoes in reverse.
 * data_place_open_below runs the same walk from a folder the caller already holds open, and every
 * place is closed through data_place_close.
 */
#include "foundation/door/data_place.h"

#include "foundation/door/data_name.h"
#include "foundation/door/door_faults.h"
#include "foundation/door/search_folders.h"
#include "foundation/front_door.h"
#include "foundation/os_paths.h"
#include "foundation/text/text_util.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void refuse(const std::string& target, const std::string& why, bool quiet)
{
    // quiet only drops the line; the caller still fails.
    if (quiet)
        return;
    char line[1400];
    format_string(line, sizeof line, "Write to %s refused: %s", data_name_shown(target.c_str()).c_str(),
                  data_name_shown(why.c_str()).c_str());
    console_print(line);
}

std::string system_reason(const char* what, const std::string& path, int error)
{
    return std::string(what) + " " + path + ": " + strerror(error);
}

// A player's own path: its folder opened as named, links and all, made when missing.
bool open_given(const char* name, data_place& place, bool quiet)
{
    const std::string path = name;
    const size_t slash = path.rfind('/');
    place.leaf = path.substr(slash + 1);
    place.target = path;
    // "/a/b/" leaves an empty leaf and "/a/." leaves "."; neither names a file.
    if (place.leaf.empty() || place.leaf == "." || place.leaf == "..") {
        refuse(path, "it names a folder", quiet);
        return false;
    }
    // The name begins with "/", so rfind always finds a slash; a slash at 0 means the root folder.
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    // Parents are made only for paths within kMakeFoldersPathMax; a longer path whose folder is
    // missing fails at the open below.
    if (path.size() <= kMakeFoldersPathMax)
        os_make_parent_folders(path.c_str());
    place.folder = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (place.folder < 0) {
        refuse(path, system_reason("can't open the folder", folder, errno), quiet);
        return false;
    }
    return true;
}

// The user folder, open; made when missing. Links to it are fine: the player chose it.
int open_user_folder_fd(const char* base, const std::string& target, bool quiet)
{
    int fd = open(base, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Only a missing user folder is made, and it is opened a second time just once.
    if (fd < 0 && errno == ENOENT) {
        os_make_parent_folders(base);
        fd = open(base, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0)
        refuse(target, system_reason("can't open the user folder", base, errno), quiet);
    return fd;
}

// One folder below fd, never a link; made when missing and make (*made then). -1 with
// why set, and errno the failed open's.
int step_down(int fd, const std::string& component, const std::string& shown, std::string& why, bool* made,
              bool make)
{
    door_before_open(shown);
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int next = openat(fd, component.c_str(), flags);
    // EEXIST means the folder appeared in the meantime; it is opened again either way.
    if (next < 0 && errno == ENOENT && make) {
        if (mkdirat(fd, component.c_str(), 0777) == 0)
            *made = true;
        else if (errno != EEXIST) {
            why = system_reason("can't make the folder", shown, errno);
            return -1;
        }
        next = openat(fd, component.c_str(), flags);
    }
    if (next >= 0)
        return next;
    // errno is kept before fstatat can change it, and restored so data_place_what_stands can tell
    // ENOENT.
    const int error = errno;
    struct stat st;
    // A link at the component fails the O_NOFOLLOW open; looking at it without following is what
    // names it as a link.
    if (fstatat(fd, component.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        why = "a link stands on the way at " + shown;
    else if (error == ENOTDIR)
        why = shown + " is not a folder";
    else
        why = system_reason("can't open the folder", shown, error);
    errno = error;
    return -1;
}

// From the open folder fd (whose path shown ends in "/") down relative's folders, each
// through step_down; fd is the walk's own and is closed or kept in place.folder.
// made_prefix: how the folders made are named in place.made ("@" below the user
// folder), or null when they are not recorded.
bool walk_down(int fd, std::string shown, const std::string& relative, data_place& place, bool quiet,
               bool any_target, bool make, const char* made_prefix)
{
    size_t from = 0;
    // "tracks/x/terrain.hf" steps into "tracks", then "tracks/x", and leaves "terrain.hf" as the
    // leaf; the loop stops at the first failed step.
    for (size_t slash; fd >= 0 && (slash = relative.find('/', from)) != std::string::npos; from = slash + 1) {
        const std::string component = relative.substr(from, slash - from);
        shown += component;
        std::string why;
        bool made = false;
        const int next = step_down(fd, component, shown, why, &made, make);
        // Made folders are recorded outermost first, as "@tracks" then "@tracks/x", for the undo
        // to reverse.
        if (made && made_prefix)
            place.made.push_back(made_prefix + relative.substr(0, slash));
        // Each step closes the folder above it, so the walk holds one descriptor at a time.
        close(fd);
        fd = next;
        if (fd < 0) {
            // The console line must not change the errno the failed open left.
            const int error = errno;
            refuse(place.target, why, quiet);
            errno = error;
        }
        shown += '/';
    }
    if (fd < 0)
        return false;
    place.leaf = relative.substr(from);
    struct stat st;
    // Unless any_target is set, a folder at the leaf refuses the write; the link is not followed
    // while looking.
    if (!any_target && fstatat(fd, place.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        refuse(place.target, "a folder stands there", quiet);
        close(fd);
        return false;
    }
    place.folder = fd;
    return true;
}

}  // namespace

bool data_place_open(const char* name, data_place& place, bool quiet, bool any_target, bool make)
{
    // Any folder the place held before is closed, and every field is reset.
    data_place_close(place);
    place = data_place{};
    if (!name || !*name)
        return false;
    const char* base = user_data_folder();
    // An absolute path inside the user folder is made relative and checked like any data name.
    if (name[0] == '/' && !data_in_user_folder(name))
        return open_given(name, place, quiet);

    // Exactly one leading "@" marks a data name; the rest is the name.
    const char* raw = name[0] == '/' ? data_user_relative(name) : name[0] == '@' ? name + 1 : name;
    std::string relative;
    if (!data_name_accept(raw, "Write", &relative))
        return false;
    // The name is checked first, so a bad name gets its own line even when there is no user
    // folder.
    if (!base) {
        data_say_no_user_folder();
        return false;
    }
    place.own = true;
    place.target = std::string(base) + relative;
    // The refused path is shown cut to its first 300 characters.
    if (place.target.size() > kDataPathMax) {
        refuse(place.target.substr(0, 300) + "...", "the path would be longer than 511 characters", quiet);
        return false;
    }
    const int fd = open_user_folder_fd(base, place.target, quiet);
    return fd >= 0 && walk_down(fd, base, relative, place, quiet, any_target, make, "@");
}

bool data_place_open_below(int base, const std::string& base_shown, const std::string& relative, data_place& place,
                           bool quiet, bool any_target, bool make)
{
    data_place_close(place);
    place = data_place{};
    place.own = true;
    place.target = base_shown + "/" + relative;
    // The walk closes the descriptor it is given, so it works on a duplicate and the caller's base
    // stays open; made folders are not recorded.
    const int fd = fcntl(base, F_DUPFD_CLOEXEC, 0);
    return fd >= 0 && walk_down(fd, base_shown + "/", relative, place, quiet, any_target, make, nullptr);
}

bool data_place_make_folder(const char* name)
{
    data_place place;
    bool stands = false;
    // A failed mkdirat is not checked: the answer is whether a real folder stands there
    // afterwards, so one already there counts.
    if (data_place_open(name, place, true, true)) {
        // mkdirat never follows a link at the name: one standing there is left alone.
        mkdirat(place.folder, place.leaf.c_str(), 0777);
        struct stat st;
        stands = fstatat(place.folder, place.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    data_place_close(place);
    return stands;
}

void data_place_remove_made(const std::vector<std::string>& made)
{
    // The deepest folder goes first ("@tracks/x" before "@tracks"), and AT_REMOVEDIR removes only
    // empty folders.
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
        data_place place;
        if (data_place_open(folder->c_str(), place, true, true))
            unlinkat(place.folder, place.leaf.c_str(), AT_REMOVEDIR);
        data_place_close(place);
    }
}

void data_place_close(data_place& place)
{
    if (place.folder >= 0)
        close(place.folder);
    place.folder = -1;
}

at_name data_place_what_stands(const char* name)
{
    data_place place;
    // Cleared so a refusal that sets no errno, such as a bad name, reads as unreadable and not as
    // nothing.
    errno = 0;
    if (!data_place_open(name, place, true, true, false))
        return errno == ENOENT ? at_name::nothing : at_name::unreadable;
    struct stat st;
    // Anything that is not a file, a folder or a link (a pipe, a device, a socket) stays
    // not_a_file.
    at_name holds = at_name::not_a_file;
    if (fstatat(place.folder, place.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        holds = errno == ENOENT ? at_name::nothing : at_name::unreadable;
    else if (S_ISREG(st.st_mode))
        holds = at_name::file;
    else if (S_ISDIR(st.st_mode))
        holds = at_name::folder;
    else if (S_ISLNK(st.st_mode))
        holds = at_name::link_out;
    data_place_close(place);
    return holds;
}
