// The game's stamp on a file it wrote whole: the file's modification time set one
// nanosecond before the moment the file system made it (its birth time). Only the
// game's own write gives a file that stamp: a file written, copied or unpacked is
// modified when or after it is made, and no time an archive carries can name that
// moment in advance.
// The player's series standings bear it, so that standings a download unpacks beside
// them never pass for the player's. Where the file system keeps no birth times no file
// bears it, and the readers go by age alone.
#pragma once
#include <string>

// Stamps the sealed temporary leaf of the open folder before it is placed; false when
// the file system cannot.
bool game_stamp_put(int folder, const std::string& leaf);
// Whether the file at path (in the user folder, no link followed) bears the stamp.
bool game_stamp_borne(const std::string& path);
