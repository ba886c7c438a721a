// The state of one search folder's walk (folder_listing.h), shared by the files that
// make the walk: where it stands, the download being listed and what that download may
// still spend. Only the listing's own files include this.
#pragma once
#include <climits>
#include <string>
#include <vector>

#include <sys/types.h>

struct growable_array;
struct listing_budget;

struct folder_id {
    dev_t device;
    ino_t inode;
    bool operator==(const folder_id&) const = default;
};

// What one download, or one of the game's own folders, may still spend.
struct walk_download {
    std::string path;         // its folder, as listed
    int names_left = 0;       // names read
    int skips_left = 0;
    int keep_left = INT_MAX;  // names kept: a game folder's bound
    bool own = false;         // a game folder: cut past its bound, never left out
    bool passed = false;      // past a bound: nothing more of it is listed
    const char* why = "too many entries";
    int cut = 0;              // names a game folder left out
    bool link_told = false;
    int fd = -1;              // its folder, open while it is listed
};

struct listing_walk {
    growable_array* entries;
    size_t top_length;        // characters of the search folder text, trailing "/" included
    int priority;
    std::vector<folder_id> open_folders;
    listing_budget& budget;
    walk_download* dl = nullptr;   // the download being listed, if any
    int names_refused = 0;
};

// A folder as its lines name it: "" stands for the root.
inline const char* walk_shown(const std::string& dir)
{
    return dir.empty() ? "/" : dir.c_str();
}
