// Many files that land as one: the editor's save of a track. Its caller begins a set,
// hands it to every writer, and commits or abandons it; nothing else asks whether a
// set is open.
//
//     file_set* set = file_set_begin("tracks/t");
//     fresh_file w;
//     if (file_set_open(set, "@tracks/t/statues", &w))
//         file_set_add(set, &w, vfs_puts(w.f, "statue a.jm\n") >= 0);
//     const bool saved = file_set_commit(set) == 1;   // the set is gone after a commit or an abandon
//
// A set fails itself when one of its own steps fails, and its commit then places
// nothing; a caller whose own step failed says so with file_set_fail.
//
// The files of a set for a track ("tracks/<x>") are made in a folder of the game's own
// beside the track's (temp_mark.h: stamped, so a start's sweep knows it and removes it
// with what it holds), and nothing reaches the track's folder before the commit; a
// file outside the track is made beside its target. How the set lands depends on what
// the user folder holds of its track (track_held.h):
// - No folder of the track (staged): that folder takes the track's name with one rename
//   that replaces nothing. Whenever the game stops, the track's folder is whole or
//   absent.
// - A folder that does not hold the track (recorded: the player's records beside a
//   download's track): the set first writes a record of the folders it makes and the
//   names it places there (set_record.h), then places them, and removes the record once
//   every file has landed; a start that finds the record without the track's heights
//   takes them away again, so the download's track loads as it came.
// - Otherwise (the track is held): every name holds its old file or its new one
//   whenever the game stops.
// The track's own heights (track_held.h) land after all other files, each old file is
// kept under a second name until its new one stands, and a failure removes everything
// the set made (its files, its folders) and puts back what was already replaced. Every
// step happens within a folder a walk opened, never by a path; one swapped since the
// set walked to it (for a link, or another folder) fails the save. "Saved!" may follow
// a commit: it returns once the files and their names are on the disk (disk_order.h).
#pragma once
#include "foundation/door/at_name.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct fresh_file;
struct file_set;

// track: "tracks/<x>", the track whose folder the set lands in (download.h spells it);
// empty for a set of files that have no track. Looks at what the user folder holds of
// the track once: whether it holds it, and the names its folder holds.
file_set* file_set_begin(const std::string& track);

// A writer's file in the set: a fresh file for the data name, the name kept for its
// add. 1 with w->f open; 0 when it does not open (a line said why, the set failed).
int file_set_open(file_set* set, const std::string& name, fresh_file* w);
// wrote: every write to w succeeded. The file is sealed and the set takes it over, to
// land at the commit in the order added, the track's heights after all others. 0 when
// the seal fails (the file removed, the set failed).
int file_set_add(file_set* set, fresh_file* w, bool wrote);
// A file taken along: made in the set, its bytes written by copy into the open
// descriptor it is given (copy answers whether it wrote them all); it lands at the
// commit only where nothing stands by then (a file the player put there meanwhile
// stays, and the copy goes). 0 when it could not be made or copied whole (the set
// failed).
int file_set_take(file_set* set, const std::string& name, const std::function<bool(int fd)>& copy);

// The names below the set's track that the user folder's folder of it holds, as spelt
// ("desc", "models/", "models/a.jm"; a folder's with a "/" after it), read once as the
// set began; empty when there is no such folder or the track is held.
const std::vector<std::string>& file_set_track_names(const file_set* set);
// Whether the track's folder, once the set and more (names below the track, about to
// be taken along) have landed, is one the next start lists whole and its sweep would
// remove as the set made it: no more names in it than a download may hold, none deeper
// than the listing reads. False, with one line saying why and that nothing was
// written, and the set failed.
bool file_set_fits(file_set* set, const std::vector<std::string>& more);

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

// A caller's step failed: the commit will place nothing.
void file_set_fail(file_set* set);
// 1 when every file landed and is on the disk; 0 otherwise, with everything the set
// made removed and the previous files as they were. The set is gone after.
int file_set_commit(file_set* set);
// Drops the set without placing anything; the set is gone after.
void file_set_abandon(file_set* set);
