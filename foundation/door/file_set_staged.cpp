// A staged set's landing (file_set.h): its files stand in the staging folder under
// their own names already, a later file of a name taking the earlier one's place there;
// then the staging folder takes the track's name with one rename that replaces
// nothing, and the barrier puts that rename on the disk.
#include "foundation/door/data_place.h"
#include "foundation/door/data_write.h"
#include "foundation/door/file_set_commit.h"
#include "foundation/door/temp_mark.h"
#include "foundation/front_door.h"
#include "foundation/os_paths.h"

#include <cerrno>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where nothing orders the staging folder's rename after its names, each of its
// folders is flushed first.
bool flush_stage(commit& c)
{
    if (disk_order_of(c.set->stage) != disk_order::none)
        return true;
    std::set<std::pair<dev_t, ino_t>> done;
    bool ok = true;
    auto flush = [&](int folder) {
        struct stat st;
        if (folder < 0 || fstat(folder, &st) != 0) {
            ok = false;
            return;
        }
        if (done.insert({st.st_dev, st.st_ino}).second)
            ok = os_disk_barrier(folder) && ok;
    };
    flush(c.set->stage);
    for (const pending_file& p : c.set->pending)
        if (!p.below.empty())
            flush(c.walks.made_in(p));
    return ok;
}

// The staging folder takes the track's name, only where nothing stands there, and only
// while it is the folder the set made; the parent's descriptor goes to parent.
bool place_stage(file_set* set, data_place& parent)
{
    placed_new placed = placed_new::failed;
    int error = ENOENT;
    if (stage_parent(set, parent)) {
        placed = data_place_rename_new(parent.folder, set->stage_leaf, parent.leaf);
        error = errno;
    }
    if (placed == placed_new::placed)
        return true;
    const std::string why = placed == placed_new::taken ? "something came to stand there while it saved"
                                                        : std::string("can't move its folder in: ") + strerror(error);
    const std::string line = "Save of " + set->track + " failed: " + why;
    console_print(line.c_str());
    return false;
}

}  // namespace

int land_staged(commit& c)
{
    file_set* set = c.set;
    if (!c.keep_old_files(-1, false) || !c.place_all())
        return c.failed(-1);
    if (set->stage < 0)
        return c.barrier() ? c.end(true) : c.failed(-1);
    if (!flush_stage(c)) {
        console_print("Can't put the saved files on the disk");
        return c.failed(-1);
    }
    if (c.stop())
        return c.stopped();
    data_place parent;
    if (!place_stage(set, parent)) {
        data_place_close(parent);
        return c.failed(-1);
    }
    // The staging folder is the track's folder now: its marker goes, and nothing of it is
    // removed. A stop before the marker goes leaves a marked file there, which the next
    // start sweeps.
    set->keep_stage = true;
    unlinkat(set->stage, kTempFolderMarker, 0);
    const bool flushed = c.barrier(parent.folder);
    data_place_close(parent);
    return c.end(flushed);
}
