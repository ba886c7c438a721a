// Many files that land as one: the editor's save of a track. Its caller begins a set,
// hands it to every writer, and commits or abandons it; nothing else asks whether a
// set is open.
//
//     file_set* set = file_set_begin("tracks/t");
//     fresh_file w;
//     if (!file_set_open(set, "@tracks/t/statues", &w) || !file_set_add(set, &w, write_to(w.f), false))
//         file_set_fail(set);
//     const bool saved = file_set_commit(set);   // the set is gone after a commit or an abandon
//
// Each writer leaves its file as a sealed temporary (fresh_file.h), written out for the
// set's one barrier (os_paths.h); nothing replaces an old file until every new one is
// complete. How the set lands depends on what the user folder holds of its track
// (track_held.h):
// - No folder of the track: the files are made in a folder of the game's mark beside
//   it (temp_mark.h) and that folder takes the track's name with one rename that
//   replaces nothing. Whenever the game stops, the track's folder is whole or absent;
//   a stop leaves one marked folder, which the next start removes.
// - A folder that does not hold the track (the player's records beside a download's
//   track): the set first records which names it is about to place there
//   (set_record.h) and removes the record once every file has landed; a start that
//   finds the record without the track's heights takes those names away again, so the
//   download's track loads as it came.
// - Otherwise (the track is held, or the set has no track): every name holds its old
//   file or its new one whenever the game stops.
// In every case the files marked to land last (the track's own heights) land after
// all others, each old file is kept under a second name until its new one stands,
// and a failure removes every temporary and every folder the set made, and puts back
// what was already replaced. Every step happens within a folder a walk opened, never
// by a path; the commit walks to each folder again, and one swapped since its
// temporary was made (for a link, or another folder) fails the save.
#pragma once
#include "foundation/door/at_name.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct fresh_file;
struct file_set;
struct vfs_file;

// track: "tracks/<x>", the track whose folder the set lands in (download.h spells it);
// empty for a set of files that have no track.
file_set* file_set_begin(const std::string& track);

// A writer's file in the set: the fresh temporary for the target's data name. 1 with
// w->f open; 0 when it does not open (a line said why).
int file_set_open(file_set* set, const std::string& name, fresh_file* w);
// wrote: every write to w succeeded. The temporary is sealed and the set takes it over,
// to land at the commit in the order added; last: among the files that land after all
// the others. 0 when the seal fails (the temporary removed).
int file_set_add(file_set* set, const std::string& name, fresh_file* w, bool wrote, bool last);
// A file taken along: size bytes of from, as they stand, into a temporary for name
// that lands at the commit only where nothing stands by then (a file the player put
// there meanwhile stays, and the copy goes). 0 when it could not be copied whole.
int file_set_take(file_set* set, const std::string& name, vfs_file* from, int64_t size, bool last);

// Whether the set leaves name as it stands, since its load did not read it whole
// (read_record.h): then it is named among the kept, with one line, and its writer
// writes nothing.
bool file_set_keeps(file_set* set, const std::string& name);
// The files the set leaves as they stood, their names in their folders with why, in
// the order they were asked.
std::vector<std::pair<std::string, at_name>> file_set_kept(const file_set* set);
// The bytes of the set's files so far, and the data names they land at, in order.
int64_t file_set_bytes(const file_set* set);
std::vector<std::string> file_set_names(const file_set* set);

// A writer failed: the commit will place nothing.
void file_set_fail(file_set* set);
// 1 when every file landed; 0 otherwise, with every temporary removed and the previous
// files as they were. The set is gone after.
int file_set_commit(file_set* set);
// Drops the set without placing anything; the set is gone after.
void file_set_abandon(file_set* set);
