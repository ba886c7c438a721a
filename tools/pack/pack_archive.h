// The archive written as it is read: its header lines "<decimal size> <relative name>\n",
// one per file in byte order of the names, then a line "-\n", then the files' bytes back
// to back. Each file is opened again beneath the folder given, through no link, and
// must be the file the walk looked at, of the size it had then: one that changed since
// refuses the pack. Only a run of bytes at a time is held, whatever a file's size.
#pragma once
#include "pack_output.h"
#include "pack_walk.h"

#include <functional>
#include <string>

// Writes pack (its files sorted by name) from folder into out; seen is handed every
// run of the archive's bytes in order too. Empty on success; else one line, and out
// is to be dropped.
std::string pack_archive_write(const std::string& folder, const pack_contents& pack, pack_output& out,
                               const std::function<void(const char*, size_t)>& seen);
