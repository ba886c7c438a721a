// "edinfo": the editor's side file in the track folder, holding the gradients.
#pragma once
#include "terrain/refused_tail.h"

struct vfs_file;

// Fills the gradients from "@" + track folder + "/edinfo"; a missing file gives none,
// and so does one that stands there and may not be read, which is kept.
// Malformed lines and values that are not finite are skipped.
void edinfo_read();
// Writes every gradient's lines into an open file; 1 when every line went out.
int edinfo_write(vfs_file* f, void* context);
// "@" + track folder + "/edinfo" written with edinfo_write into the save's set: 1
// written (or kept), 0 when it does not open.
struct file_set;
int write_edinfo(file_set* set);
