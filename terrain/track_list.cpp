// The track list. A track is a folder directly in "tracks" that holds "terrain.hf" or
// "terrain.hf.gz"; its optional "desc" file gives the title: the bytes up to the
// first NUL, LF, CR or the end (at most 255 of them), untrimmed.
#include "terrain/track_list.h"

#include "foundation/door/data_name.h"
#include "foundation/door/download.h"
#include "foundation/door/track_stands.h"
#include "foundation/index/file_index.h"
#include "foundation/index/index_downloads.h"
#include "foundation/vfs/capped_read.h"
#include "foundation/memory.h"
#include "foundation/text/text_util.h"
#include "foundation/vfs/vfs.h"
#include "foundation/front_door.h"
#include "gfx/texture_settings.h"
#include "platform/qorl_log.h"
#include "terrain/terrain_files.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

track_entry* track_list = nullptr;
int32_t track_count = 0;
char* track_folder = nullptr;
char* track_title = nullptr;
terrain_state track_terrain;
uint8_t track_hash[20];

namespace {

char* copy_text(const std::string& text)
{
    char* out = static_cast<char*>(xmalloc(text.size() + 1));
    memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// A title is one line of text for the menus; a longer first line is cut there, so
// a "desc" that inflates without end costs no more than this.
constexpr uint32_t kMaxTitle = 255;

std::string read_title(const std::string& folder)
{
    // The list comes from the index, and so does whether a title is there to read: a
    // pack of thousands of tracks without one costs no look at the disk for each. A
    // pipe or a device there is read as any name is, to be refused with its line.
    const std::string desc = folder + "/desc";
    bool there = false;
    for (const std::string& name : {desc, desc + ".gz"})
        there = there || file_index_find(name.c_str()) >= 0 || file_index_not_a_file(name.c_str());
    if (!there)
        return folder;
    const std::string name = "@" + desc;
    capped_bytes text = vfs_read_file_capped(name.c_str(), kMaxTitle);
    if (!text.data)
        return folder;
    const size_t length = strcspn(text.data, "\n\r");
    if (length == kMaxTitle && text.too_long)
        qorl_log("Title in %s cut to %u bytes\n", name.c_str(), unsigned(kMaxTitle));
    std::string title(text.data, length);
    mem_free(text.data);
    return title;
}

// The tracks listed at most. Every track ever published is some thousands; one
// download can name as many tracks as it has names (10,000, the listing's download
// bound), so the list holds several such downloads beside the largest installation.
// Full, the list costs the start some 0.3 s and 15 MB.
}  // namespace
namespace {

bool title_before(const track_entry& a, const track_entry& b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a.title);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b.title);
    for (;; ++p, ++q) {
        const int x = tolower(*p), y = tolower(*q);
        if (x != y)
            return x < y;
        if (x == 0)
            return false;
    }
}

struct found_track {
    std::string folder;
    std::string download;   // where it came from: an archive, or a folder in "tracks"
    bool own;               // the program's own, never left out
};


// Lines for the first few folders holding heights that are no track, then one for the
// rest: one pack unpacked a folder too deep can hold thousands.
constexpr int kNotTracksTold = 8;

// The tracks in index order, each once, each named as the door names the track its
// heights lie in: "tracks/<x>", however a pack spelt "tracks" or "terrain.hf".
std::vector<found_track> all_track_folders()
{
    std::vector<found_track> found;
    std::set<std::string> seen;
    int not_tracks = 0;
    char** names = file_index_list();
    for (; names && *names; ++names) {
        if (!download_names_heights(*names))
            continue;
        std::string folder = download_track_of_heights(*names);
        if (folder.empty()) {
            if (not_tracks++ < kNotTracksTold)
                qorl_log("Track list: %s is no track: a track is a folder directly in \"tracks\"\n",
                         data_name_shown(std::string(*names, strrchr(*names, '/') - *names).c_str()).c_str());
            continue;
        }
        // A folder holding both the plain and the ".gz" heights is one track.
        if (!seen.insert(folder).second)
            continue;
        const int entry = file_index_find(*names);
        const file_index_entry* e = file_index_get(entry);
        std::string download = e ? std::string(e->container_path, file_index_download_length(entry)) : folder;
        // The game's own track stays the game's beneath the player's copy of it.
        bool own = !e;
        for (int i = entry; i >= 0 && !own; i = file_index_next_of_name(i))
            own = file_index_program_own(i);
        found.push_back({std::move(folder), std::move(download), own});
    }
    if (not_tracks > kNotTracksTold)
        qorl_log("Track list: more folders holding heights are no track, %d in all\n", not_tracks);
    return found;
}

