// What an edit's first save takes along. Once the user folder holds a track (its
// heights stand there, foundation/door/track_held.h), that folder alone brings it: so
// the first save of an edit of a track the user folder does not hold (a download's, or
// one of the game's own) writes the whole track in one file set, the files its one
// download (or the program) brings of it and the edit on top, the heights landing last.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct taken_file {
    std::string name;   // where it lands: "@tracks/<x>/...", the track spelt as the door spells it
    int entry;          // the index entry whose bytes it gets, as they stand (".gz" still packed)
    int64_t size;
    bool last;          // the track's own heights, which land after every other file
};
struct track_take {
    std::vector<taken_file> files;
    int64_t bytes = 0;
    std::string from;    // the download (or the program's file) the first of them came in
    bool refused = false;   // nothing may be taken, and a line said why
};

// What the save of track ("tracks/<x>") takes along beside the files it writes itself
// (written: their names below the track, "terrain.hf"): nothing when the user folder
// holds the track; else every file the track's download brings of it but the time
// trial's records (race/track_records.h), those the save writes, and those the player
// holds in the user folder's folder (names compared as the track list compares them,
// without letter case, a ".gz" spelling the same file). An entry whose name another
// file of the track holds as a file or a folder ("zz" and "zz/x") is left out with one
// line, and the save goes on. Refused, with one line saying why, when the user
// folder's folder could not be looked at or holds more names than a download may.
track_take track_take_list(const std::string& track, const std::vector<std::string>& written);
