#include "foundation/index/leftover_sweep.h"

#include "foundation/door/data_place.h"
#include "foundation/door/download.h"
#include "foundation/door/running_lock.h"
#include "foundation/door/search_folders.h"
#include "foundation/door/set_record.h"
#include "foundation/door/temp_mark.h"
#include "foundation/index/folder_names.h"

#include <vector>

int leftover_sweep_folder(const std::string& folder, int max_names)
{
    // Only a folder the write step reaches in the user folder, through no link, is
    // swept: a track folder planted as a link must not cost files elsewhere. And only
    // while no other copy runs, whose writes in flight bear the same mark.
    const std::string probe = folder + "/x";
    data_place place;
    // A folder not made yet holds nothing to sweep, and the sweep makes none.
    if ((folder[0] != '@' && !data_in_user_folder(probe.c_str())) ||
        !data_place_open(probe.c_str(), place, true, false, false))
        return 0;
    if (!running_lock_sweep_begin()) {
        data_place_close(place);
        return 0;
    }
    // A save cut short in a track's own folder is settled first: it may put back a kept
    // old file the sweep would take.
    const char* relative = folder[0] == '@' ? folder.c_str() + 1 : data_user_relative(folder.c_str());
    if (relative && download_of((std::string(relative) + "/x").c_str()).track() == relative)
        set_record_settle(place.folder, place.target.substr(0, place.target.size() - 2));
    std::vector<std::string> leftovers;
    int names = 0;
    folder_names_read(place.folder, [&](const dirent& entry) {
        // A folder the listing would skip costs a save no more than the listing.
        if (++names > max_names)
            return false;
        if (temp_mark_is(entry.d_name) && !set_record_is(entry.d_name))
            leftovers.emplace_back(entry.d_name);
        return true;
    });
    // Each name is one entry of this open folder; a write of this copy's own still under
    // way holds its temporary and is passed by.
    const int removed = leftover_sweep_names(place.folder, leftovers);
    data_place_close(place);
    running_lock_share();
    return removed;
}

int leftover_sweep_names(int dir, const std::vector<std::string>& names, bool folders)
{
    int removed = 0;
    for (const std::string& name : names)
        removed += temp_mark_sweep(dir, name.c_str(), folders) == swept::gone ? 1 : 0;
    listing_counts.swept += removed;
    return removed;
}
