// A file set's commit (file_set.h), its steps shared by the three landings: the files
// written out, the old files kept aside, the renames, the barrier after the last of
// them, the putting back after a failure and the end. Each landing is a file of its
// own: file_set_staged.cpp, file_set_recorded.cpp, file_set_in_place.cpp. Only the
// set's own files include this.
#pragma once
#include "foundation/door/disk_order.h"
#include "foundation/door/file_set_state.h"

#include <map>
#include <string>
#include <vector>

struct commit {
    explicit commit(file_set* s) : set(s), walks(s) {}

    file_set* set;
    set_walks walks;
    int steps = 0;
    bool stopped_here = false;
    size_t placed = 0;                  // files placed, in order
    std::map<dev_t, disk_order> order;  // of each file system the files were made on
    // Recorded and in place: the track's folder, and the folders made below it
    // (outermost first, as names below it with their "/").
    int root = -1;
    std::vector<std::string> made;
    int record_hold = -1;               // recorded: the record, held until it goes

    // The test seam's stop: true once the given number of steps have been taken.
    bool stop();
    // What a stop leaves: everything where it is, as after a kill, for the next start
    // to settle and sweep. Answers 0.
    int stopped();
    // Each folder the files were made in still stands at its name, reached through no link.
    bool walked();
    // Every file's bytes on their way to the disk as its file system needs (disk_order.h).
    bool write_out();
    disk_order order_of(const pending_file& p) const;
    // The old file of each file below the track that is not taken along, kept aside in
    // aside_in (or, with aside_in -1, beside its target); with given, under the name p.aside
    // holds already. A file outside the track keeps its old file beside it.
    bool keep_old_files(int aside_in, bool given);
    // The track's folder (recorded, in place), walked to once, never through a link.
    bool open_root();
    // The folders below the track's folder that its files land in and that do not stand
    // yet, outermost first; false when something else than a folder stands on the way.
    bool folders_to_make(std::vector<std::string>& folders);
    bool make_folders(const std::vector<std::string>& folders);
    // One file into place: within the staging folder (staged), from it into the track's
    // folder (recorded, in place), or beside its target (outside the track); a file taken
    // along only where nothing stands.
    bool place(pending_file& p);
    bool place_all();
    // Back to the old files after a failure, each in one step and only over a new file of
    // the set's; a target that had none loses the new file. Then the folders made go.
    // aside_in: where the old files were kept (as for keep_old_files).
    void put_back(int aside_in);
    // The barrier that puts every rename on the disk before the save says it is saved:
    // the folders the renames changed, the last first, and also (when not -1).
    bool barrier(int also = -1);
    // The kept old files go (beside their targets: outside the track, recorded), then
    // the set ends: with ok, what it made that is not the track's goes; else all of it.
    int end(bool ok);
    void say_failed(const pending_file& p, int error);
    // After a failure: what was placed put back (aside_in as for put_back), then the end;
    // a stop on the way leaves everything where it is.
    int failed(int aside_in);
};

int land_staged(commit& c);
int land_recorded(commit& c);
int land_in_place(commit& c);
