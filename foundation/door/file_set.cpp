// A file set's making: how it lands, its writers' files and what it takes along. The
// staging folder is file_set_stage.cpp, the bounds file_set_fits.cpp, the commit
// file_set_commit.cpp. The set holds the folders its files lie in (the first few dozen
// of them, fewer under a low limit of open files) and the new files themselves (as many
// as the limit allows), so that a failed save removes them even from a folder swapped
// away meanwhile, and the commit writes them out without opening them again. No sweep
// takes them meanwhile: a sweep runs only in a copy that holds the running lock alone,
// and the staging folder and every temporary are held locked.
#include "foundation/door/file_set.h"

#include "foundation/door/data_name.h"
#include "foundation/door/data_place.h"
#include "foundation/door/data_write.h"
#include "foundation/door/download.h"
#include "foundation/door/file_set_state.h"
#include "foundation/door/fresh_file.h"
#include "foundation/door/read_record.h"
#include "foundation/door/running_lock.h"
#include "foundation/door/search_folders.h"
#include "foundation/door/temp_mark.h"
#include "foundation/door/track_held.h"
#include "foundation/front_door.h"
#include "foundation/index/index_entry.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

file_set_faults faults;

// New files a set may hold open for their writing out: half of what the process may
// open, its limit first raised as far as it may go.
size_t open_files_allowed()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    const size_t most = size_t(kListingBounds.download_names) + 64;
    return limit.rlim_cur == RLIM_INFINITY ? most : std::min(most, size_t(limit.rlim_cur) / 2);
}

void fail(file_set* set)
{
    set->failed = true;
}

// name's one spelling ("@tracks/t/x"), and the part of it below the set's track.
bool spell(const file_set* set, const std::string& name, std::string& normal, std::string& below)
{
    if (!data_name_accept(name.c_str(), "Write", &normal))
        return false;
    below.clear();
    if (!set->root.empty() && normal.compare(0, set->root.size(), set->root) == 0)
        below = normal.substr(set->root.size());
    return true;
}

// The track's own heights land after every other file: a track's folder holds its
// track once they stand there.
bool lands_last(const std::string& normal)
{
    const download_name d = download_of(normal.c_str() + 1);
    return d.kind == download_kind::track && data_track_heights_name(normal.substr(1 + d.key + 1));
}

pending_file pending_for(const std::string& normal, const std::string& below)
{
    pending_file p;
    p.name = normal;
    p.below = below;
    p.folder = set_folder_of(below.empty() ? normal : below);
    p.leaf = normal.substr(normal.rfind('/') + 1);
    p.last = lands_last(normal);
    return p;
}

// The new file at fd is the set's: open for its writing out while the set may hold
// files, else closed.
void hold_file(file_set* set, pending_file& p, int fd)
{
    if (set->files_held < set->files_hold_most) {
        p.fd = fd;
        ++set->files_held;
    } else {
        close(fd);
    }
}

}  // namespace

size_t set_folders_allowed(size_t most)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return most;
    return std::clamp<size_t>(size_t(limit.rlim_cur) / 32, 1, most);
}

const file_set_faults& file_set_faults_now()
{
    return faults;
}

void file_set_test_faults(const file_set_faults& set_faults)
{
    faults = set_faults;
}

bool file_set_faulty(const file_set* set, int stage)
{
    return faults.fail_file != 0 && set->files == faults.fail_file && faults.fail_stage == stage;
}

