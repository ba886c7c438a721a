// The door's write step, its walk: where a write lands. From the user folder's open
// folder down, one component at a time, never following a link: a link on the way
// refuses the write, a missing folder is made. The walk ends holding the target's folder
// open, and every later step of the write (data_write.h, fresh_file.h) happens within
// that folder, never by a path. The user folder itself may be reached through links. A
// plain path outside the user folder (one the player named on the command line) stands
// as it is given: its folder is opened as named, links and all.
#pragma once
#include "foundation/door/at_name.h"

#include <cstddef>
#include <string>
#include <vector>

// The longest path whose folders are made for a write to a path the player named.
inline constexpr size_t kMakeFoldersPathMax = 1023;

// Where a write lands: the target's folder, held open, and the target's name in it.
struct data_place {
    int folder = -1;           // -1 when there is none
    std::string leaf;          // the target's last component
    std::string target;        // the whole path, for lines
    bool own = false;          // false for a plain path the player named
    std::vector<std::string> made;   // the folders this walk made, outermost first, as "@" names
};

// Opens the folder the data name (or plain path) is written in, making what is missing.
// False, with one line naming the cause unless quiet, when the name is refused, there
// is no user folder, a link or a file stands on the way, a folder cannot be made, or
// (unless any_target) a folder stands at the target itself.
// make: a missing folder on the way is made; else the walk ends there (errno ENOENT).
bool data_place_open(const char* name, data_place& place, bool quiet = false, bool any_target = false,
                     bool make = true);
// The same walk from the open folder base (its path base_shown, for lines) down the
// folders of relative, a name the caller has checked; base itself is not let go. The
// folders it makes are not recorded: they lie in a folder the caller removes whole.
bool data_place_open_below(int base, const std::string& base_shown, const std::string& relative, data_place& place,
                           bool quiet = false, bool any_target = false, bool make = true);
void data_place_close(data_place& place);

// Makes the folder a data name names, and the folders on its way, when nothing stands
// there; what stands there, a link too, is left as it is. True when a folder stands
// there after. Quiet: a folder made for the player's convenience, where a later write
// says what stands in its way.
bool data_place_make_folder(const char* name);

// Removes the folders a walk made (place.made), innermost first, each only while it is
// empty: what a failed write made goes with it.
void data_place_remove_made(const std::vector<std::string>& made);

// What stands at a name (a data name, or a path in the user folder), seen as the walk
// goes there, never through a link and making nothing: nothing also when a folder on
// the way is missing, unreadable when the walk is refused.
at_name data_place_what_stands(const char* name);
