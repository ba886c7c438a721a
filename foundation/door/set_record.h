// The record a file set (file_set.h) keeps in a track's folder that does not hold the
// track while it places its files there: the folders it is about to make there, the
// names it is about to place, with the file each gets and the old file kept aside for
// it. It is written whole before the set makes any folder or places any file there,
// and removed once every file has landed. A start that finds the record without the
// track's heights beside it (track_held.h) has found a save cut short: it takes those
// names away again, each only while it still holds the file the set placed there, puts
// each kept old file back, and removes the folders the set made while they are empty,
// so the download's track loads as it came. Beside the heights, the save landed: the
// kept old files and the record go.
//
// The record's bytes: a line "brovanta file set 1", then one line per entry, its fields
// separated by tabs (no name a set places holds a control character, data_name.h):
//   d <folder below the track's folder that the set makes>
//   f <inode> <file's name below the track's folder> <kept old file's name, or nothing>
// It lies at one name in the track's own folder, kSetRecordLeaf, which bears the game's
// mark (so no data name is it), and it bears the game's stamp (game_stamp.h): it is
// written under a temporary name in the set's staging folder, stamped, put on the disk
// and renamed in whole, so a record cut short never stands there, and a file a stranger
// put at that name is never read. A start looks at that one name in each track folder,
// and reads nothing else as a record.
#pragma once
#include "foundation/door/data_name.h"
#include "foundation/door/temp_mark.h"
#include "foundation/index/index_entry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kSetRecordLeaf = "set-record.tmp-000000000000";

// Every entry is a name the track's folder holds once the save has landed, so a record
// holds at most as many entries as a download may hold names; each line is at most a
// longest name, a kept file's longest name and an inode, so its bytes are bounded too.
// The set refuses a save past either before it writes anything, and a start reads no
// record past either.
inline constexpr size_t kSetRecordEntriesMax = size_t(kListingBounds.download_names);
// "f", an inode of 20 digits, a name below the folder as long as a data name without
// its "@", a kept file's longest name, with their tabs and line break.
inline constexpr size_t kSetRecordLineMax = 2 + 20 + 1 + (kDataNameMax - 1) + 1 + kTempLeafMax + 1;
inline constexpr size_t kSetRecordBytesMax = 20 + kSetRecordEntriesMax * kSetRecordLineMax;

struct set_record_entry {
    bool folder = false;
    uint64_t inode = 0;   // the file the set places at below
    std::string below;    // "desc", "sub/x.png.gz"
    std::string aside;    // the kept old file's name in below's folder, or empty
};

// The record's bytes for entries; empty when they pass its bounds.
std::string set_record_bytes(const std::vector<set_record_entry>& entries);

// Writes the record (its bytes from set_record_bytes) into the open staging folder,
// stamps it, puts it on the disk with to_disk (the set's way for its file system), and
// renames it into the open track folder where nothing stands at its name. Its lock,
// held until set_record_remove, goes to *hold. False, with nothing left, when any step
// failed (errno says why: EEXIST when a record stands there already).
bool set_record_write(int stage, int track_folder, const std::string& bytes, bool (*to_disk)(int fd), int* hold);
void set_record_remove(int track_folder, int hold);

// Whether name is the record's.
bool set_record_is(const char* name);

enum class record_settled {
    none,      // no record of the game's stands in the folder
    settled,   // the save it belongs to settled as above, the record gone
    left,      // a save under way holds it, or (with one line) it could not be read or
               // the heights could not be looked at: it stays, nothing taken back
};
// A start's or a save's look at the open track folder dir (its path shown, for lines):
// one look at the record's name, and only a record of the game's is read and settled.
record_settled set_record_settle(int dir, const std::string& shown);
