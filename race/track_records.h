// The time trial's records in a track's folder: the player's own laps, never a
// download's, so an edit's first save takes none of them along.
#pragma once

inline constexpr const char* kFastLapFile = "fastlap.bvdemo";   // the ghost to beat
inline constexpr const char* kLastLapFile = "lastlap.bvdemo";   // the lap just ridden
inline constexpr const char* kTrackRecordFiles[] = {kFastLapFile, kLastLapFile};
