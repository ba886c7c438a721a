// The record a file set (file_set.h) keeps in a track's folder that does not hold the
// track while it places its files there: the names it is about to place, with the file
// each gets and the old file kept aside for it, and the folders it made. The set
// removes it once every file has landed. A sweep that finds a record without the
// track's heights beside it (track_held.h) has found a save cut short: it takes those
// names away again, each only while it still holds the file the set placed there, and
// puts each kept old file back, so the download's track loads as it came. Beside the
// heights, the save landed, and the record just goes.
//
// The record's bytes: a line "brovanta file set 1", then one line per entry, its fields
// separated by tabs (no name a set places holds a control character, data_name.h):
//   f <inode> <file's name below the track's folder> <kept old file's name, or nothing>
//   d <folder below the track's folder that the set made>
// Its name bears the game's mark twice ("set-record.tmp-000000000000.tmp-" and 12 hex
// digits): no temporary of any file the game writes can take it (temp_mark.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A set places at most a download's names (10,000), the folders they lie in and the
// edit's files; a record of that many long names is some 5 MB. A record past either
// bound is none a save wrote, and a sweep leaves it, with one line.
inline constexpr size_t kSetRecordBytesMax = size_t(8) << 20;
inline constexpr size_t kSetRecordEntriesMax = 100000;

struct set_record_entry {
    bool folder = false;
    uint64_t inode = 0;   // the file the set places at below
    std::string below;    // "desc", "sub/x.png.gz"
    std::string aside;    // the kept old file's name in below's folder, or empty
};

// Writes the record into the open track folder and writes it out for the set's barrier
// (os_paths.h); its name goes to leaf and its lock, held until set_record_remove, to
// *hold. False, with nothing left, when it could not be written whole.
bool set_record_write(int track_folder, const std::vector<set_record_entry>& entries, std::string& leaf,
                      int* hold);
void set_record_remove(int track_folder, const std::string& leaf, int hold);

// Whether name is a record's.
bool set_record_is(const char* name);
// The sweep's answer to the record name found in the open folder dir: the save it
// belongs to settled as above and the record removed, true. False when a save under
// way holds it, or (with one line) when it could not be read or the heights could not
// be looked at: the sweep passes it by.
bool set_record_settle(int dir, const char* name);
