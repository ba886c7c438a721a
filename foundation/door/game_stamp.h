// The game's stamp on a file it made: one of the file's times set one nanosecond before
// the moment the file system made it (its birth time). Only the game's own write gives
// a file that stamp: a file written, copied or unpacked is modified and accessed when
// or after it is made, and no time an archive carries can name that moment in advance.
// - A file the game writes whole and places (the player's series standings, a save's
//   record) bears it as its modification time, set once the bytes are in.
// - A temporary the game makes (temp_mark.h) bears it as its access time from the
//   moment it is made, which its writing leaves alone, so that even one a killed write
//   left half written is known as the game's. There the stamp lies a billion seconds
//   after the file's making, to the nanosecond: a read never moves an access time that
//   lies ahead (the default "relatime"), so reading a leftover keeps it the game's.
// Where the file system keeps no birth times (or keeps no times fine enough), no file
// bears it: the readers go by age alone, and the sweep of leftovers by their mark.
#pragma once
#include <string>

// Stamps the sealed temporary leaf of the open folder before it is placed (its
// modification time); false when the file system cannot.
bool game_stamp_put(int folder, const std::string& leaf);
// Whether the file at path (in the user folder, no link followed) bears the stamp as
// its modification time.
bool game_stamp_borne(const std::string& path);

// Stamps the file just made at fd (its access time): false when the file system cannot.
bool game_stamp_made(int fd);

enum class stamp_seen {
    borne,       // the game made it
    not_borne,   // someone else did
    no_stamps,   // the file system keeps no birth times, or none fine enough: no file bears it
    gone,        // nothing stands there (or the look failed)
};
// The entry name of the open folder dir, looked at once and never through a link:
// whether either of its times is the stamp. *folder (when given) says it is a folder.
stamp_seen game_stamp_seen(int dir, const char* name, bool* folder = nullptr);
