#include "foundation/door/track_stands.h"

#include "foundation/door/data_read.h"
#include "foundation/door/search_folders.h"
#include "foundation/door/track_held.h"

bool data_track_stands(const std::string& track)
{
    // The track the user folder holds, cut by the listing or not, stands there; so does
    // a folder of the player's own files for it.
    if (data_user_holds_track(track) != track_held::no)
        return true;
    for (int folder = 0; folder < search_folder_count(); ++folder) {
        // A file at the name is no track's folder; a pipe or a device neither.
        const at_name found = data_read_look(track, folder);
        if (found == at_name::folder || found == at_name::link_out || found == at_name::unreadable)
            return true;
    }
    return false;
}
