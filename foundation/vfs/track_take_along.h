// A track that a stranger's archive brings becomes the player's at its first write.
// Once the user folder holds a track as a folder, that folder alone brings it (a track
// is one download, index/listing_twins.h): a write of one file there (an editor's
// save, a time trial's lap, learned lines) would hide every other file the archive
// brings, and the track would no longer load. So before the first write lands in such
// a track, every file the archive brings of it is written into the user folder as it
// stands in the archive, and the user folder's folder is the whole track from then on.
#pragma once

// Asked by the write step (door/data_place.h, where the start installs it) before it
// writes name (a data name, or a plain path that may
// lie in the user folder). True when the write may go on: the name lies in no such
// track, or the track was taken along whole now or earlier. False, with one line, when
// the track could not be taken along whole: whatever of it was written is removed
// again, and the write is refused, since a part of the track would hide the rest.
bool track_take_along(const char* name);
