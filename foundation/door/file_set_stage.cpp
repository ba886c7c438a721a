// A file set's staging folder: "tracks/<x>.tmp-<12 hex>" beside the track's folder,
// holding the game's stamped marker (temp_mark.h), made at the set's first file below
// the track and held open and locked until the set ends. The set's files below the
// track are made in it under the folders they land in, so nothing reaches the track's
// folder before the commit, and a game stopped at any moment leaves one folder a start
// knows as the game's and removes with what it holds.
#include "foundation/door/data_name.h"
#include "foundation/door/data_place.h"
#include "foundation/door/file_set_state.h"
#include "foundation/door/running_lock.h"
#include "foundation/door/temp_mark.h"
#include "foundation/front_door.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool stage_make(file_set* set)
{
    data_place parent;
    if (!data_place_open(("@" + set->track).c_str(), parent, false, true))
        return false;
    set->made.insert(set->made.end(), parent.made.begin(), parent.made.end());
    if (running_lock_for_writing()) {
        set->stage = temp_mark_make_folder(parent.folder, parent.leaf, set->stage_leaf);
        if (set->stage < 0) {
            const std::string line = "Write to " + data_name_shown(set->root_shown.c_str()) +
                                     " refused: can't make its folder: " + strerror(errno);
            console_print(line.c_str());
        }
    }
    data_place_close(parent);
    return set->stage >= 0;
}

int stage_folder(file_set* set, const std::string& folder, bool& owned)
{
    owned = false;
    if (set->stage < 0 && !stage_make(set))
        return -1;
    if (folder.empty())
        return set->stage;
    if (const auto found = set->stage_folders.find(folder); found != set->stage_folders.end())
        return found->second;
    data_place place;
    if (!data_place_open_below(set->stage, set->root_shown, folder + "x", place, false, true, true))
        return -1;
    const int fd = place.folder;
    place.folder = -1;
    if (set->stage_folders.size() < set->hold_most)
        set->stage_folders[folder] = fd;
    else
        owned = true;
    return fd;
}

bool stage_parent(const file_set* set, data_place& parent)
{
    struct stat held, there;
    return data_place_open(("@" + set->track).c_str(), parent, true, true, false) && fstat(set->stage, &held) == 0 &&
           fstatat(parent.folder, set->stage_leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

void stage_remove(file_set* set)
{
    data_place parent;
    if (stage_parent(set, parent))
        temp_mark_remove_folder(parent.folder, set->stage_leaf.c_str());
    data_place_close(parent);
}

void stage_let_go(file_set* set)
{
    for (const auto& [folder, fd] : set->stage_folders)
        close(fd);
    set->stage_folders.clear();
    if (set->stage >= 0)
        close(set->stage);
    set->stage = -1;
}
