// The names the walk refuses, each with a line but for the first few only, since one
// folder can hold many of them: a name the door refuses, and one whose data name would
// be longer than the door takes (nothing could open it, and a folder of such names
// costs the listing and the track list for nothing).
#pragma once
#include "foundation/index/listing_walk.h"

#include <string>

// Lines told for refused names in one search folder; past them a line says more went.
inline constexpr int kWalkRefusalsTold = 8;

// The line for a name of dir refused for why, while lines are still told.
void walk_tell_refused(listing_walk& l, const std::string& dir, const std::string& name, const char* why);

// Why the name in dir is refused; null when it is taken.
const char* walk_name_refusal(const listing_walk& l, const std::string& dir, const std::string& name);

// Whether the name in dir is refused, told with its line.
bool walk_name_refused(listing_walk& l, const std::string& dir, const std::string& name);
