/*
 * Sorts a data name into the download it came in by its first slashes: no slash makes a loose top
 * file, a first part other than "tracks" charges it to that folder, and below "tracks" the next
 * part decides between a track and a loose tracks file. The other helpers answer from fixed name
 * lists, a suffix compared without case, or one statx or stat of the entry.
 */
#include "foundation/door/download.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr const char* kGameFolders[] = {"demos", "setups", "keycam", "series", "outgoing"};
constexpr const char* kWrittenFolders[] = {"demos", "setups", "keycam", "series"};

template <size_t n>
bool one_of(const char* const (&names)[n], const std::string& name)
{
    return std::any_of(std::begin(names), std::end(names), [&name](const char* own) { return name == own; });
}

}  // namespace

download_name download_of(const char* name)
{
    // The loose files of the top, and of "tracks", are charged together: the key is
    // the folder they lie in.
    download_name d{download_kind::top_file, 0, 0, 0, name};
    const char* slash = strchr(name, '/');
    if (!slash)
        return d;
    // The first part must be exactly six characters before the caseless compare, so "tracksx/a" is
    // a top folder while "Tracks/a" counts as tracks.
    if (slash - name != 6 || strncasecmp(name, "tracks", 6) != 0) {
        d.kind = download_kind::top_folder;
        d.key = size_t(slash - name);
        return d;
    }
    const char* inner = strchr(slash + 1, '/');
    // Example: "tracks/x/terrain.hf" gives spelt [7,8) and key 8 ("tracks/x"); "tracks/x.saf" and
    // "tracks//a" have no non-empty track part and are keyed at 6 ("tracks").
    d.spelt_from = 7;
    d.spelt_to = inner ? size_t(inner - name) : strlen(name);
    if (inner && inner > slash + 1) {
        d.kind = download_kind::track;
        d.key = d.spelt_to;
    } else {
        d.kind = download_kind::tracks_file;
        d.key = 6;
    }
    return d;
}

std::string download_name::track() const
{
    if (kind != download_kind::track)
        return {};
    return "tracks/" + std::string(name + spelt_from, spelt_to - spelt_from);
}

bool download_names_heights(const char* name)
{
    const size_t n = strlen(name);
    auto ends = [&](const char* tail) {
        const size_t t = strlen(tail);
        return n >= t && strcasecmp(name + n - t, tail) == 0;
    };
    for (const char* heights : kTrackHeightsFiles)
        if (n > strlen(heights) && name[n - strlen(heights) - 1] == '/' && ends(heights))
            return true;
    return false;
}

std::string download_track_of_heights(const char* name)
{
    const download_name d = download_of(name);
    // Any slash after the track's key, as in "tracks/x/sub/terrain.hf", means the heights are not
    // directly in the track folder.
    if (d.kind != download_kind::track || !download_names_heights(name) || strchr(name + d.key + 1, '/'))
        return {};
    return d.track();
}

bool download_is_archive(const char* name)
{
    const size_t n = strlen(name);
    return n > 4 && strcasecmp(name + n - 4, ".saf") == 0;
}

std::string download_of_entries(const char* archive_name)
{
    const download_name d = download_of(archive_name);
    // "tracks/x/a.saf" gives "tracks/x"; any other archive is its own download.
    return d.kind == download_kind::track ? std::string(archive_name, d.key) : std::string(archive_name);
}

bool download_is_tracks_folder(const std::string& name)
{
    return name == "tracks";
}

bool download_is_game_folder(const std::string& name)
{
    return one_of(kGameFolders, name);
}

std::span<const char* const> download_game_folders()
{
    return kGameFolders;
}

bool download_is_written_folder(const std::string& name)
{
    return one_of(kWrittenFolders, name);
}

const char* download_case_twin(const std::string& name)
{
    // An exact spelling is the game's own folder, not a twin, so it gives null.
    if (strcasecmp(name.c_str(), "tracks") == 0 && name != "tracks")
        return "tracks";
    for (const char* own : kGameFolders)
        if (strcasecmp(name.c_str(), own) == 0 && name != own)
            return own;
    return nullptr;
}

long long download_age_at(int dir, const char* name)
{
    struct statx sx;
    if (statx(dir, name, AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME, &sx) != 0)
        return 0;
    // Birth time is taken only when statx reports it in the mask.
    const statx_timestamp& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

long long download_age(const std::string& path)
{
    return download_age_at(AT_FDCWD, path.c_str());
}

download_file_key download_file_of(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

