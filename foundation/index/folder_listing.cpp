// The recursive listing of a search folder, walked by open folders from the top down.
// Names are taken in byte order so the index is the same on every file system (the
// reading: folder_names.h and, for "tracks", tracks_cut.h). Links are followed by the
// rules of listing_links.h, and each download spends bounds of its own
// (listing_downloads.h) so that it cannot hide the others.
// A folder already on the current path is skipped, so a link back up the tree cannot
// recurse for ever. Links that fan out could still list the same folders
// exponentially often, so the names and the depth are bounded too. One bad folder is
// skipped on its own so that it cannot hide the folders beside it, and one the walk
// may not look into is skipped with a line saying why. A name the data-name check
// refuses (a line break in it, say) is left out with its files, since such a name
// would end up in the settings or a menu.
//
// The start's build also sweeps: in the folders the game writes, reached without a
// link, what killed writes left is removed as the listing reads the folder, so the
// user folder is walked once and the sweep spends what the listing does; a save cut
// short in a track's folder is settled by its record before the folder is read. What
// the game left (door/temp_mark.h) is never listed; a name that only bears its mark is
// refused with its line, as any other.
#include "foundation/index/folder_listing.h"

#include "foundation/door/download.h"
#include "foundation/door/set_record.h"
#include "foundation/growable_array.h"
#include "foundation/index/folder_names.h"
#include "foundation/index/listing_budget.h"
#include "foundation/index/listing_downloads.h"
#include "foundation/index/listing_links.h"
#include "foundation/index/listing_refusals.h"
#include "foundation/index/listing_walk.h"
#include "foundation/index/tracks_cut.h"
#include "foundation/memory.h"
#include "platform/qorl_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// False when an entry could not be stored: the listing of this folder stops there.
bool add_loose_file(listing_walk& l, const std::string& path, off_t size)
{
    auto* owned = static_cast<char*>(mem_alloc(path.size() + 1));
    if (!owned)
        return false;
    memcpy(owned, path.c_str(), path.size() + 1);
    file_index_entry entry{owned, owned, owned + l.top_length, 0,
                           static_cast<int32_t>(std::min<off_t>(size, INT32_MAX)), l.priority};
    if (!array_push(l.entries, &entry)) {
        mem_free(owned);
        return false;
    }
    return true;
}

// The line's reason for a folder the walk could not open or read.
std::string could_not_look(int error)
{
    return std::string("could not look in it: ") + strerror(error);
}

void insert_sorted(std::vector<std::string>& names, const std::string& name)
{
    const auto at = std::lower_bound(names.begin(), names.end(), name);
    if (at == names.end() || *at != name)
        names.insert(at, name);
}

// A top cut at its bound keeps the game's own folders, "tracks" and the player's
// "demos", "series" and the rest, whatever order the file system read them in.
void keep_game_folders(int fd, std::vector<std::string>& names)
{
    auto keep = [fd, &names](const char* name) {
        struct stat st;
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            insert_sorted(names, name);
    };
    keep("tracks");
    for (const char* own : download_game_folders())
        keep(own);
}

void list_folder(listing_walk& l, const std::string& dir, int fd, int depth, bool sweep);

// Whether the folder dir, at depth, is the search folder's "tracks".
bool is_tracks(const listing_walk& l, const std::string& dir, int depth)
{
    return depth == 1 && !l.dl && download_is_tracks_folder(dir.substr(l.top_length));
}

// Lists a download folder (open in fd) whole or not at all, and keeps what it has left
// for the archives in it. A game folder is listed up to its bound instead, and says
// how many names past it were left out.
void list_download(listing_walk& l, const std::string& dir, int fd, int depth, const std::string& relative, bool own,
                   bool sweep)
{
    walk_download d = walk_download_at(l.budget.bounds, dir, fd, own);
    walk_download* outer = l.dl;
    l.dl = &d;
    const int first = l.entries->count;
    list_folder(l, dir, fd, depth, sweep);
    l.dl = outer;
    walk_download_end(l, d, relative, first);
}

// The names of the folder to list, in byte order; false when none is listed.
bool folder_names_to_list(listing_walk& l, const std::string& dir, int fd, int depth, bool sweep,
                          std::vector<std::string>& names)
{
    const bool top = depth == 0;
    const bool own = l.dl && l.dl->own;
    int error = 0;
    if (is_tracks(l, dir, depth)) {
        bool loose_passed = false;
        error = walk_tracks_names(l, fd, dir, names, sweep, loose_passed);
        if (error != 0) {
            walk_skip(l, dir, could_not_look(error).c_str());
            return false;
        }
        listing_counts.cut = listing_counts.cut || loose_passed;
        if (loose_passed)
            qorl_log("Listing skipped the loose files in %s: too many entries in one download\n", walk_shown(dir));
        return true;
    }
    bool cut = false;
    switch (walk_sorted_names(l, fd, names, l.budget.bounds.folder_names, sweep, &error)) {
    case names_read::whole:
        return true;
    case names_read::unreadable:
        walk_skip(l, dir, could_not_look(error).c_str());
        return false;
    case names_read::too_many:
        // The top and a game folder are cut there; any other folder is skipped.
        if (!top && !own) {
            walk_skip(l, dir, "too many entries");
            return false;
        }
        cut = true;
        listing_counts.cut = true;
        if (own)
            ++l.dl->cut;
        else
            qorl_log("Listing shortened %s: names past %zu left out\n", walk_shown(dir), names.size());
        break;
    case names_read::download_passed:
        // A game folder keeps what it read; it reads no further folder.
        l.dl->passed = true;
        if (!own)
            return false;
        ++l.dl->cut;
        break;
    case names_read::total_passed:
        listing_stop(l.budget, walk_shown(dir), "too many entries in all");
        if (!top)
            return false;
        cut = true;
        break;
    }
    if (top && cut)
        keep_game_folders(fd, names);
    return true;
}

