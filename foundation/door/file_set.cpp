// A file set's making: how it lands, its writers' temporaries and what it takes along.
// The commit is file_set_commit.cpp. The set holds each folder its temporaries lie in
// open (one descriptor a folder, the first few dozen of them, fewer under a low limit
// of open files), so that a failed save removes them even from a folder swapped away
// meanwhile; past those, its temporaries are reached by a walk. No sweep takes the
// sealed temporaries meanwhile: a sweep runs only in a copy that holds the running lock
// alone, and this copy's own save sweeps before its set begins.
#include "foundation/door/file_set.h"

#include "foundation/door/data_name.h"
#include "foundation/door/data_place.h"
#include "foundation/door/data_write.h"
#include "foundation/door/file_set_state.h"
#include "foundation/door/fresh_file.h"
#include "foundation/door/read_record.h"
#include "foundation/door/running_lock.h"
#include "foundation/door/search_folders.h"
#include "foundation/door/temp_mark.h"
#include "foundation/door/track_held.h"
#include "foundation/front_door.h"
#include "foundation/handle/vfs_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

file_set_faults faults;

constexpr int kNameTries = 64;

// Open folders a set may hold, and a commit's walks may keep, within the process's
// limit of open files: at most 32 and 64 of them, a sixteenth of the limit between them.
size_t open_folders_allowed(size_t most)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return most;
    return std::clamp<size_t>(size_t(limit.rlim_cur) / 32, 1, most);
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