struct download_count {
    size_t tracks;
    long long age;
    std::string download;
};

// The track folders in index order, at most max_tracks of them. Past that
// the downloads naming the most tracks are left out first, whole, each with one line;
// of downloads naming as many, the newest first (then the last in name order), so that
// a fresh flood of one-track folders goes before the tracks the player has had. The
// program's own tracks are never left out.
std::vector<std::string> track_folders(size_t max_tracks)
{
    std::vector<found_track> found = all_track_folders();
    std::set<std::string> left_out;
    const size_t bound = max_tracks;
    if (found.size() > bound) {
        std::map<std::string, size_t> per_download;
        for (const found_track& t : found)
            if (!t.own)
                ++per_download[t.download];
        std::vector<download_count> order;
        for (const auto& [download, count] : per_download)
            order.push_back({count, download_age(download), download});
        std::sort(order.begin(), order.end(), [](const download_count& a, const download_count& b) {
            return std::tie(a.tracks, a.age, a.download) > std::tie(b.tracks, b.age, b.download);
        });
        size_t listed = found.size();
        for (const download_count& d : order) {
            if (listed <= bound)
                break;
            qorl_log("Track list full at %zu tracks: %s left out, %zu tracks\n", bound, d.download.c_str(), d.tracks);
            left_out.insert(d.download);
            listed -= d.tracks;
        }
    }
    std::vector<std::string> folders;
    for (found_track& t : found)
        if (!left_out.count(t.download))
            folders.push_back(std::move(t.folder));
    return folders;
}

}  // namespace

namespace {

// The list's entries in two orders, made on the first look after the list changed: as
// the door tells names apart, and wholly without case. A look is a binary search, so a
// series of thousands of events costs a few comparisons each, not a pass over the list.
struct lookup_table {
    const track_entry* list = nullptr;
    int32_t count = 0;
    const char* first = nullptr;   // a list put together by hand in the same place
    std::vector<int32_t> by_name, by_case;
} table;

int64_t names_compared = 0;

// The list's entries against a name, by one order of names, each comparison counted.
template <int (*compare)(const char*, const char*)>
struct by_names {
    bool operator()(int32_t a, const char* b) const
    {
        ++names_compared;
        return compare(track_list[a].folder, b) < 0;
    }
    bool operator()(const char* a, int32_t b) const
    {
        ++names_compared;
        return compare(a, track_list[b].folder) < 0;
    }
};
using as_the_door_names = by_names<file_index_compare_names>;
using without_case = by_names<strcasecmp>;

const lookup_table& the_table()
{
    const char* first = track_count > 0 ? track_list[0].folder : nullptr;
    if (table.list == track_list && table.count == track_count && table.first == first)
        return table;
    table.list = track_list;
    table.count = track_count;
    table.first = first;
    table.by_name.resize(size_t(track_count));
    for (int32_t i = 0; i < track_count; ++i)
        table.by_name[size_t(i)] = i;
    table.by_case = table.by_name;
    std::stable_sort(table.by_name.begin(), table.by_name.end(), [](int32_t a, int32_t b) {
        return file_index_compare_names(track_list[a].folder, track_list[b].folder) < 0;
    });
    std::stable_sort(table.by_case.begin(), table.by_case.end(), [](int32_t a, int32_t b) {
        return strcasecmp(track_list[a].folder, track_list[b].folder) < 0;
    });
    return table;
}

// Whether the index holds a name in the track spelt so: an archive may bring a track
// the list left out. The index is in the door's order, so the first name not before
// "<track>/" tells.
bool index_holds_track(const std::string& track)
{
    file_index_list();
    const std::string inside = track + "/";
    const file_index_entry* first = file_index_get(file_index_first_in(track.c_str()));
    return first && strlen(first->relative_name) > inside.size() &&
           file_index_compare_names(std::string(first->relative_name, inside.size()).c_str(), inside.c_str()) == 0;
}

}  // namespace

