#include "foundation/door/track_held.h"

#include "foundation/door/download.h"
#include "foundation/door/folder_read.h"
#include "foundation/door/open_beneath.h"
#include "foundation/door/search_folders.h"
#include "foundation/door/temp_mark.h"

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names read in one folder before the look gives up: as many as the listing reads in
// one folder.
constexpr size_t kFolderNamesMax = 100000;
// Tracks asked for at once past which the names of "tracks" are read instead.
constexpr size_t kAskedOneByOne = 64;

bool absent(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// The user folder's "tracks" folder, reached through no link; -1 with errno set.
int open_user_tracks()
{
    const char* base = user_data_folder();
    if (!base) {
        errno = ENOENT;
        return -1;
    }
    const int top = open(base, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (top < 0)
        return -1;
    const int tracks = download_open_folder(top, "tracks");
    const int error = errno;
    close(top);
    errno = error;
    return tracks;
}

// The track folder x in the open "tracks" folder, as its download is opened.
track_held held_in(int tracks, const char* x)
{
    const int dir = download_open_folder(tracks, x);
    if (dir < 0)
        return absent(errno) ? track_held::no : track_held::unknown;
    const track_held held = data_heights_stand(dir);
    close(dir);
    return held;
}

// "x" of "tracks/x", or null when track is no such name.
const char* folder_of(const std::string& track)
{
    if (track.size() <= 7 || track.compare(0, 7, "tracks/") != 0 || track.find('/', 7) != std::string::npos)
        return nullptr;
    return track.c_str() + 7;
}

}  // namespace

track_held data_heights_stand(int dir)
{
    track_held held = track_held::no;
    struct stat st;
    for (const char* heights : kTrackHeightsFiles) {
        if (fstatat(dir, heights, &st, AT_SYMLINK_NOFOLLOW) == 0)
            return track_held::yes;
        if (!absent(errno))
            held = track_held::unknown;
    }
    if (held != track_held::no)
        return held;
    // The names spelt in other letter cases, as the list takes them.
    size_t seen = 0;
    const int error = folder_read(dir, [&](const dirent& entry) {
        if (++seen > kFolderNamesMax) {
            held = track_held::unknown;
            return false;
        }
        for (const char* heights : kTrackHeightsFiles)
            if (strcasecmp(entry.d_name, heights) == 0)
                held = track_held::yes;
        return held == track_held::no;
    });
    return error != 0 ? track_held::unknown : held;
}

bool data_track_heights_name(const std::string& below)
{
    for (const char* heights : kTrackHeightsFiles)
        if (strcasecmp(below.c_str(), heights) == 0)
            return true;
    return strcasecmp(below.c_str(), kTrackHeightsPicture) == 0;
}

std::vector<track_held> data_user_holds_tracks(const std::vector<std::string>& tracks)
{
    std::vector<track_held> held(tracks.size(), track_held::no);
    if (tracks.empty())
        return held;
    const int folder = open_user_tracks();
    const track_held all = folder < 0 && !absent(errno) ? track_held::unknown : track_held::no;
    // Asked for many tracks (the start asks for every one an archive brings), the names
    // of "tracks" are read once, and a track with no name there holds nothing.
    std::unordered_set<std::string> there;
    bool listed = folder >= 0 && tracks.size() > kAskedOneByOne;
    if (listed)
        listed = folder_read(folder, [&](const dirent& entry) {
                     there.insert(entry.d_name);
                     return there.size() <= kFolderNamesMax;
                 }) == 0 &&
                 there.size() <= kFolderNamesMax;
    for (size_t k = 0; k < tracks.size(); ++k) {
        const char* x = folder_of(tracks[k]);
        held[k] = !x ? track_held::no : folder < 0 ? all : listed && !there.count(x) ? track_held::no : held_in(folder, x);
    }
    if (folder >= 0)
        close(folder);
    return held;
}

track_held data_user_holds_track(const std::string& track)
{
    return data_user_holds_tracks({track}).front();
}

track_names data_user_track_names(const std::string& track, std::vector<std::string>& names, size_t max,
                                  size_t* marked)
{
    names.clear();
    size_t marks = 0;
    if (marked)
        *marked = 0;
    const char* x = folder_of(track);
    const int tracks = x ? open_user_tracks() : -1;
    if (tracks < 0)
        return !x || absent(errno) ? track_names::nothing : track_names::unknown;
    const int dir = download_open_folder(tracks, x);
    const int error = errno;
    close(tracks);
    if (dir < 0)
        return absent(error) ? track_names::nothing : track_names::unknown;
    // Each folder below, reached from the track's folder through no link.
    std::vector<std::string> folders{""};
    track_names answer = track_names::read;
    size_t seen = 0;
    while (!folders.empty() && answer == track_names::read) {
        const std::string path = std::move(folders.back());
        folders.pop_back();
        const int fd = path.empty() ? dup(dir) : download_open_folder(dir, path);
        const std::string prefix = path.empty() ? path : path + "/";
        if (fd < 0) {
            answer = track_names::unknown;
            break;
        }
        const int failed = folder_read(fd, [&](const dirent& entry) {
            struct stat st;
            if (++seen > max) {
                answer = track_names::too_many;
                return false;
            }
            // The game's own temporaries are no names of the player's.
            if (temp_mark_is(entry.d_name)) {
                ++marks;
                return true;
            }
            if (fstatat(fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                answer = track_names::unknown;
                return false;
            }
            if (S_ISDIR(st.st_mode))
                folders.push_back(prefix + entry.d_name);
            names.push_back(prefix + entry.d_name + (S_ISDIR(st.st_mode) ? "/" : ""));
            return true;
        });
        if (failed != 0 && answer == track_names::read)
            answer = track_names::unknown;
        close(fd);
    }
    close(dir);
    if (marked)
        *marked = marks;
    return answer;
}
