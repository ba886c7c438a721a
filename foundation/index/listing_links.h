// The walk's rules for links and the folders it enters. In the user folder a link, to
// a folder or a file, is followed and listed only when it stays inside the download it
// stands in (door/download.h: a downloaded "desc" linked to a file elsewhere would show
// that file, and a folder linked into another download would be charged to the wrong
// one), and what it leads to is looked at beneath the download, never opened when it
// leads out. Outside every download (at the top, and the loose names in "tracks") a
// link is a download of its own that leads to something else's bytes, so it is not
// followed. The program's own folders are trusted with their links, since an
// installation may be a farm of them.
#pragma once
#include "foundation/index/listing_walk.h"

#include <string>

#include <sys/stat.h>

// What stands at name in the folder dir, open in fd, a link followed only as far as it
// may be, into st; *link when name is a link. False when it names nothing or a link not
// followed (a download tells its first link leading out in one line, the top each, as
// a refused name), and when the look failed: then *error is why (an errno), else 0.
bool walk_entry_stat(listing_walk& l, const std::string& dir, int fd, const std::string& name, struct stat& st,
                     bool& link, int* error);

// The folder at name in the open folder fd, opened for reading as walk_entry_stat
// looked at it: a real folder never through a link (one put there since is not
// entered), a link only as far as it may be followed. -1 with errno set when it cannot
// be had.
int walk_open_child(listing_walk& l, const std::string& dir, int fd, const std::string& name, bool link);
