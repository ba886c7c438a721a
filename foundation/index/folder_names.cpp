#include "foundation/index/folder_names.h"

#include "foundation/door/folder_read.h"
#include "foundation/door/set_record.h"
#include "foundation/door/temp_mark.h"
#include "foundation/index/leftover_sweep.h"
#include "foundation/index/listing_downloads.h"
#include "foundation/index/listing_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

listing_work listing_counts;

int folder_names_read(int fd, const std::function<bool(const dirent& entry)>& take)
{
    bool opened = false;
    const int error = folder_read(fd, [&](const dirent& entry) {
        opened = true;
        ++listing_counts.names_read;
        return take(entry);
    });
    // An empty folder read is a folder read too.
    if (opened || error == 0)
        ++listing_counts.folders_read;
    return error;
}

unsigned char folder_entry_type(int dir, const dirent& entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type;
    struct stat st;
    if (fstatat(dir, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    return S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
}

names_read walk_sorted_names(listing_walk& l, int fd, std::vector<std::string>& names, int limit, bool sweep,
                             int* error)
{
    std::vector<std::string> leftovers;
    names_read result = names_read::whole;
    int taken = 0;
    *error = folder_names_read(fd, [&](const dirent& entry) {
        const name_charge charge = walk_charge_name(l);
        if (charge != name_charge::taken) {
            result = charge == name_charge::download_passed ? names_read::download_passed : names_read::total_passed;
            return false;
        }
        // Leftovers count among the names a folder may hold: the names are read either way.
        if (taken++ == limit) {
            result = names_read::too_many;
            return false;
        }
        // What the game left is never listed, and swept where the game writes; a name
        // that only looks like it is listed, or refused with its line, as any other.
        if (!temp_mark_is(entry.d_name) || !temp_mark_ours(fd, entry.d_name))
            names.emplace_back(entry.d_name);
        else if (sweep && entry.d_type != DT_DIR && !set_record_is(entry.d_name))
            leftovers.emplace_back(entry.d_name);
        return true;
    });
    if (*error != 0)
        return names_read::unreadable;
    if (result == names_read::whole)
        leftover_sweep_names(fd, leftovers);
    std::sort(names.begin(), names.end());
    return result;
}
