// A set's landing in a folder that does not hold its track (file_set.h): before
// anything of the set reaches that folder, its record (set_record.h) names the folders
// it will make there, every file it places and the name each old file will be kept
// under; then the old files are kept aside, the folders made and the files placed, the
// track's heights last. A start that finds the record without the heights takes all of
// it back; beside them, the save landed.
#include "foundation/door/file_set_commit.h"
#include "foundation/door/set_record.h"
#include "foundation/door/temp_mark.h"
#include "foundation/front_door.h"
#include "foundation/os_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace {

// The name each old file will be kept under: what stands at a file's target, or the
// earlier file of the same target.
void plan_asides(commit& c)
{
    auto& pending = c.set->pending;
    for (size_t k = 0; k < pending.size(); ++k) {
        pending_file& p = pending[k];
        if (p.taken || p.below.empty())
            continue;
        bool earlier = false;
        for (size_t j = 0; j < k && !earlier; ++j)
            earlier = pending[j].name == p.name;
        const int target = c.walks.target_of(p);
        struct stat st;
        if (earlier || (target >= 0 && fstatat(target, p.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0))
            p.aside = temp_mark_leaf(p.leaf);
    }
}

bool write_record(commit& c, const std::vector<std::string>& folders)
{
    file_set* set = c.set;
    std::vector<set_record_entry> entries;
    for (const std::string& folder : folders)
        entries.push_back({true, 0, folder.substr(0, folder.size() - 1), {}});
    for (const pending_file& p : set->pending)
        if (!p.below.empty())
            entries.push_back({false, p.file, p.below, p.aside});
    const std::string bytes = set_record_bytes(entries);
    if (const long cut = file_set_faults_now().record_cut; cut >= 0) {
        std::string temp;
        const int fd = temp_mark_make_file(set->stage, kSetRecordLeaf, temp);
        if (fd >= 0) {
            os_write_all(fd, bytes.data(), std::min(bytes.size(), size_t(cut)));
            close(fd);
        }
        c.stopped_here = true;
        return false;
    }
    const disk_order order = disk_order_of(set->stage);
    bool (*to_disk)(int) = order == disk_order::none   ? os_flush_whole
                           : order == disk_order::wait ? os_write_out
                                                       : os_write_out_begin;
    if (!bytes.empty() && set_record_write(set->stage, c.root, bytes, to_disk, &c.record_hold) &&
        (order != disk_order::none || os_disk_barrier(c.root)))
        return true;
    const std::string line = "Can't write the save's record in '" + set->root_shown + "': " +
                             (bytes.empty() ? "it would be longer than a start reads" : strerror(errno));
    console_print(line.c_str());
    return false;
}

}  // namespace

int land_recorded(commit& c)
{
    std::vector<std::string> folders;
    if (!c.open_root() || !c.folders_to_make(folders))
        return c.end(false);
    plan_asides(c);
    if (c.stop())
        return c.stopped();
    if (!write_record(c, folders)) {
        if (c.stopped_here)
            return c.stopped();
        for (pending_file& p : c.set->pending)
            p.aside.clear();
        return c.end(false);
    }
    if (!c.keep_old_files(-1, true) || !c.make_folders(folders) || !c.place_all() || !c.barrier())
        return c.failed(-1);
    return c.end(true);
}
