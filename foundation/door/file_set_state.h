// Inside a file set (file_set.h): what it holds between its writers and its commit,
// and the steps its files share. Only the set's own files include this.
#pragma once
#include "foundation/door/at_name.h"
#include "foundation/door/data_place.h"
#include "foundation/door/file_set_faults.h"
#include "foundation/door/track_held.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

// How the set lands (file_set.h).
enum class set_landing {
    in_place,   // each name holds its old file or its new one
    staged,     // the staging folder takes the track's name
    recorded,   // placed in the track's folder under a record of the names placed
};

// A new file of the set and the target it lands at.
struct pending_file {
    std::string name;      // the target's data name
    std::string below;     // its name below the track's folder; empty outside it
    std::string folder;    // the part of below (outside the track: of name) before its leaf, with its "/"
    std::string leaf;      // the target's name in its folder
    std::string made_as;   // its name in the folder it was made in (the staging folder's, or the target's)
    std::string shown;     // the target's path, for lines
    dev_t dev = 0;         // the folder it was made in
    ino_t ino = 0;
    uint64_t file = 0;     // the new file, which keeps its inode when placed
    int fd = -1;           // the new file, open for its writing out, or -1
    int held = -1;         // outside the track: the folder it was made in, held by the set, or -1
    bool last = false;     // lands after every other file
    bool taken = false;    // taken along: lands only where nothing stands
    bool placed = false;   // taken along and placed
    std::string aside;     // the old file kept under a second name at the commit
};

struct file_set {
    set_landing landing = set_landing::in_place;
    std::string track;        // "tracks/<x>", or empty
    std::string root;         // "@tracks/<x>/", what names below the track begin with
    std::string root_shown;   // the track folder's path, for lines
    // The staging folder beside the track's, held open and locked from the set's first
    // file below the track; the folders in it, held, by their names below ("sub/").
    int stage = -1;
    std::string stage_leaf;
    bool keep_stage = false;   // it took the track's name, or the game stopped there
    std::map<std::string, int> stage_folders;
    // What the track's folder held as the set began (file_set_track_names), and the
    // names there bearing the game's mark, which the listing reads all the same.
    std::vector<std::string> player_names;
    size_t player_marked = 0;
    track_names track_looked = track_names::nothing;
    bool failed = false;
    int files = 0;
    int64_t bytes = 0;
    std::vector<pending_file> pending;
    // Outside the track: the folders the set's files were made in, held open.
    std::vector<int> held;
    std::map<std::pair<dev_t, ino_t>, int> held_at;
    size_t hold_most = 0;         // folders it may hold
    size_t files_held = 0;        // new files it holds open
    size_t files_hold_most = 0;
    size_t fitted = 0;            // the names file_set_fits found within bounds, or 0
    std::vector<std::string> made;   // outside the track: the folders the walks made, outermost first
    std::vector<std::pair<std::string, at_name>> kept;   // files left as they stood, and why
};

// Open folders a set may hold, or a commit's walks may keep, within the process's limit
// of open files: at most `most` of them, a thirty-second of the limit.
size_t set_folders_allowed(size_t most);

// The faults in force (file_set_faults.h).
const file_set_faults& file_set_faults_now();
// Whether the set's current file fails at stage (0 open, 1 writing).
bool file_set_faulty(const file_set* set, int stage);
// "a/b/" of "a/b/c": the folder part of a name, with its "/"; empty for none.
std::string set_folder_of(const std::string& name);

// The staging folder (file_set_stage.cpp). A folder of it by its name below ("" the
// staging folder itself), made when missing: a descriptor the set holds (owned false)
// or the caller's to close (owned true); -1 when it cannot be reached.
int stage_folder(file_set* set, const std::string& folder, bool& owned);
bool stage_make(file_set* set);
// The track's parent folder, walked to as it stands now, when the staging folder the set
// made still stands in it at its name (the rename and the removal of it go only then).
bool stage_parent(const file_set* set, data_place& parent);
// The staging folder goes with what it holds, reached from the track's parent folder as
// it stands now and only while it is the folder the set made.
void stage_remove(file_set* set);
// Lets go of every folder of the staging folder the set holds.
void stage_let_go(file_set* set);

// Lets go of every folder and file the set holds and frees it; with remove, its files,
// its staging folder and the folders it made go first.
void file_set_end(file_set* set, bool remove);
// The folder of a pending file, opened again by the walk that made it: the staging
// folder's, or outside the track its target's, which must be the folder it was made
// in; -1 when the walk is refused or leads elsewhere. Keeps the walks it made, each
// kind within its own share of the open files, so that a folder of each kind stays
// open while a step uses both.
class set_walks {
public:
    explicit set_walks(file_set* set);
    ~set_walks();
    set_walks(const set_walks&) = delete;
    set_walks& operator=(const set_walks&) = delete;
    int made_in(const pending_file& p);
    // The folder below the track's folder that p lands in (recorded and in place); -1
    // when a walk from the track's folder, through no link, does not reach it.
    int target_of(const pending_file& p);
    void close_all();

private:
    int keep(std::map<std::string, int>& open, const std::string& key, int fd);
    file_set* set_;
    size_t most_;
    std::map<std::string, int> made_;
    std::map<std::string, int> targets_;
};