// The marked folder a staged set is made in, beside the track's folder, made at the
// set's first file and held open and locked until the set ends.
bool make_stage(file_set* set)
{
    data_place parent;
    if (!data_place_open(("@" + set->track).c_str(), parent, false, true))
        return false;
    set->made.insert(set->made.end(), parent.made.begin(), parent.made.end());
    int stage = -1;
    if (running_lock_for_writing())
        for (int k = 0; k < kNameTries && stage < 0; ++k) {
            const std::string leaf = temp_mark_leaf(parent.leaf);
            if (mkdirat(parent.folder, leaf.c_str(), 0777) != 0) {
                if (errno == EEXIST)
                    continue;
                const std::string line = "Write to " + data_name_shown(set->root_shown.c_str()) +
                                         " refused: can't make its folder: " + strerror(errno);
                console_print(line.c_str());
                break;
            }
            stage = openat(parent.folder, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (stage < 0) {
                unlinkat(parent.folder, leaf.c_str(), AT_REMOVEDIR);
                break;
            }
            temp_mark_hold(stage);
            set->stage_leaf = leaf;
        }
    data_place_close(parent);
    set->stage = stage;
    return stage >= 0;
}

// The marked folder of a staged set goes with what it holds, reached from the track's
// parent folder as it stands now and only while it is the folder the set made.
void remove_stage(file_set* set)
{
    data_place parent;
    struct stat held, there;
    if (data_place_open(("@" + set->track).c_str(), parent, true, true, false) && fstat(set->stage, &held) == 0 &&
        fstatat(parent.folder, set->stage_leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == there.st_dev && held.st_ino == there.st_ino)
        temp_mark_remove_folder(parent.folder, set->stage_leaf.c_str());
    data_place_close(parent);
}

}  // namespace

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

file_set* file_set_begin(const std::string& track)
{
    auto* set = new file_set;
    set->hold_most = open_folders_allowed(32);
    if (track.empty())
        return set;
    set->track = track;
    set->root = "@" + track + "/";
    const char* base = user_data_folder();
    set->root_shown = (base ? std::string(base) : std::string()) + track;
    // A track the user folder holds, or may hold, is saved file by file over what it holds.
    if (data_user_holds_track(track) != track_held::no)
        return set;
    const at_name there = data_place_what_stands(("@" + track).c_str());
    if (there == at_name::nothing)
        set->landing = set_landing::staged;
    else if (there == at_name::folder)
        set->landing = set_landing::recorded;
    return set;
}

int file_set_open(file_set* set, const std::string& name, fresh_file* w)
{
    set->files += 1;
    std::string normal, below;
    if (file_set_faulty(set, 0) || !spell(set, name, normal, below))
        return 0;
    if (set->landing == set_landing::staged && !below.empty()) {
        data_place place;
        if ((set->stage < 0 && !make_stage(set)) ||
            !data_place_open_below(set->stage, set->root_shown, below, place))
            return 0;
        return fresh_file_open_in(std::move(place), w);
    }
    if (!fresh_file_open(normal.c_str(), w))
        return 0;
    set->made.insert(set->made.end(), w->place.made.begin(), w->place.made.end());
    return 1;
}

int file_set_add(file_set* set, const std::string& name, fresh_file* w, bool wrote, bool last)
{
    std::string normal, below;
    if (!fresh_file_seal(w, wrote && !file_set_faulty(set, 1), to_disk::written_out))
        return 0;
    if (!spell(set, name, normal, below)) {
        fresh_file_drop(w);
        return 0;
    }
    pending_file p;
    p.name = normal;
    p.folder = normal.substr(0, normal.rfind('/') + 1);
    p.below = below;
    p.leaf = w->place.leaf;
    p.temp_leaf = w->temp_leaf;
    p.shown = w->place.target;
    p.last = last;
    struct stat folder, temp;
    if (fstat(w->place.folder, &folder) != 0 ||
        fstatat(w->place.folder, w->temp_leaf.c_str(), &temp, AT_SYMLINK_NOFOLLOW) != 0) {
        fresh_file_drop(w);
        return 0;
    }
    p.dev = folder.st_dev;
    p.ino = folder.st_ino;
    p.file = uint64_t(temp.st_ino);
    set->bytes += temp.st_size;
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
    set->pending.push_back(std::move(p));
    return 1;
}

int file_set_take(file_set* set, const std::string& name, vfs_file* from, int64_t size, bool last)
{
    fresh_file w;
    if (!from || !file_set_open(set, name, &w))
        return 0;
    char block[65536];
    int64_t left = size;
    bool ok = true;
    for (int n; ok && left > 0; left -= n) {
        n = vfs_read(from, block, int(std::min<int64_t>(left, sizeof block)));
        ok = n > 0 && vfs_write(w.f, block, size_t(n)) == size_t(n);
    }
    if (!file_set_add(set, name, &w, ok && left == 0, last))
        return 0;
    set->pending.back().taken = true;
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
    set->failed = true;
}

void file_set_abandon(file_set* set)
{
    file_set_end(set, true);
}

void file_set_end(file_set* set, bool remove)
{
    if (remove) {
        set_walks walks(set);
        for (const pending_file& p : set->pending) {
            if (set->landing == set_landing::staged && !p.below.empty())
                continue;
            if (const int folder = p.held >= 0 ? set->held[size_t(p.held)] : walks.of(p); folder >= 0)
                unlinkat(folder, p.temp_leaf.c_str(), 0);
        }
        if (set->stage >= 0)
            remove_stage(set);
        data_place_remove_made(set->made);
    }
    for (int fd : set->held)
        close(fd);
    if (set->stage >= 0)
        close(set->stage);
    delete set;
}

set_walks::set_walks(const file_set* set) : set_(set), most_(open_folders_allowed(64)) {}

set_walks::~set_walks()
{
    close_all();
}

int set_walks::of(const pending_file& p)
{
    if (auto found = open_.find(p.folder); found != open_.end())
        return found->second;
    if (open_.size() >= most_)
        close_all();
    data_place place;
    struct stat st;
    const bool staged = set_->landing == set_landing::staged && !p.below.empty();
    const bool opened = staged ? data_place_open_below(set_->stage, set_->root_shown, p.below, place, false, true, false)
                               : data_place_open(p.name.c_str(), place, false, true, false);
    if (!opened || fstat(place.folder, &st) != 0 || st.st_dev != p.dev || st.st_ino != p.ino) {
        data_place_close(place);
        return -1;
    }
    const int fd = place.folder;
    place.folder = -1;
    open_[p.folder] = fd;
    return fd;
}

void set_walks::close_all()
{
    for (const auto& [folder, fd] : open_)
        close(fd);
    open_.clear();
}
