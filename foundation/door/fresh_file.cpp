/*
 * Writes a file through a temporary made in the target's held-open folder. Opening makes the
 * temporary, keeps a second descriptor of it as its lock, and wraps it in a stream. Sealing
 * flushes, checks, pushes to disk and closes the stream, leaving the temporary under its own name
 * with its folder and lock still held. Placing then renames it over the target, or onto a name
 * only where nothing stands, or a file set takes it over by hand_over. Once the temporary exists,
 * a failing step removes it and lets go of everything held.
 */
#include "foundation/door/fresh_file.h"

#include "foundation/door/data_write.h"
#include "foundation/door/door_faults.h"
#include "foundation/door/game_stamp.h"
#include "foundation/door/read_record.h"
#include "foundation/handle/vfs_file.h"
#include "foundation/os_paths.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The temporary is placed or gone: nothing of it is held any longer.
void let_go(fresh_file* w)
{
    if (w->hold >= 0)
        close(w->hold);
    w->hold = -1;
    data_place_close(w->place);
}

// The temporary's stream is gone (or was never made): it goes, and so does the hold.
int drop_sealed(fresh_file* w)
{
    data_place_unlink(w->place, w->temp_leaf);
    let_go(w);
    return 0;
}

}  // namespace

int fresh_file_open(const char* name, fresh_file* w, bool any_target)
{
    data_place place;
    // The folder could not be reached, so nothing was made: w is only reset and nothing is
    // removed.
    if (!data_place_open(name, place, false, any_target)) {
        w->f = nullptr;
        w->temp_leaf.clear();
        w->hold = -1;
        return 0;
    }
    return fresh_file_open_in(std::move(place), w);
}

int fresh_file_open_in(data_place&& place, fresh_file* w)
{
    w->f = nullptr;
    w->temp_leaf.clear();
    w->hold = -1;
    data_place_close(w->place);
    w->place = std::move(place);
    // The caller's place no longer names the folder, which w now holds alone.
    place.folder = -1;
    FILE* file = data_place_temp(w->place, w->temp_leaf);
    // The lock is the open file's: a second descriptor of it keeps it past the seal.
    if (file)
        w->hold = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
    // The stream is made only when both the temporary and its lock exist; otherwise the temporary
    // is closed and removed below.
    w->f = file && w->hold >= 0 ? vfs_adopt(file) : nullptr;
    if (w->f)
        return 1;
    if (file)
        fclose(file);
    return drop_sealed(w);
}

int fresh_file_seal(fresh_file* w, bool wrote, to_disk disk)
{
    vfs_file* f = w->f;
    // Cleared first: file_finish closes the stream whatever it answers, so w never keeps a closed
    // handle.
    w->f = nullptr;
    if (!f || file_finish(f, wrote, disk) != 1)
        return drop_sealed(w);
    return 1;
}

int fresh_file_place(fresh_file* w)
{
    if (!data_place_rename(w->place, w->temp_leaf))
        return drop_sealed(w);
    let_go(w);
    return 1;
}

placed_new fresh_file_place_new(fresh_file* w, const std::string& leaf)
{
    // Without a held folder nothing is renamed; taken keeps the temporary, its folder and its lock
    // for another leaf.
    const placed_new placed =
        w->place.folder >= 0 ? data_place_rename_new(w->place.folder, w->temp_leaf, leaf) : placed_new::failed;
    if (placed == placed_new::placed)
        let_go(w);
    else if (placed == placed_new::failed)
        drop_sealed(w);
    return placed;
}

void fresh_file_drop(fresh_file* w)
{
    if (w->f)
        vfs_close(w->f);
    w->f = nullptr;
    drop_sealed(w);
}

fresh_file fresh_file_hand_over(fresh_file* w)
{
    // The copy takes the stream, folder and lock; clearing them in w leaves a single owner, while
    // temp_leaf stays readable in both.
    fresh_file handed = *w;
    w->f = nullptr;
    w->place.folder = -1;
    w->hold = -1;
    return handed;
}

void fresh_file_let_go(fresh_file* w)
{
    let_go(w);
}

int fresh_file_close(fresh_file* w, bool wrote)
{
    return fresh_file_seal(w, wrote) && fresh_file_place(w) ? 1 : 0;
}

namespace {

int write_with(const char* name, int (*writer)(vfs_file* f, void* context), void* context, bool stamp)
{
    fresh_file w;
    if (data_write_refused(name) || !fresh_file_open(name, &w))
        return 0;
    const bool wrote = writer(w.f, context) == 1;
    if (!fresh_file_seal(&w, wrote))
        return 0;
    // Stamped while still the temporary, from its own birth time; rename keeps the inode, so the
    // stamp lands with it, and its answer does not stop the placing.
    if (stamp)
        game_stamp_put(w.place.folder, w.temp_leaf);
    return fresh_file_place(&w);
}

}  // namespace

int fresh_file_write(const char* name, int (*writer)(vfs_file* f, void* context), void* context)
{
    return write_with(name, writer, context, false);
}

int fresh_file_write_stamped(const char* name, int (*writer)(vfs_file* f, void* context), void* context)
{
    return write_with(name, writer, context, true);
}

vfs_file* fresh_file_take_name(fresh_file* w)
{
    vfs_file* f = w->f;
    w->f = nullptr;
    // Renamed while still open: the stream goes on writing the same inode, now under the target's
    // name.
    if (!data_place_rename(w->place, w->temp_leaf)) {
        vfs_close(f);
        drop_sealed(w);
        return nullptr;
    }
    let_go(w);
    return f;
}

int file_finish(vfs_file* f, bool wrote, to_disk disk)
{
    // A fault a test set for this stream stands in for the library's answer; the checks
    // are the same.
    finish_fault fault = finish_fault::none;
    // The fault is cleared as it is taken, so only this one finish sees it.
    if (door_faults_now().finish_stream == f) {
        door_faults faults = door_faults_now();
        fault = faults.finish;
        faults.finish_stream = nullptr;
        faults.finish = finish_fault::none;
        door_set_faults(faults);
    }
    int flushed = vfs_flush(f);
    if (fault == finish_fault::flush)
        flushed = EOF;
    // Every check runs and the stream is always closed; flushed fine but wrote false still closes
    // and returns 0.
    bool ok = flushed == 0 && wrote;
    ok = !ferror(f->file) && ok;
    if (ok && disk == to_disk::own)
        ok = os_flush_to_disk(f->file);
    else if (ok && disk == to_disk::written_out)
        ok = os_write_out_begin(fileno(f->file));
    int closed = vfs_close(f);
    if (fault == finish_fault::close)
        closed = EOF;
    ok = closed == 0 && ok;
    return ok ? 1 : 0;
}
