// Whether the user folder holds a track, answered here alone. A track the user folder
// holds is the player's whole: its folder alone brings it, and no download's copy of
// the track is read beneath it. The user folder holds track "tracks/<x>" when anything
// stands at its heights there ("tracks/<x>/terrain.hf" or "terrain.hf.gz", the file's
// name in any letter case the track list takes): a file, whether it opens or may not be
// read, a link, a pipe; looked at on the disk, so a folder the listing cut holds its
// track all the same. A folder there without heights holds the player's own files for
// the track (time trial records, learned lines, what an earlier version wrote) above
// the track's one download, file by file: it hides nothing. The listing's twin pass, the
// case lookup (track_stands.h), the editor's save (what its first save takes along),
// the file set the save lands in (file_set.h) and the sweep that settles a save cut
// short (set_record.h) ask here.
#pragma once
#include <string>
#include <vector>

enum class track_held {
    no,        // nothing stands at its heights: no folder, or one holding other files
    yes,
    unknown,   // the look failed (a folder that may not be searched or read, a link on
               // the way, a disk error): every asker counts it as held, and the save
               // of an edit takes nothing along into it
};

// track: "tracks/<x>", as download_of(name).track() spells it.
track_held data_user_holds_track(const std::string& track);
// The same for many tracks, with the user folder's "tracks" opened once: the start asks
// for every track a stranger's archive brings.
std::vector<track_held> data_user_holds_tracks(const std::vector<std::string>& tracks);

// The same look at the open folder of a track (heights directly in it): the set's record
// asks whether the save it belongs to landed.
track_held data_heights_stand(int folder);
// Whether below, a name below a track's folder, is the track's own heights or the picture
// they are read from ("terrain.hf", "terrain.hf.gz", "terrain.png", in any letter case):
// the files a save lands last.
bool data_track_heights_name(const std::string& below);

// The names below the user folder's folder of track, each relative to it ("desc",
// "models/", "models/a.jm"; a folder's with a "/" after it), as spelt, in no order;
// folders are walked, never a link. Names bearing the game's mark are no names of the
// player's, but the listing reads them all the same: *marked counts them.
// nothing when there is no such folder; unknown when a look failed; too_many when more
// than max names, marked ones included, stand there (the caller takes nothing it cannot
// see). The edit's save asks which names the player holds, so that no copy lands beside
// them, and how many the folder will hold once it lands.
enum class track_names { read, nothing, unknown, too_many };
track_names data_user_track_names(const std::string& track, std::vector<std::string>& names, size_t max,
                                  size_t* marked = nullptr);
