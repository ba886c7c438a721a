// The installed tracks and the one loaded: every folder directly in "tracks" that the
// file index holds "terrain.hf" or "terrain.hf.gz" in (any letter case) is a track,
// named "tracks/<x>" as the door names the track a name lies in (door/download.h); its
// title is the first line of its optional "desc" file, else the folder name
// ("tracks/oval").
#pragma once
#include <cstddef>
#include <cstdint>

#include "terrain/terrain_state.h"

struct track_entry {
    char* folder;       // index-relative, e.g. "tracks/oval"
    char* title;
};

extern track_entry* track_list;
extern int32_t track_count;

// Rebuilds the list from the file index, sorted by title ignoring letter case (equal
// titles keep index order); past max_tracks the downloads naming the most tracks (then
// the newest) are left out first, whole, each with one line, and never the program's
// own. 1 when a track was found.
inline constexpr size_t kTrackListMax = 50000;
int scan_tracks(size_t max_tracks = kTrackListMax);
// The title of a listed folder (exact comparison), null when not listed.
const char* track_list_title(const char* folder);

// A name is spelt so as the door reads it: a track's own folder ("x" of "tracks/x")
// as spelt, "tracks" and every other part without case.
//
// The listed track spelt so, -1 when none. Config's "track" is the game's own writing
// and means that track or none.
int32_t track_list_find_exact(const char* folder);

// How a name written elsewhere (a demo's header, a series event, the command line)
// found its track.
enum class track_named {
    exact,      // the one spelt so
    by_case,    // none is spelt so, and the one listed track differing only by case
    stands,     // a folder spelt so is there but not listed (cut by a bound, refused,
                // unreadable) or brought by an archive: no other track is taken for it
    twins,      // two or more listed tracks differ from it only by case
    cut,        // none is spelt so, and the listing left names out: the track spelt so
                // may be installed all the same, so no other is taken for it
    none,
};
struct track_lookup {
    int32_t index;   // -1 unless exact or by_case
    track_named how;
    int32_t twins;   // for twins, how many
};
// Says nothing: a reader of many names tells what it found once.
track_lookup track_list_lookup(const char* folder);
// track_list_lookup's track, with one line the first time a name finds its track by
// case, or finds more than one.
int32_t track_list_find(const char* folder);
// The listed names the lookups above have compared in this process: each lookup costs
// a few comparisons, however long the list.
int64_t track_list_names_compared();
void free_track_list();

// The folder and title of the loaded track; null when none is loaded.
extern char* track_folder;
extern char* track_title;
// The loaded track's ground.
extern terrain_state track_terrain;
// The identity of the loaded track (see track_hash_compute).
extern uint8_t track_hash[20];

// Writes the loaded track's file "@" + track_folder + "/" + name through a temporary
// beside it, or into the file set (foundation/door/file_set.h) when one is given;
// "Can't open 'name'" on the console and 0 when that fails.
struct vfs_file;
struct file_set;
int track_file_write(const char* name, int (*writer)(vfs_file* f, void* context), void* context = nullptr,
                     file_set* set = nullptr);
