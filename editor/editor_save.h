// The editor's save: every track file written as one file set
// (foundation/door/file_set.h). The first save of a track the user folder does not
// hold takes the whole track along in the same set (editor/track_take.h), within the
// bytes a save may write.
#pragma once
#include <cstdint>

// The most one save may write in all, the edit and what it takes along: twice the
// largest height picture a track's reader takes (576 MiB) would pass it, any honest
// track is far below it (the largest grid's own files are some 670 MB), and a download
// of a few bytes that unpacks to holes of gigabytes is refused before a byte of it is
// copied.
inline constexpr int64_t kSaveBytesMax = int64_t(1) << 30;
// The bound a save holds to: kSaveBytesMax, lowered by tests.
extern int64_t editor_save_bytes_max;

// "Saved!" only when every file is in place, "Saved, but ... kept as they were: ..."
// naming the files a save had to leave as they were, "Save failed!" when nothing
// changed.
void editor_save();
