// The one record of how the loads read the files the game writes back. A reader of
// such a file (a track's objects, the learned lines, the player's standings, config,
// setups, key cameras) notes here how it read the name, and every writer of one asks
// here before it writes: a file the load did not read whole stands as it is, and the
// writer leaves it, with one line. The editor's file set asks for each of its files and
// names those it left in its status; the other writers refuse the write.
#pragma once
#include "foundation/door/at_name.h"

#include <string>

// How the load read name (a data name): file when it read the file whole (what it left
// out kept to be written back), nothing when none stood there; else why not
// (unreadable, too_long when what it left out is more than a save writes back).
void data_note_read(const std::string& name, at_name how);

// Why a writer leaves name as it stands: file or nothing when it may write it. A name
// no load read in this run is looked at as the read step looks: a copy in the user
// folder that stands there and could not be looked at or read is left too (a link, a
// pipe or a folder there is the write step's to replace or refuse).
at_name data_write_keeps(const std::string& name);
// Whether why keeps a file.
bool data_kept(at_name why);
// data_write_keeps, with one line naming the file and why when it keeps it.
bool data_write_refused(const std::string& name);
// Why a file is kept, for lines and statuses: "its load could not read it" or "the
// lines its load left out are too long to be written back".
const char* data_kept_why(at_name why);

// Every record forgotten.
void data_forget_reads();
