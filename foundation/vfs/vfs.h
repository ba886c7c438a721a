// Opening a file handle by name. Names beginning with "@" are data paths, looked up
// over the search folders in order (door/search_folders.h), each through the door's
// read step, and then in the file index (index/file_index.h), until one copy opens or
// something stands at the name that is not read (door/data_read.h); a name without "@" is a
// data name too, unless it is an absolute path of the program's own, which stands as it
// is (read: the file, else "<file>.gz"). A write mode writes a data name through the
// door's write step: a fresh file of ours at once takes the name's place. What an open
// handle does is in handle/vfs_file.h.
#pragma once
#include "foundation/door/at_name.h"
#include "foundation/handle/vfs_file.h"

vfs_file* vfs_open(const char* name, const char* mode);

// The three answers a read by name hears (door/at_name.h): file (opened), nothing, or
// unreadable for whatever stands at the name and is not read (a look that failed, a
// link leading out, a folder, a pipe, a ".gz" file whose header is bad, an archive
// changed since the start, index/archive_identity.h; a line says why). Only nothing
// lets a reader go on as if the file were not there (take its defaults, read an older
// file in its place); else the name holds what stands there: the reader loads nothing
// from it, and no writer replaces it.
// vfs_open for reading, with its answer in *found (the handle when opened, else null).
vfs_file* vfs_open_read(const char* name, at_name* found, const char* mode = "rb");
// Resolves name and mode to an opened container and fills f's fields; 0 when nothing
// opens.
int vfs_open_into(vfs_file* f, const char* name, const char* mode);
// File index entry i itself for reading, whatever lies before it under its name (a
// loose file opens through the door's read step as its name there would).
vfs_file* vfs_open_entry(int i);
int vfs_open_entry_into(vfs_file* f, int i);
// vfs_open of folder + "/" + name: a data-path folder ("@tracks/hill") gives a data
// path, a plain folder a plain path.
vfs_file* vfs_open_in_folder(const char* folder, const char* name, const char* mode);
// The user folder's own copy of a data name, through the door's read step: opened with
// *out open; nothing when nothing is there, or a link the step does not follow (a write
// replaces it); unreadable when anything else stands there (a folder, a pipe) or the
// look failed (the read step's line says why), which the caller keeps as it is.
at_name vfs_open_own(vfs_file** out, const char* name);
// Only the copies of a data name the program brought: its search folders (not the
// user folder) through the read step, then the index entries from them; never one a
// download brings. The three answers as vfs_open_read gives them.
at_name vfs_open_program(vfs_file** out, const char* name);
// A file of the player's own (config, setups, key cameras, records): the
// user folder's copy as vfs_open_own answers it, else vfs_open_program's.
at_name vfs_open_players(vfs_file** out, const char* name);
// source's file replaces target's, both data names written as the door writes; 0
// when either is refused or source is missing.
int vfs_replace(const char* source, const char* target);
