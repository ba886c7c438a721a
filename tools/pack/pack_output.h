// The tool's outputs, written whole or not at all: the bytes go to a fresh temporary
// beside the target (named with the game's mark, door/temp_mark.h), made where nothing
// stood, pushed to disk and renamed over whatever stands at the target (a link itself,
// never what it names). On any failure the temporary is removed and the target stays
// as it was. A path names its folder as the player gave it, links and all.
#pragma once
#include <string>

// Empty when path holds bytes; else one line naming path and why not. A file there
// already holding those bytes is left alone, so that what the build makes of it is
// not made again.
std::string pack_put(const std::string& path, const std::string& bytes);
