#include "foundation/door/game_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// One nanosecond before the file was made: no write, copy or unpacking gives a file a
// modification time before its own making, and no archive can know that moment.
timespec stamp_of(const statx_timestamp& birth)
{
    return birth.tv_nsec > 0 ? timespec{birth.tv_sec, long(birth.tv_nsec) - 1} : timespec{birth.tv_sec - 1, 999999999L};
}

bool born(int dir, const char* name, statx_timestamp& birth, statx_timestamp* modified)
{
    struct statx sx;
    if (statx(dir, name, AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME))
        return false;
    birth = sx.stx_btime;
    if (modified)
        *modified = sx.stx_mtime;
    return true;
}

}  // namespace

bool game_stamp_put(int folder, const std::string& leaf)
{
    statx_timestamp birth;
    if (!born(folder, leaf.c_str(), birth, nullptr))
        return false;
    const timespec times[2] = {stamp_of(birth), stamp_of(birth)};
    return utimensat(folder, leaf.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool game_stamp_borne(const std::string& path)
{
    statx_timestamp birth, modified;
    if (!born(AT_FDCWD, path.c_str(), birth, &modified))
        return false;
    const timespec stamp = stamp_of(birth);
    return modified.tv_sec == stamp.tv_sec && long(modified.tv_nsec) == stamp.tv_nsec;
}