// Lists the folder or download at name, an entry of dir (open in fd) that is a folder.
void list_child(listing_walk& l, const std::string& dir, int fd, int depth, bool sweep, const std::string& name,
                bool link)
{
    const std::string path = dir + "/" + name;
    const int child = walk_open_child(l, dir, fd, name, link);
    if (child < 0) {
        // A folder gone since it was read is nothing to tell.
        if (errno != ENOENT)
            walk_skip(l, path, could_not_look(errno).c_str());
        return;
    }
    // The folders a sweep enters are real ones: a folder found as a link is listed but
    // never swept.
    const bool real = sweep && !link;
    if (depth == 0) {
        if (download_is_tracks_folder(name))
            list_folder(l, path, child, 1, real);
        else
            list_download(l, path, child, 1, name, l.budget.trusted || download_is_game_folder(name),
                          real && download_is_written_folder(name));
    } else if (is_tracks(l, dir, depth)) {
        // A save cut short is settled before its folder is read, whatever else it holds:
        // the record bounds its own work, and the folder is listed as the save left it.
        if (real)
            set_record_settle(child, path);
        list_download(l, path, child, depth + 1, path.substr(l.top_length), false, real);
    } else {
        list_folder(l, path, child, depth + 1, real);
    }
    close(child);
}

// dir has no trailing "/" ("" stands for the root) and is open in fd; depth counts
// the folders above it. sweep: the folder is one the game writes, reached from the
// user folder without a link.
void list_folder(listing_walk& l, const std::string& dir, int fd, int depth, bool sweep)
{
    const bool top = depth == 0;
    if (walk_ended(l))
        return;
    if (depth > l.budget.bounds.depth) {
        walk_skip(l, dir, "folders nested too deep");
        return;
    }
    if (l.budget.spin)
        l.budget.spin();
    struct stat st;
    if (fstat(fd, &st) != 0)
        return;
    folder_id id{st.st_dev, st.st_ino};
    if (std::find(l.open_folders.begin(), l.open_folders.end(), id) != l.open_folders.end())
        return;
    std::vector<std::string> names;
    if (!folder_names_to_list(l, dir, fd, depth, sweep, names))
        return;
    l.open_folders.push_back(id);
    for (const std::string& name : names) {
        const name_kept kept = walk_keep_name(l);
        if (kept == name_kept::ended)
            break;
        if (kept == name_kept::cut || walk_name_refused(l, dir, name))
            continue;
        // A folder named like a game folder but for letter case is none of them.
        const char* twin = top && !l.budget.trusted ? download_case_twin(name) : nullptr;
        if (twin) {
            walk_tell_refused(l, dir, name,
                              (std::string("its name differs only by letter case from the game's folder \"") + twin +
                               "\"").c_str());
            continue;
        }
        bool link = false;
        int error = 0;
        if (!walk_entry_stat(l, dir, fd, name, st, link, &error)) {
            // A folder whose names can be read but not looked at is left there.
            if (error != 0) {
                walk_skip(l, dir, could_not_look(error).c_str());
                break;
            }
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            list_child(l, dir, fd, depth, sweep, name, link);
        } else if (S_ISREG(st.st_mode)) {
            if (!add_loose_file(l, dir + "/" + name, st.st_size))
                break;
        } else {
            // Pipes and devices are not data: opening one could block the index build.
            // A reader that asks the index first still hears the read step's line.
            l.budget.not_files.push_back((dir + "/" + name).substr(l.top_length));
        }
    }
    l.open_folders.pop_back();
}

}  // namespace

void list_folder_into(growable_array* entries, const char* folder, int priority, listing_budget& budget)
{
    std::string top = folder;
    while (!top.empty() && top.back() == '/')
        top.pop_back();
    listing_walk l{entries, strlen(folder), priority, {}, budget};
    // The search folder itself may be reached through links: the player chose it. One
    // not made yet holds nothing.
    const int fd = open(top.empty() ? "/" : top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            walk_skip(l, top, could_not_look(errno).c_str());
        return;
    }
    list_folder(l, top, fd, 0, budget.sweep);
    close(fd);
}
