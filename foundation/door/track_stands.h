// Whether a track's folder stands at a name spelt exactly so, whatever it holds: the
// question a name written elsewhere (a demo, a series, the command line) asks before
// it may mean a track of another letter case.
#pragma once
#include <string>

// True when a folder stands at track (a data name through the door, "tracks/x") in
// any search folder, listed or not, or when the look there failed for any cause but
// absence (a folder that may not be read, a link, a disk error): only nothing at the
// name in every search folder is "not there". Nothing is opened and no line is said.
bool data_track_stands(const std::string& track);
