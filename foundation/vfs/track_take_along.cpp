#include "foundation/vfs/track_take_along.h"

#include "foundation/door/data_name.h"
#include "foundation/door/data_place.h"
#include "foundation/door/download.h"
#include "foundation/door/fresh_file.h"
#include "foundation/door/search_folders.h"
#include "foundation/front_door.h"
#include "foundation/handle/vfs_file.h"
#include "foundation/index/file_index.h"
#include "foundation/index/index_downloads.h"
#include "foundation/text/text_util.h"
#include "foundation/vfs/vfs.h"
#include "platform/qorl_log.h"

#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The tracks this run has taken along, and whether one is being taken now (its own
// writes pass).
std::set<std::string> taken;
bool taking = false;

// Whether the user folder holds the track's heights: then it brings the track already
// (another copy of the game, or an earlier write of this run, took it along).
bool held(const std::string& track)
{
    for (const char* heights : {"/terrain.hf", "/terrain.hf.gz"})
        if (data_place_what_stands(("@" + track + heights).c_str()) != name_holds::nothing)
            return true;
    return false;
}

// The archive entry's bytes, as they stand in the archive (a ".gz" entry stays packed),
// into a fresh file placed at name only where nothing stands: a file written there
// since the start is the player's and stays. 1 placed, 0 something stands there, -1 a
// failure.
int copy_entry(int entry, const std::string& name)
{
    const file_index_entry* e = file_index_get(entry);
    vfs_file* in = vfs_open_entry(entry);
    fresh_file w;
    if (!e || !in || !fresh_file_open(name.c_str(), &w)) {
        if (in)
            vfs_close(in);
        return -1;
    }
    char block[65536];
    int64_t left = e->size;
    bool ok = true;
    for (int n; ok && left > 0; left -= n) {
        n = vfs_read(in, block, int(left < int64_t(sizeof block) ? left : int64_t(sizeof block)));
        ok = n > 0 && vfs_write(w.f, block, size_t(n)) == size_t(n);
    }
    vfs_close(in);
    if (!fresh_file_seal(&w, ok && left == 0))
        return -1;
    const int placed = fresh_file_place_new(&w, w.place.leaf);
    // The player's file keeps the name: the temporary goes, and its folder and lock.
    if (placed == 0)
        fresh_file_drop(&w);
    return placed;
}

// Removes the files placed so far, each within its folder as the walk finds it.
void take_back(const std::vector<std::string>& placed)
{
    for (const std::string& name : placed) {
        data_place place;
        if (data_place_open(name.c_str(), place, true))
            unlinkat(place.folder, place.leaf.c_str(), 0);
        data_place_close(place);
    }
}

bool take(const std::string& track, const std::vector<int>& entries)
{
    const std::string from = file_index_get(entries.front())->container_path;
    std::vector<std::string> placed;
    for (int entry : entries) {
        const char* name = file_index_get(entry)->relative_name;
        const std::string target = "@" + track + (name + download_of(name).key);
        const int copied = copy_entry(entry, target);
        if (copied < 0) {
            take_back(placed);
            char line[1400];
            format_string(line, sizeof line, "Track %s not written: its file %s from %s could not be copied into the user folder",
                          track.c_str(), data_name_shown(name).c_str(), data_name_shown(from.c_str()).c_str());
            console_print(line);
            return false;
        }
        if (copied == 1)
            placed.push_back(target);
    }
    qorl_log("Track %s: the %zu files %s brings of it written into the user folder, which holds it from now on\n",
             track.c_str(), entries.size(), data_name_shown(from.c_str()).c_str());
    return true;
}

}  // namespace

bool track_take_along(const char* name)
{
    if (taking || !name)
        return true;
    // A plain path outside the user folder, and a refused name, are no track's.
    const char* in_user = name[0] == '/' ? data_user_relative(name) : name;
    std::string relative;
    if (!in_user || data_name_relative(in_user, &relative))
        return true;
    const std::string track = download_of(relative.c_str()).track();
    if (track.empty() || taken.count(track))
        return true;
    const std::vector<int> entries = file_index_archive_track(track);
    if (entries.empty() || held(track))
        return true;
    taking = true;
    const bool whole = take(track, entries);
    taking = false;
    if (whole)
        taken.insert(track);
    return whole;
}
