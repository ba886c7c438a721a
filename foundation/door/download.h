// What a download is, said here alone. Strangers fill the user folder one download at
// a time, each unpacked or dropped in as one piece: a folder directly in "tracks" (a
// track, with whatever lies in it, archives too), a folder directly in the user folder
// other than "tracks", or an archive anywhere else, whose entries are its own. The loose
// files directly in "tracks", and those at the top, are each read as a download of its
// own (no link followed) and charged together, as their folder's loose files.
// A track is one download: a track folder in "tracks" is spelt exactly
// ("tracks/MyTrack" and "tracks/mytrack" are two), and names below it match without
// case within it. A track is always named "tracks/<x>", "tracks" spelt so whatever a
// pack spelt it: the track list, the twin pass, the script's name check and the
// editor's save all name it by download_of(name).track(). The door reads beneath a
// name's download and never leaves it, the listing charges each cost to its
// download, and the index, the track list, the series and the track script ask here
// which download a name came in.
#pragma once
#include <cstddef>
#include <span>
#include <string>

// What a data name is in the partition, computed here alone: which download it came
// in, and how its parts compare. name is relative to a search folder, or an archive's
// entry name. The index orders names by it (index/file_index.h), the listing charges
// by it, the twin pass keeps each track to one download by it, and the track list, the
// series and the track script's name check ask it which download a name came in.
enum class download_kind {
    top_file,      // a loose file at the top ("config", "pack.saf")
    top_folder,    // below a folder at the top other than "tracks" ("models/a.jm"): that folder's
    tracks_file,   // a loose file directly in "tracks" ("tracks/x.saf", "tracks/x.trackinfo")
    track,         // below a track folder ("tracks/x/terrain.hf"), an archive there too: the track's
};

struct download_name {
    download_kind kind;
    // The download it is charged to: the name's first key characters, as spelt
    // ("tracks/x", "models"); the loose files of the top ("") and of "tracks"
    // ("tracks") are charged together, each folder's as one. Read, such a file is
    // opened in its folder and through no link, as a download of its own.
    size_t key;
    // The one part compared as spelt, [spelt_from, spelt_to): the name directly in
    // "tracks" ("x" of "tracks/x/terrain.hf" or of "tracks/x.trackinfo"), so that two
    // track folders differing only by case are two tracks. Every other part, "tracks"
    // itself included, compares without case. Both 0 when there is none.
    size_t spelt_from;
    size_t spelt_to;
    // The track the name lies in, spelt as the door spells it ("tracks/" and the track
    // folder's own name), for kind track; empty otherwise.
    std::string track() const;
    const char* name;
};
download_name download_of(const char* name);

// The names of a track's heights directly in its folder, in any letter case: the file
// (packed or not), and the picture it reads its samples from when they are not inline.
inline constexpr const char* kTrackHeightsFiles[] = {"terrain.hf", "terrain.hf.gz"};
inline constexpr const char* kTrackHeightsPicture = "terrain.png";

// The track whose heights name is ("tracks/<x>/terrain.hf" or ".hf.gz", the file's
// name in any letter case, as tracks made where names ignore case spell it): its
// track() spelling. Empty for any other name: a folder holding heights anywhere but
// directly in "tracks" is no track, since no download brings it as one.
std::string download_track_of_heights(const char* name);
// Whether name holds a track's heights file name at its end, wherever its folder lies.
bool download_names_heights(const char* name);

// Whether a name at the top of the user folder is its tracks folder: "tracks" exactly.
bool download_is_tracks_folder(const std::string& name);
// Whether a folder at the top is one of the game's own ("demos", "setups", "keycam",
// "series", "outgoing"): the player's, cut past its bound rather than left out.
bool download_is_game_folder(const std::string& name);
// Their names, each once.
std::span<const char* const> download_game_folders();
// Of those, the folders the game writes in, whose leftovers the start sweeps.
bool download_is_written_folder(const std::string& name);
// The game's folder (or "tracks") that a top folder's name differs from only by letter
// case, or null: "Tracks" or "SERIES" from an archive unpacked elsewhere is no game
// folder, and the index, which ignores case, would take its files for the game's.
const char* download_case_twin(const std::string& name);

// Whether a name is an archive the index opens: it ends in ".saf", any letter case.
bool download_is_archive(const char* name);
// The download an archive's entries come in, by the archive's name: the track folder
// it lies in, else the archive itself (one unpacked or dropped in anywhere else is a
// download of its own).
std::string download_of_entries(const char* archive_name);

// When the download at name in the open folder dir came: its birth time where the
// file system keeps one, else the last change of its inode, which unpacking sets and
// no archive carries; in nanoseconds, a larger number newer. A link is aged as the
// link, never by what it names. 0 when nothing stands there.
long long download_age_at(int dir, const char* name);
// The same for a path.
long long download_age(const std::string& path);

// Which file a path reaches, through any links: every name of one file, hard links
// too, gives the same key. The empty key when nothing there can be looked at.
struct download_file_key {
    unsigned long long device = 0, inode = 0;
    auto operator<=>(const download_file_key&) const = default;
};
download_file_key download_file_of(const std::string& path);