std::string set_folder_of(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

file_set* file_set_begin(const std::string& track)
{
    auto* set = new file_set;
    set->hold_most = set_folders_allowed(32);
    set->files_hold_most = open_files_allowed();
    if (track.empty())
        return set;
    set->track = track;
    set->root = "@" + track + "/";
    const char* base = user_data_folder();
    set->root_shown = (base ? std::string(base) : std::string()) + track;
    // A track the user folder holds, or may hold, is saved file by file over what it holds.
    if (data_user_holds_track(track) == track_held::no) {
        const at_name there = data_place_what_stands(("@" + track).c_str());
        if (there == at_name::nothing)
            set->landing = set_landing::staged;
        else if (there == at_name::folder)
            set->landing = set_landing::recorded;
    }
    if (set->landing != set_landing::staged)
        set->track_looked = data_user_track_names(track, set->player_names, size_t(kListingBounds.download_names),
                                                  &set->player_marked);
    return set;
}

const std::vector<std::string>& file_set_track_names(const file_set* set)
{
    return set->player_names;
}

int file_set_open(file_set* set, const std::string& name, fresh_file* w)
{
    set->files += 1;
    w->set_name = name;
    std::string normal, below;
    if (file_set_faulty(set, 0) || !spell(set, name, normal, below)) {
        fail(set);
        return 0;
    }
    if (below.empty()) {
        if (!fresh_file_open(normal.c_str(), w)) {
            fail(set);
            return 0;
        }
        set->made.insert(set->made.end(), w->place.made.begin(), w->place.made.end());
        return 1;
    }
    // Below the track: made in the staging folder, under the folder it lands in.
    bool owned = false;
    const int folder = stage_folder(set, set_folder_of(below), owned);
    data_place place;
    place.folder = folder < 0 ? -1 : owned ? folder : fcntl(folder, F_DUPFD_CLOEXEC, 0);
    place.leaf = normal.substr(normal.rfind('/') + 1);
    place.target = set->root_shown + "/" + below;
    place.own = true;
    if (place.folder < 0 || !fresh_file_open_in(std::move(place), w)) {
        fail(set);
        return 0;
    }
    return 1;
}

int file_set_add(file_set* set, fresh_file* w, bool wrote)
{
    std::string normal, below;
    if (!fresh_file_seal(w, wrote && !file_set_faulty(set, 1), to_disk::no)) {
        fail(set);
        return 0;
    }
    if (!spell(set, w->set_name, normal, below)) {
        fresh_file_drop(w);
        fail(set);
        return 0;
    }
    pending_file p = pending_for(normal, below);
    p.made_as = w->temp_leaf;
    p.shown = w->place.target;
    struct stat folder, temp;
    if (fstat(w->place.folder, &folder) != 0 || fstat(w->hold, &temp) != 0) {
        fresh_file_drop(w);
        fail(set);
        return 0;
    }
    p.dev = folder.st_dev;
    p.ino = folder.st_ino;
    p.file = uint64_t(temp.st_ino);
    set->bytes += temp.st_size;
    // The lock's descriptor is the new file's: the set keeps it for the writing out.
    const int file = fcntl(w->hold, F_DUPFD_CLOEXEC, 0);
    if (file >= 0)
        hold_file(set, p, file);
    if (!below.empty()) {
        fresh_file_let_go(w);
    } else {
        if (const auto found = set->held_at.find({p.dev, p.ino}); found != set->held_at.end())
            p.held = found->second;
        if (p.held < 0 && set->held.size() < set->hold_most) {
            fresh_file handed = fresh_file_hand_over(w);
            p.held = int(set->held.size());
            set->held_at[{p.dev, p.ino}] = p.held;
            set->held.push_back(handed.place.folder);
            handed.place.folder = -1;
            fresh_file_let_go(&handed);
        } else {
            fresh_file_let_go(w);
        }
    }
    set->pending.push_back(std::move(p));
    return 1;
}

int file_set_take(file_set* set, const std::string& name, const std::function<bool(int fd)>& copy)
{
    set->files += 1;
    std::string normal, below;
    if (file_set_faulty(set, 0) || !spell(set, name, normal, below) || below.empty() || !running_lock_for_writing()) {
        fail(set);
        return 0;
    }
    pending_file p = pending_for(normal, below);
    p.taken = true;
    p.shown = set->root_shown + "/" + below;
    bool owned = false;
    const int folder = stage_folder(set, p.folder, owned);
    int fd = folder < 0 ? -1 : openat(folder, p.leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    p.made_as = p.leaf;
    // A name the set made already goes through a temporary of its own.
    if (fd < 0 && errno == EEXIST)
        fd = temp_mark_make_file(folder, p.leaf, p.made_as);
    struct stat st, in;
    const bool ok = fd >= 0 && copy(fd) && !file_set_faulty(set, 1) && fstat(fd, &st) == 0 && fstat(folder, &in) == 0;
    if (!ok) {
        if (fd >= 0) {
            close(fd);
            unlinkat(folder, p.made_as.c_str(), 0);
        } else {
            const std::string line = "Can't make '" + p.shown + "': " + strerror(errno);
            console_print(line.c_str());
        }
        if (owned)
            close(folder);
        fail(set);
        return 0;
    }
    p.dev = in.st_dev;
    p.ino = in.st_ino;
    p.file = uint64_t(st.st_ino);
    set->bytes += st.st_size;
    hold_file(set, p, fd);
    if (owned)
        close(folder);
    set->pending.push_back(std::move(p));
    return 1;
}

bool file_set_keeps(file_set* set, const std::string& name)
{
    const at_name why = data_write_keeps(name);
    if (!data_kept(why))
        return false;
    set->kept.emplace_back(name.substr(name.rfind('/') + 1), why);
    const std::string line = "'" + set->kept.back().first + "' is left as it was: " + data_kept_why(why);
    console_print(line.c_str());
    return true;
}

std::vector<std::pair<std::string, at_name>> file_set_kept(const file_set* set)
{
    return set->kept;
}

int64_t file_set_bytes(const file_set* set)
{
    return set->bytes;
}

std::vector<std::string> file_set_names(const file_set* set)
{
    std::vector<std::string> names;
    for (const pending_file& p : set->pending)
        names.push_back(p.name);
    return names;
}

void file_set_fail(file_set* set)
{
    fail(set);
}

void file_set_abandon(file_set* set)
{
    file_set_end(set, true);
}

void file_set_end(file_set* set, bool remove)
{
    if (remove) {
        set_walks walks(set);
        for (const pending_file& p : set->pending)
            if (p.below.empty())
                if (const int folder = walks.made_in(p); folder >= 0)
                    unlinkat(folder, p.made_as.c_str(), 0);
        data_place_remove_made(set->made);
    }
    for (pending_file& p : set->pending)
        if (p.fd >= 0) {
            close(p.fd);
            p.fd = -1;
        }
    if (set->stage >= 0 && !set->keep_stage)
        stage_remove(set);
    stage_let_go(set);
    for (int fd : set->held)
        close(fd);
    delete set;
}
