// What each download of the walk spends (index_entry.h tells the bounds): the names it
// reads, the folders it skips and, in one of the game's own folders, the names it
// keeps; and what becomes of a download past its bound. Outside every download the
// walk spends the search folder's totals (listing_budget.h) instead.
#pragma once
#include "foundation/index/listing_walk.h"

#include <string>

struct listing_bounds;

enum class name_charge { taken, download_passed, total_passed };

// One name read, charged to the download being listed, else to the totals.
name_charge walk_charge_name(listing_walk& l);

// One folder left out with its line. Inside a download the skip is charged to it:
// too many leave it out whole, or end a game folder there.
void walk_skip(listing_walk& l, const std::string& dir, const char* why);

// Whether the download being listed reads nothing more: one past its bound is left
// out, while a game folder keeps what it read (and counts this folder among its cut).
bool walk_ended(listing_walk& l);

enum class name_kept { kept, cut, ended };

// Whether a name read in the folder being listed is listed: a game folder keeps names
// up to its bound and cuts the rest; a download past its bound lists nothing more.
name_kept walk_keep_name(listing_walk& l);

// What a download folder (open in fd) may spend: a game folder (own) is cut at its
// bound rather than left out.
walk_download walk_download_at(const listing_bounds& b, const std::string& dir, int fd, bool own);

// After the download's folder is listed: one past its bound is left out whole (its
// entries from first on dropped), one listed keeps what it has left for the archives in
// it, a game folder says how many names it cut; each with its line.
void walk_download_end(listing_walk& l, const walk_download& d, const std::string& relative, int first);
