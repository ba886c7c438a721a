// The one reading of a folder's names, and the work it counts: the walk reads every
// folder here, in byte order and charged as it reads (or, for "tracks", its own way),
// and a save's sweep of leftovers reads its folder here too.
#pragma once
#include "foundation/index/index_entry.h"

#include <functional>
#include <string>
#include <vector>

#include <dirent.h>

struct listing_walk;

// The work the listing and the sweeps of leftovers have done in this process.
extern listing_work listing_counts;

// Hands each name of the folder open in fd ("." and ".." passed by) to take, each
// counted as read, until take answers false. 0 when the folder could be read, else why
// not (an errno).
int folder_names_read(int fd, const std::function<bool(const dirent& entry)>& take);

// What stands at an entry of the open folder dir, no link followed: a DT_ value, the
// file system asked where the entry does not say.
unsigned char folder_entry_type(int dir, const dirent& entry);

enum class names_read { whole, too_many, download_passed, total_passed, unreadable };

// The names of the walk's folder dir, open in fd, in byte order. Reading ends at the
// first name past limit (the folder's bound), past its download's bound or past the
// listing's total, so an oversized folder costs no more than that. With sweep, a folder
// read whole loses its leftovers here, removed from the folder read and never through a
// link; leftovers are never among the names. *error is why a folder unreadable could
// not be read.
names_read walk_sorted_names(listing_walk& l, int fd, std::vector<std::string>& names, int limit, bool sweep,
                             int* error);
