// What an edit's first save takes along. Once the user folder holds a track (its
// heights stand there, foundation/door/track_held.h), that folder alone brings it: so
// the first save of an edit of a track the user folder does not hold (a download's, or
// one of the game's own) writes the whole track in one file set, the files its one
// download (or the program) brings of it and the edit on top, the heights landing last.
// The download is read as it stands when the save runs: an archive replaced or written
// over since the start is read anew (foundation/index/archive_now.h), with one line, and
// a loose file is taken whole as it stands now.
#pragma once
#include "foundation/index/archive_now.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct file_index_entry;
struct file_set;

// Where taken files come from: a loose file, or an archive opened as it stands.
struct take_source {
    const file_index_entry* entry = nullptr;   // the loose file, or an entry of the archive
    bool archive = false;
    std::string download;                      // the download it came in
    archive_now now;                           // the archive, open
};

struct taken_file {
    std::string name;   // where it lands: "@tracks/<x>/...", the track spelt as the door spells it
    size_t source;      // of track_take::sources
    int64_t offset;     // in its archive (".gz" still packed)
    int64_t size;       // in its archive; a loose file's as listed (it is taken as it stands)
};

struct track_take {
    std::vector<taken_file> files;
    std::vector<std::unique_ptr<take_source>> sources;
    int64_t bytes = 0;
    std::string from;        // the download (or the program's file) the first of them came in
    bool refused = false;    // nothing may be taken, and a line said why
    ~track_take();
};

// What the save of track ("tracks/<x>") takes along beside the files it writes itself
// (written: their names below the track, "terrain.hf"): nothing when the user folder
// holds the track; else every file the track's download brings of it now but the time
// trial's records (race/track_records.h), those the save writes, and those the player
// holds in the user folder's folder (players: its names, as the save's file set read
// them; names compared as the track list compares them, without letter case, a ".gz"
// spelling the same file). An entry whose name another file of the track holds as a
// file or a folder ("zz" and "zz/x") is left out with one line, and the save goes on.
// Refused, with one line saying why, when the user folder's folder could not be looked
// at, or the download no longer brings the track (the edit is still open then).
void track_take_list(track_take& take, const std::string& track, const std::vector<std::string>& written,
                     const std::vector<std::string>& players);

enum class take_copied {
    whole,
    changed,   // a file changed while it was copied: nothing of it may land
    failed,    // a line said why
};
// Every taken file into the set, its bytes as they stand, within bytes_left in all;
// each checked after its last byte as well as before its first.
take_copied track_take_copy(file_set* set, track_take& take, int64_t bytes_left);

// Called by the copy of a file taken along, with its name, after its first block: a
// test's stand-in for another program writing over the download meanwhile.
extern void (*track_take_midway)(const std::string& name);
