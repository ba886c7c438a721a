// The names of "tracks", which holds at most track_folders downloads (index_entry.h).
// Every name is read, so the cut sees every download that would be listed (a folder
// or an archive, no link, a name the door takes) however many names stand beside
// them; only the oldest track_folders are kept, in a structure of that size, and the
// newest past them are left out with one line naming the newest of them. A download is
// aged as it stands (door/download.h), never through a link. The loose files are one
// download of their own, charged here, the leftovers of killed writes (door/temp_mark.h)
// among them in every build, swept or not: past their bound they are all left out.
// Links and refused names are kept only as far as their lines go.
#pragma once
#include "foundation/index/listing_walk.h"

#include <string>
#include <vector>

// The names of "tracks" (dir, open in fd) to list, in byte order; with sweep, its
// leftovers go when its loose files are within their bound. *loose_passed when they
// are past it. 0 when the folder could be read, else why not (an errno).
int walk_tracks_names(listing_walk& l, int fd, const std::string& dir, std::vector<std::string>& names, bool sweep,
                      bool& loose_passed);