void free_track_list()
{
    table = lookup_table{};
    for (int32_t i = 0; i < track_count; ++i) {
        mem_free(track_list[i].folder);
        mem_free(track_list[i].title);
    }
    mem_free(track_list);
    track_list = nullptr;
    track_count = 0;
}

int scan_tracks(size_t max_tracks)
{
    free_track_list();
    const std::vector<std::string> folders = track_folders(max_tracks);
    if (folders.empty())
        return 0;
    track_list = static_cast<track_entry*>(xmalloc(folders.size() * sizeof(track_entry)));
    for (const std::string& folder : folders) {
        loading_spinner();
        track_list[track_count].folder = copy_text(folder);
        track_list[track_count].title = copy_text(read_title(folder));
        ++track_count;
    }
    std::stable_sort(track_list, track_list + track_count, title_before);
    if (verbose_level)
        for (int32_t i = 0; i < track_count; ++i)
            qorl_log("%s -> %s\n", track_list[i].folder, track_list[i].title);
    return 1;
}

const char* track_list_title(const char* folder)
{
    for (int32_t i = 0; i < track_count; ++i)
        if (strcmp(track_list[i].folder, folder) == 0)
            return track_list[i].title;
    return nullptr;
}

int32_t track_list_find_exact(const char* folder)
{
    if (!folder)
        return -1;
    const lookup_table& t = the_table();
    const auto [from, to] = std::equal_range(t.by_name.begin(), t.by_name.end(), folder, as_the_door_names{});
    // Two listed spellings the door reads as one: the one spelt exactly, else the first.
    for (auto i = from; i != to; ++i)
        if (strcmp(track_list[*i].folder, folder) == 0)
            return *i;
    return from != to ? *from : -1;
}

track_lookup track_list_lookup(const char* folder)
{
    if (!folder)
        return {-1, track_named::none, 0};
    if (const int32_t exact = track_list_find_exact(folder); exact >= 0)
        return {exact, track_named::exact, 0};
    const lookup_table& t = the_table();
    const auto [from, to] = std::equal_range(t.by_case.begin(), t.by_case.end(), folder, without_case{});
    const int32_t twins = int32_t(to - from);
    if (twins == 0)
        return {-1, track_named::none, 0};
    // Only a name with nothing of its own spelling anywhere may mean another: a track
    // the list cut, or the player's folder it may not read, is still that track.
    std::string normal;
    if (data_name_check(folder, &normal) == nullptr && (index_holds_track(normal) || data_track_stands(normal)))
        return {-1, track_named::stands, 0};
    if (file_index_cut())
        return {-1, track_named::cut, 0};
    if (twins > 1)
        return {-1, track_named::twins, twins};
    return {*from, track_named::by_case, 1};
}

int64_t track_list_names_compared()
{
    return names_compared;
}

int32_t track_list_find(const char* folder)
{
    const track_lookup found = track_list_lookup(folder);
    static std::set<std::string> told;
    if ((found.how == track_named::by_case || found.how == track_named::twins || found.how == track_named::cut) &&
        told.insert(folder).second) {
        char line[1200];
        if (found.how == track_named::cut)
            format_string(line, sizeof line,
                          "Track '%.500s' is not installed: the listing left names out, so no track of another "
                          "letter case is taken for it",
                          folder);
        else if (found.how == track_named::by_case)
            format_string(line, sizeof line, "Track '%.500s' is '%.500s': no track is spelt so, and that one only by its letter case",
                          folder, track_list[found.index].folder);
        else
            format_string(line, sizeof line, "Track '%.500s' not found: %d tracks differ from it only by letter case", folder,
                          found.twins);
        console_print(line);
    }
    return found.index;
}

int track_file_write(const char* name, int (*writer)(vfs_file* f, void* context), void* context, file_set* set)
{
    if (!track_folder) {
        char text[1024];
        format_string(text, sizeof text, "Can't open '%.950s'", name);
        console_print(text);
        return 0;
    }
    return terrain_write_file(track_folder, name, writer, context, set);
}
