// The game's mark on the temporaries it writes, and the sweep of what killed writes
// left. Every temporary, kept-aside file and staging folder the game makes is named
// "<name>.tmp-" and 12 lower-case hex digits; the name check (data_name.h) refuses every
// name of that shape, so no name a download gives the game through its own reading can
// take the mark. A name alone is no proof, though: a stranger's folder unpacked by
// another program, or a player's own folder, may be named so. So the game also stamps
// what it makes (game_stamp.h): a temporary bears the stamp from its making, a file
// set's staging folder holds a stamped marker file, and a save's record is stamped and
// names its kept-aside files. A sweep removes only what bears the stamp; anything else
// named like it is the player's or a download's and is listed or refused like any other
// name. From its making until it is placed or removed, a write's temporary is held
// locked (fresh_file.h, data_write.h), and a file set's staging folder too, so a sweep,
// of this copy or another, passes it by.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

// The length of the mark: ".tmp-" and its 12 digits.
inline constexpr size_t kTempMarkLength = 17;
// The longest temporary's name: within the 255 bytes a file system gives a name, and
// one the name check still takes counted with an "@" (data_name.h).
inline constexpr size_t kTempLeafMax = 254;

// A fresh temporary's name for a file named leaf: leaf, cut at a character boundary so
// the whole is at most kTempLeafMax bytes, then the mark with 12 unguessable digits.
std::string temp_mark_leaf(const std::string& leaf);

// Whether name bears the mark: some name, ".tmp-" and exactly 12 lower-case hex digits.
bool temp_mark_is(const char* name);

// Holds the temporary just made at fd for as long as an open descriptor of it stays
// open: a sweep leaves it alone meanwhile.
void temp_mark_hold(int fd);

// The one maker of marked names: tries fresh names for leaf (temp_mark_leaf) until
// make(name) answers 0, then *made holds the name. False when make fails for any
// cause but a name taken (errno kept), or every name tried was taken.
bool temp_mark_fresh(const std::string& leaf, std::string& made, const std::function<int(const char* name)>& make);
// A fresh file of ours in the open folder dir, made, stamped and held: its descriptor
// (write only), its name in *made. -1 with errno set.
int temp_mark_make_file(int dir, const std::string& leaf, std::string& made);
// A fresh folder of ours in dir, holding its stamped marker, made and held: its
// descriptor, its name in *made. -1 with errno set, and nothing left.
int temp_mark_make_folder(int dir, const std::string& leaf, std::string& made);
// The marker a folder of ours holds (a marked name, so no data name).
inline constexpr const char* kTempFolderMarker = "stage-mark.tmp-000000000000";

// Whether the marked entry name of dir is the game's: a file bearing the stamp, or a
// folder holding the stamped marker. On a file system that keeps no stamps the mark
// alone tells. A link is never the game's.
bool temp_mark_ours(int dir, const char* name);

enum class swept {
    gone,       // removed
    held,       // a write under way holds it
    not_ours,   // named like ours but no stamp: the player's or a download's
    stays,      // ours, but it could not be removed (a line said so, for a folder)
};
// Removes the marked entry name of the open folder dir when it is the game's and no
// write holds it. folders: a staging folder (a file set's, file_set.h) goes too, with
// all it holds (temp_mark_remove_folder).
swept temp_mark_sweep(int dir, const char* name, bool folders = false);

// The most names a staging folder's removal takes: a file set's folder holds one
// download's names (10,000) and the edit's files, a few times over.
inline constexpr size_t kMarkedFolderNamesMax = 50000;
// Removes the folder name of the open folder dir with everything in it, never through
// a link (a link in it goes itself, never what it names), at most
// kMarkedFolderNamesMax names and kTrackFolderDepth folders deep (index/index_entry.h:
// as deep as a save writes); true when it went whole.
bool temp_mark_remove_folder(int dir, const char* name);
