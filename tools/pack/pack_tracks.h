// The tracks a pack holds: each folder directly in its "tracks" folder ("tracks" in any
// letter case, as the game reads a pack's names). Each must be a whole track, its
// heights ("terrain.hf") and its tile list ("tileinfo" or the older "texturelist"),
// each also packed (".gz") and in any letter case, as the game reads them: a folder a
// save left only the edited files in would not load. A player's pack must hold one,
// and none of the game's own: a friend's game keeps its own track of that name (the
// track's folder name spelt exactly, as the game's track list tells tracks apart) and
// leaves the pack's out. The build's pack of the game's own data holds only those.
#pragma once
#include "pack_walk.h"

#include <string>
#include <vector>

// The tracks' folders, by entry name.
std::vector<std::string> pack_tracks_of(const pack_contents& pack);

// Empty when the pack may be written; else one line saying why not. given: the folder
// as the player named it; player: a player's pack, not the build's.
std::string pack_tracks_refusal(const pack_contents& pack, const std::string& given, bool player);
