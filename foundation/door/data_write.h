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
// What placing a temporary under a name of its own found.
enum class placed_new {
    placed,   // the temporary took the name
    taken,    // something stands at the name (a file, folder, link or pipe): the
              // temporary stays under its own name
    failed,   // the file system refused the placing (errno says why): the temporary stays
};
// The temporary temp_leaf takes leaf, both names in the open folder, only where nothing
// stands at leaf: a rename that refuses to replace, or where the file system has none,
// a hard link, which never replaces either, and the temporary's name removed after it.
// Where the file system has neither (some shared and FUSE mounts), the name is looked
// at and then renamed to, only while this copy holds the running lock (running_lock.h),
// so that no other copy of the game writes between the look and the rename.
placed_new data_place_rename_new(int folder, const std::string& temp_leaf, const std::string& leaf);
// The same from one open folder to another of the same file system.
placed_new data_place_rename_new(int from_folder, const std::string& from, int to_folder, const std::string& to);

// A second name for the entry from of from_folder at to in to_folder, never replacing
// what stands there (linkat, or the test's seam, door_faults.h); errno set on failure.
int data_place_link(int from_folder, const char* from, int to_folder, const char* to);
// Whether link() refused for want of hard links on the file system (FAT and exFAT,
// shares without Unix extensions, some FUSE mounts), or for this file.
bool data_links_refused(int error);
