// The door's write step, its bytes: a fresh temporary in the folder the walk holds
// open (data_place.h), renamed over the target within that same folder, so whatever
// stood at the target (a link, a pipe, a device) is replaced, never opened.
#pragma once
#include <cstdio>
#include <string>

struct data_place;

// A fresh temporary beside the target, created so it can only be a new file of ours
// (its name in temp_leaf, bearing the game's mark, temp_mark.h) and held while it is
// open; null when none could be made. In the user folder it is made only while this
// copy holds the running lock (running_lock.h).
FILE* data_place_temp(const data_place& place, std::string& temp_leaf);
// The temporary replaces the target, within the same open folder.
bool data_place_rename(const data_place& place, const std::string& temp_leaf);
void data_place_unlink(const data_place& place, const std::string& temp_leaf);
// The temporary temp_leaf takes leaf, both names in the open folder, only where nothing
// stands at leaf (no file, folder, link or pipe): a rename that refuses to replace,
// or where the file system has none, a hard link, which never replaces either, and the
// temporary's name removed after it. 1 placed; 0 when leaf is taken (the temporary
// stays); -1 on another failure.
int data_place_rename_new(int folder, const std::string& temp_leaf, const std::string& leaf);
