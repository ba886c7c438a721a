#include "foundation/door/game_stamp.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace {

// File systems that keep a birth time but no modification or access time to the
// nanosecond: nothing they hold can bear the stamp.
#ifndef EXFAT_SUPER_MAGIC
#define EXFAT_SUPER_MAGIC 0x2011BAB0
#endif
constexpr long kCoarseTimes[] = {MSDOS_SUPER_MAGIC, EXFAT_SUPER_MAGIC, 0x5346544e /* ntfs */, 0x7366746e /* ntfs3 */};

// One nanosecond before the file was made: no write, copy or unpacking gives a file a
// time before its own making, and no archive can know that moment.
timespec stamp_of(const statx_timestamp& birth)
{
    return birth.tv_nsec > 0 ? timespec{birth.tv_sec, long(birth.tv_nsec) - 1} : timespec{birth.tv_sec - 1, 999999999L};
}

// A billion seconds after the file was made, to the nanosecond: a time ahead, which no
// read moves, and which nobody can give a file before it is made.
constexpr long long kMadeAhead = 1000000000LL;

timespec made_stamp_of(const statx_timestamp& birth)
{
    return timespec{time_t(birth.tv_sec + kMadeAhead), long(birth.tv_nsec)};
}

bool is(const statx_timestamp& t, const timespec& stamp)
{
    return t.tv_sec == stamp.tv_sec && long(t.tv_nsec) == stamp.tv_nsec;
}

bool born(int dir, const char* name, int flags, statx_timestamp& birth, statx_timestamp* modified)
{
    struct statx sx;
    if (statx(dir, name, flags | AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME))
        return false;
    birth = sx.stx_btime;
    if (modified)
        *modified = sx.stx_mtime;
    return true;
}

bool coarse_times(int dir)
{
    struct statfs fs;
    if (fstatfs(dir, &fs) != 0)
        return false;
    for (const long type : kCoarseTimes)
        if (long(fs.f_type) == type)
            return true;
    return false;
}

}  // namespace

bool game_stamp_put(int folder, const std::string& leaf)
{
    statx_timestamp birth;
    if (!born(folder, leaf.c_str(), 0, birth, nullptr))
        return false;
    const timespec times[2] = {stamp_of(birth), stamp_of(birth)};
    return utimensat(folder, leaf.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool game_stamp_borne(const std::string& path)
{
    statx_timestamp birth, modified;
    return born(AT_FDCWD, path.c_str(), 0, birth, &modified) && is(modified, stamp_of(birth));
}

bool game_stamp_made(int fd)
{
    statx_timestamp birth;
    if (!born(fd, "", AT_EMPTY_PATH, birth, nullptr))
        return false;
    const timespec times[2] = {made_stamp_of(birth), {0, UTIME_OMIT}};
    return futimens(fd, times) == 0;
}

stamp_seen game_stamp_seen(int dir, const char* name, bool* folder)
{
    struct statx sx;
    if (statx(dir, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_BTIME | STATX_ATIME | STATX_MTIME, &sx) != 0)
        return stamp_seen::gone;
    if (folder)
        *folder = S_ISDIR(sx.stx_mode);
    if (!(sx.stx_mask & STATX_BTIME))
        return stamp_seen::no_stamps;
    if (is(sx.stx_atime, made_stamp_of(sx.stx_btime)) || is(sx.stx_mtime, stamp_of(sx.stx_btime)))
        return stamp_seen::borne;
    return coarse_times(dir) ? stamp_seen::no_stamps : stamp_seen::not_borne;
}
