/*
 * Finds the pack's tracks: folders one level below a top "tracks" folder, matched in any letter
 * case. It refuses a track that lacks heights or a tile list among its direct files. For a
 * player's pack, it refuses any of the game's own tracks and requires at least one track. For the
 * build's pack, it refuses any track that is not one of the game's own.
 */
#include "pack_tracks.h"

#include <algorithm>
#include <initializer_list>
#include <strings.h>

namespace {

// The game's own tracks, one for each course folder in data/tracks (tools/CMakeLists.txt).
bool game_track(const std::string& name)
{
    // With the list "hill/dunes", this builds "/hill/dunes/"; searching for "/dunes/" then matches
    // whole names only, so "dune" does not match. The match is case-sensitive.
    const std::string all = std::string("/") + BV_BUNDLED_TRACKS + "/";
    return all.find("/" + name + "/") != std::string::npos;
}

bool named(const std::string& name, std::initializer_list<const char*> wanted)
{
    return std::any_of(wanted.begin(), wanted.end(), [&](const char* w) {
        // named("TERRAIN.HF.GZ", {"terrain.hf"}) is true.
        return strcasecmp(name.c_str(), w) == 0 || strcasecmp(name.c_str(), (std::string(w) + ".gz").c_str()) == 0;
    });
}

// The name below the top folder "tracks" (any case) at one level, or empty.
std::string in_tracks(const std::string& name)
{
    const size_t slash = name.find('/');
    // "Tracks/hill" gives "hill"; "tracks/" or "tracks" gives empty; "tracks/hill/x" gives
    // "hill/x", which pack_tracks_of turns away.
    if (slash != 6 || strncasecmp(name.c_str(), "tracks", 6) != 0 || name.size() == 7)
        return {};
    return name.substr(7);
}

}  // namespace

std::vector<std::string> pack_tracks_of(const pack_contents& pack)
{
    std::vector<std::string> tracks;
    for (const std::string& folder : pack.folders)
        if (const std::string track = in_tracks(folder); !track.empty() && track.find('/') == std::string::npos)
            tracks.push_back(folder);
    return tracks;
}

std::string pack_tracks_refusal(const pack_contents& pack, const std::string& given, bool player)
{
    const std::vector<std::string> tracks = pack_tracks_of(pack);
    for (const std::string& folder : tracks) {
        const std::string track = in_tracks(folder);
        if (player && game_track(track))
            return "saf_pack: " + folder + " is a track of the game's own: a friend's game keeps its own track of "
                   "that name and leaves this one out; to share it, copy it under a name of your own and give its "
                   "desc a title of its own; nothing written";
        if (!player && !game_track(track))
            return "saf_pack: " + folder + " is none of the game's own tracks, the course folders of data/tracks; "
                   "nothing written";
        bool heights = false, tiles = false;
        for (const packed_file& file : pack.files) {
            // The prefix must end in "/", so files of "tracks/hill2" do not count for
            // "tracks/hill". A deeper leaf such as "sub/terrain.hf" matches no wanted name, so
            // only files directly in the folder count.
            if (file.name.size() <= folder.size() + 1 || file.name.compare(0, folder.size() + 1, folder + "/") != 0)
                continue;
            const std::string leaf = file.name.substr(folder.size() + 1);
            heights = heights || named(leaf, {"terrain.hf"});
            tiles = tiles || named(leaf, {"tileinfo", "texturelist"});
        }
        if (!heights || !tiles)
            return "saf_pack: " + folder + " is no whole track: it has no " +
                   (heights ? "tile list (tileinfo or texturelist)" : "heights (terrain.hf)") + "; nothing written";
    }
    // The build's pack may hold no track at all.
    if (player && tracks.empty())
        return "saf_pack: " + given + " holds no track: pack a folder that holds tracks/<name>/; nothing written";
    return {};
}
