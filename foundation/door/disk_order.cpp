#include "foundation/door/disk_order.h"

#include "foundation/door/door_faults.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

namespace {

#ifndef EXFAT_SUPER_MAGIC
#define EXFAT_SUPER_MAGIC 0x2011BAB0
#endif
#ifndef FUSE_SUPER_MAGIC
#define FUSE_SUPER_MAGIC 0x65735546
#endif
#ifndef CIFS_SUPER_MAGIC
#define CIFS_SUPER_MAGIC 0xFF534D42
#endif
#ifndef SMB2_SUPER_MAGIC
#define SMB2_SUPER_MAGIC 0xFE534D42
#endif

constexpr long kOrderNothing[] = {MSDOS_SUPER_MAGIC, EXFAT_SUPER_MAGIC, FUSE_SUPER_MAGIC, NFS_SUPER_MAGIC,
                                  CIFS_SUPER_MAGIC, SMB2_SUPER_MAGIC, 0x5346544e /* ntfs */, 0x7366746e /* ntfs3 */};

// Whether the ext4 file system of device dev orders its data (the default): its super
// options in the mount table do not say data=writeback.
bool ext4_orders_data(dev_t dev)
{
    FILE* table = fopen("/proc/self/mountinfo", "re");
    if (!table)
        return false;
    const std::string device = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    bool ordered = false;
    char line[4096];
    while (fgets(line, sizeof line, table)) {
        // "<id> <parent> <major:minor> <root> <point> ... - <type> <source> <super options>"
        char id[32], parent[32], numbers[64];
        if (sscanf(line, "%31s %31s %63s", id, parent, numbers) != 3 || device != numbers)
            continue;
        const char* rest = strstr(line, " - ");
        ordered = rest && strncmp(rest, " - ext4 ", 8) == 0 && !strstr(rest, "data=writeback");
        break;
    }
    fclose(table);
    return ordered;
}

}  // namespace

disk_order disk_order_of(int fd)
{
    if (door_faults_now().rename_orders_nothing)
        return disk_order::none;
    static std::map<dev_t, disk_order> known;
    struct stat st;
    struct statfs fs;
    if (fstat(fd, &st) != 0 || fstatfs(fd, &fs) != 0)
        return disk_order::none;
    if (const auto found = known.find(st.st_dev); found != known.end())
        return found->second;
    disk_order order = disk_order::wait;
    for (const long type : kOrderNothing)
        if (long(fs.f_type) == type)
            order = disk_order::none;
    if (long(fs.f_type) == TMPFS_MAGIC || (long(fs.f_type) == EXT4_SUPER_MAGIC && ext4_orders_data(st.st_dev)))
        order = disk_order::journal;
    known[st.st_dev] = order;
    return order;
}
