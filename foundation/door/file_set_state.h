// Inside a file set (file_set.h): what it holds between its writers and its commit.
#pragma once
#include "foundation/door/at_name.h"
#include "foundation/door/file_set_faults.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

// How the set lands (file_set.h).
enum class set_landing {
    in_place,   // each name holds its old file or its new one
    staged,     // made in a marked folder that then takes the track's name
    recorded,   // placed in the track's folder under a record of the names placed
};

// A sealed temporary and the file it replaces, both names in the target's folder.
struct pending_file {
    std::string name;        // the target's data name
    std::string folder;      // the part of name before its leaf: one walk for all its files
    std::string below;       // its name below the track's folder; empty outside it
    std::string leaf, temp_leaf, shown;
    dev_t dev = 0;           // the folder the temporary was made in
    ino_t ino = 0;
    uint64_t file = 0;       // the temporary itself, which keeps its inode when placed
    int held = -1;           // that folder, held open by the set, or -1
    bool last = false;       // lands after every other file
    bool taken = false;      // taken along: lands only where nothing stands
    bool placed = false;     // taken along and placed
    std::string aside;       // the old file kept under a second name at the commit
};

struct file_set {
    set_landing landing = set_landing::in_place;
    std::string track;            // "tracks/<x>", or empty
    std::string root;             // "@tracks/<x>/", what names below the track begin with
    std::string root_shown;       // the track folder's path, for lines
    // Staged: the marked folder beside the track's, held open and locked from its making.
    int stage = -1;
    std::string stage_leaf;
    bool failed = false;
    int files = 0;
    int64_t bytes = 0;
    std::vector<pending_file> pending;
    std::vector<int> held;                             // open folders, by pending_file::held
    std::map<std::pair<dev_t, ino_t>, int> held_at;    // which of them each folder is
    size_t hold_most = 0;                              // how many folders it may hold
    std::vector<std::string> made;   // the folders the set's walks made, outermost first
    std::vector<std::pair<std::string, at_name>> kept;   // files left as they stood, and why
};

// The faults in force (file_set_faults.h).
const file_set_faults& file_set_faults_now();
// Whether the set's current file fails at stage (0 open, 1 writing).
bool file_set_faulty(const file_set* set, int stage);
// Lets go of every folder the set holds and frees it; with remove, its temporaries, its
// marked folder and the folders it made go first.
void file_set_end(file_set* set, bool remove);
// The folder of a pending file, opened again by the walk that made it: -1 when the walk
// is refused or leads elsewhere. Keeps the walks it made for the commit's later steps.
class set_walks {
public:
    explicit set_walks(const file_set* set);
    ~set_walks();
    int of(const pending_file& p);

private:
    void close_all();
    const file_set* set_;
    size_t most_;
    std::map<std::string, int> open_;
};
