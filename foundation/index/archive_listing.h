// The index's archives. Each is a download of its own, or a part of the track folder it
// lies in (door/download.h), and its entries are charged to that download's bound. The
// archives outside track folders (at the top, directly in "tracks", in any other
// folder) are charged to their search folder's total of archive entries too
// (index_entry.h), the oldest first: past it the newest are left out, with one line
// naming the newest of them, so a flood of them (hard links to one archive cost no
// disk) costs the start no more than the total.
#pragma once
#include <vector>

struct growable_array;
struct listing_budget;

// Appends the entries of every ".saf" archive among the first loose entries (sorted
// by name), each with a priority of its own from first_priority on in that order,
// spending the budgets of their search folders (in the search folders' order).
void list_archives_into(growable_array* entries, int loose, int first_priority, std::vector<listing_budget>& budgets);
