#include "terrain/save_set.h"

#include "foundation/door/data_place.h"
#include "foundation/door/data_write.h"
#include "foundation/door/fresh_file.h"
#include "foundation/door/read_record.h"
#include "foundation/door/temp_mark.h"
#include "foundation/index/file_index.h"
#include "foundation/os_paths.h"
#include "foundation/vfs/vfs.h"
#include "foundation/front_door.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <vector>

#include <strings.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A sealed temporary and the file it replaces, both names in the target's folder. The
// commit walks to each folder again and checks it is the one the temporary was made
// in, and every step on the disk happens within the folder that walk opened, never by
// a path that could lead elsewhere by then. The set holds each folder its temporaries
// lie in open (one descriptor a folder, the first few dozen of them), so that a failed
// save removes them even from a folder swapped away meanwhile; past those, a track
// taken along in thousands of folders holds none, and its temporaries are reached by a
// walk. No sweep takes the sealed temporaries meanwhile: a sweep runs only in a copy
// that holds the running lock alone, and this copy's own save sweeps before its set
// begins.
struct pending_file {
    std::string name;        // the target's data name, walked again at the commit
    std::string folder;      // the part of name before its leaf: one walk for all its files
    std::string leaf, temp_leaf, shown;
    dev_t dev = 0;           // the folder the temporary was made in
    ino_t ino = 0;
    int held = -1;           // that folder, held open by the set, or -1
    bool heights = false;    // the ground's heights: they land last
    bool taken = false;      // taken along: lands only where nothing stands
    bool placed = false;     // taken along and renamed in
};

// The folders the set holds open.
constexpr size_t kHeldFolders = 32;

struct save_set_state {
    bool active = false;
    bool failed = false;
    int files = 0;
    int64_t bytes = 0;
    std::vector<pending_file> pending;
    std::vector<int> held;           // open folders, by pending_file::held
    std::map<std::pair<dev_t, ino_t>, int> held_at;   // which of them each folder is
    std::vector<std::string> made;   // the folders the set's walks made, outermost first
    std::vector<std::pair<std::string, at_name>> kept;   // files left as they stood, and why
} set;

save_set_faults faults;

// The folders of a commit, each walked once again (while a few dozen are held) and
// checked to be the one its temporaries were made in: one swapped since (for a link,
// or for another folder) takes nothing.
class folder_walks {
public:
    ~folder_walks() { close_all(); }
    // The folder of p, open; -1 when the walk is refused or leads elsewhere.
    int of(const pending_file& p)
    {
        if (auto found = open_.find(p.folder); found != open_.end())
            return found->second;
        if (open_.size() >= kHeld)
            close_all();
        data_place place;
        struct stat st;
        if (!data_place_open(p.name.c_str(), place, false, true) || fstat(place.folder, &st) != 0 ||
            st.st_dev != p.dev || st.st_ino != p.ino) {
            data_place_close(place);
            return -1;
        }
        const int fd = place.folder;
        place.folder = -1;
        open_[p.folder] = fd;
        return fd;
    }

private:
    static constexpr size_t kHeld = 64;
    void close_all()
    {
        for (const auto& [folder, fd] : open_)
            close(fd);
        open_.clear();
    }
    std::map<std::string, int> open_;
};

// Whatever has the name, a link to nothing included: it is kept aside by a hard link
// to the entry itself (or a copy of a regular file or a link, never followed).
bool present(int folder, const pending_file& p)
{
    struct stat st;
    return fstatat(folder, p.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int link_call(int from_folder, const char* from, int to_folder, const char* to)
{
    if (faults.link)
        return faults.link(from_folder, from, to_folder, to);
    return linkat(from_folder, from, to_folder, to, 0);
}

bool said_no_links = false;

// What link() says where the file system has no hard links (FAT and exFAT, shares
// without Unix extensions, some FUSE mounts) or will take no more for this file.
bool links_refused(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == EXDEV || error == EMLINK || error == ENOSYS;
}

bool write_all(int fd, const char* bytes, size_t n)
{
    while (n > 0) {
        const ssize_t put = write(fd, bytes, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        n -= size_t(put);
    }
    return true;
}

// The bytes of the regular file from in folder into the new file to, pushed to disk
// before it is closed; nothing at from is followed or left open.
bool copy_bytes(int folder, const std::string& from, int to)
{
    const int in = openat(folder, from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    bool ok = fstat(in, &st) == 0 && S_ISREG(st.st_mode) && fchmod(to, st.st_mode & 0777) == 0;
    char buffer[65536];
    while (ok) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = write_all(to, buffer, size_t(got));
    }
    close(in);
    return ok && fsync(to) == 0;
}

// Where hard links are refused: a copy of the entry from (in from_folder) under the
// fresh name aside (in to_folder), made as a new file of ours (a link is copied as a
// link). The old file itself stays at its name until its new one is renamed over it,
// so the name is never empty.
bool copy_aside(int from_folder, const std::string& from, int to_folder, const std::string& aside)
{
    struct stat st;
    if (fstatat(from_folder, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        std::string to(size_t(st.st_size) + 1, '\0');
        const ssize_t n = readlinkat(from_folder, from.c_str(), to.data(), to.size());
        if (n < 0 || size_t(n) >= to.size())
            return false;
        to.resize(size_t(n));
        return symlinkat(to.c_str(), to_folder, aside.c_str()) == 0;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    const int out = openat(to_folder, aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return false;
    const bool copied = copy_bytes(from_folder, from, out);
    if (close(out) == 0 && copied)
        return true;
    unlinkat(to_folder, aside.c_str(), 0);
    errno = EIO;
    return false;
}

// A second name for the entry from (in from_folder) under a fresh name of our own
// beside p's target, in folder. link() makes the new name for the entry itself (a link
// stays a link, nothing is followed) and never replaces what stands at the new name.
// Where the file system refuses hard links the entry is copied aside instead; the log
// says so once.
bool keep_aside(int from_folder, const std::string& from, int folder, const pending_file& p, std::string& aside)
{
    bool copy = false;
    for (int tries = 0; tries < 64; ++tries) {
        aside = temp_mark_leaf(p.leaf);
        int made = -1;
        if (copy)
            made = copy_aside(from_folder, from, folder, aside) ? 0 : -1;
        else
            made = link_call(from_folder, from.c_str(), folder, aside.c_str());
        if (made == 0)
            return true;
        if (!copy && links_refused(errno)) {
            copy = true;
            --tries;
            if (!said_no_links) {
                said_no_links = true;
                const std::string line = "No hard links in '" +
                                         p.shown.substr(0, p.shown.size() - p.leaf.size() - 1) +
                                         "': a save keeps a copy of each old file aside";
                console_print(line.c_str());
            }
            continue;
        }
        if (errno != EEXIST)
            break;
    }
    aside.clear();
    return false;
}

// A taken file lands only where nothing stands: a file the player put there since the
// save looked stays, and the copy goes. True when either happened.
bool place_taken(int folder, pending_file& p)
{
    const int placed = data_place_rename_new(folder, p.temp_leaf, p.leaf);
    p.placed = placed == 1;
    if (placed == 0)
        unlinkat(folder, p.temp_leaf.c_str(), 0);
    return placed >= 0;
}

// Lets go of every folder the set holds.
void let_go_of_folders()
{
    for (int fd : set.held)
        close(fd);
    set.held.clear();
    set.held_at.clear();
}

// The set's end: a failed set's temporaries go, each within the folder the set holds
// or as a walk finds it (one that cannot be reached stays, a leftover for the next
// start), and so do the folders its walks made while they are empty.
void end_set(bool ok)
{
    if (!ok) {
        folder_walks walks;
        for (const pending_file& p : set.pending)
            if (const int folder = p.held >= 0 ? set.held[size_t(p.held)] : walks.of(p); folder >= 0)
                unlinkat(folder, p.temp_leaf.c_str(), 0);
        data_place_remove_made(set.made);
    }
    let_go_of_folders();
    set.pending.clear();
    set.made.clear();
    set.active = false;
}

// What a stop leaves: the temporaries and kept files stay where they are, as after a
// kill, for the next save to sweep away.
int save_set_crash()
{
    let_go_of_folders();
    set.pending.clear();
    set.made.clear();
    set.active = false;
    return 0;
}

// The entry before k with the same target (its file stands there when k goes in), or
// k itself when there is none.
size_t earlier_same_target(size_t k)
{
    for (size_t j = k; j-- > 0;)
        if (set.pending[j].name == set.pending[k].name)
            return j;
    return k;
}

// Whether the faults make the current file fail at stage.
bool faulty(int stage)
{
    return faults.fail_file != 0 && set.files == faults.fail_file && faults.fail_stage == stage;
}

// The test switch's crash: true once the given number of steps have been taken.
bool crashed(int& steps)
{
    return faults.stop_after >= 0 && steps++ >= faults.stop_after;
}

// The ground's heights, and the picture they are read from, land after every other file
// of the set: a track folder holds its track only once its heights stand there
// (door/track_held.h), so until then a first save cut short leaves the track as its
// download brings it.
bool is_heights(const std::string& leaf)
{
    return strcasecmp(leaf.c_str(), "terrain.hf") == 0 || strcasecmp(leaf.c_str(), "terrain.hf.gz") == 0 ||
           strcasecmp(leaf.c_str(), "terrain.png") == 0;
}

// Every temporary of the set on the disk at once, one flush for each file system they
// lie on.
bool flush_all(folder_walks& walks)
{
    std::set<dev_t> flushed;
    for (const pending_file& p : set.pending) {
        if (flushed.count(p.dev))
            continue;
        const int folder = walks.of(p);
        if (folder < 0 || !os_flush_file_system(folder))
            return false;
        flushed.insert(p.dev);
    }
    return true;
}

}  // namespace

void save_set_begin()
{
    let_go_of_folders();
    set = save_set_state{};
    set.active = true;
}

int save_set_active()
{
    return set.active ? 1 : 0;
}

int save_set_open(const std::string& name, fresh_file* w)
{
    set.files += 1;
    if (faulty(0))
        return 0;
    if (!fresh_file_open(name.c_str(), w))
        return 0;
    set.made.insert(set.made.end(), w->place.made.begin(), w->place.made.end());
    return 1;
}

int save_set_add(const std::string& name, fresh_file* w, bool wrote)
{
    if (!fresh_file_seal(w, wrote && !faulty(1), false))
        return 0;
    pending_file p;
    p.name = name;
    p.folder = name.substr(0, name.rfind('/') + 1);
    p.leaf = w->place.leaf;
    p.temp_leaf = w->temp_leaf;
    p.shown = w->place.target;
    p.heights = is_heights(p.leaf);
    struct stat folder, temp;
    const bool seen = fstat(w->place.folder, &folder) == 0 &&
                      fstatat(w->place.folder, w->temp_leaf.c_str(), &temp, AT_SYMLINK_NOFOLLOW) == 0;
    if (!seen) {
        fresh_file_drop(w);
        return 0;
    }
    p.dev = folder.st_dev;
    p.ino = folder.st_ino;
    set.bytes += temp.st_size;
    if (const auto found = set.held_at.find({p.dev, p.ino}); found != set.held_at.end())
        p.held = found->second;
    if (p.held < 0 && set.held.size() < kHeldFolders) {
        fresh_file handed = fresh_file_hand_over(w);
        p.held = int(set.held.size());
        set.held_at[{p.dev, p.ino}] = p.held;
        set.held.push_back(handed.place.folder);
        handed.place.folder = -1;
        fresh_file_let_go(&handed);
    } else {
        fresh_file_let_go(w);
    }
    set.pending.push_back(std::move(p));
    return 1;
}

int save_set_take(const std::string& name, int entry)
{
    const file_index_entry* e = file_index_get(entry);
    fresh_file w;
    if (!e || !save_set_open(name, &w))
        return 0;
    // The bytes as they stand in the download, a ".gz" entry still packed.
    vfs_file* in = vfs_open_entry(entry);
    char block[65536];
    int64_t left = e->size;
    bool ok = in != nullptr;
    for (int n; ok && left > 0; left -= n) {
        n = vfs_read(in, block, int(std::min<int64_t>(left, sizeof block)));
        ok = n > 0 && vfs_write(w.f, block, size_t(n)) == size_t(n);
    }
    if (in)
        vfs_close(in);
    if (!save_set_add(name, &w, ok && left == 0))
        return 0;
    set.pending.back().taken = true;
    return 1;
}

bool save_set_keeps(const std::string& name)
{
    const at_name why = data_write_keeps(name);
    if (!data_kept(why))
        return false;
    set.kept.emplace_back(name.substr(name.rfind('/') + 1), why);
    const std::string line = "'" + set.kept.back().first + "' is left as it was: " + data_kept_why(why);
    console_print(line.c_str());
    return true;
}

std::vector<std::pair<std::string, at_name>> save_set_kept()
{
    return set.kept;
}

int64_t save_set_bytes()
{
    return set.bytes;
}

std::vector<std::string> save_set_names()
{
    std::vector<std::string> names;
    for (const pending_file& p : set.pending)
        names.push_back(p.name);
    return names;
}

void save_set_fail()
{
    set.failed = true;
}

void save_set_abandon()
{
    end_set(false);
}

int save_set_commit()
{
    if (set.failed) {
        save_set_abandon();
        return 0;
    }
    if (faults.at_commit)
        faults.at_commit();
    std::stable_partition(set.pending.begin(), set.pending.end(), [](const pending_file& p) { return !p.heights; });
    // Each folder the writers walked to must still stand at its name, reached through
    // no link; then every file of the set goes to the disk at once, before any is placed.
    folder_walks walks;
    for (const pending_file& p : set.pending)
        if (walks.of(p) < 0) {
            const std::string line = "Can't open '" + p.leaf + "'";
            console_print(line.c_str());
            save_set_abandon();
            return 0;
        }
    if (!flush_all(walks)) {
        console_print("Can't put the saved files on the disk");
        save_set_abandon();
        return 0;
    }
    // The old files stay under second names of their own until every new one is in
    // place, and each new one arrives by a rename over its target: at every moment
    // each name holds a whole file, the old or the new, whenever the game stops. A
    // failure renames the kept files back, each in one step. The renames follow one
    // another with nothing between them.
    //
    // A target named twice goes through the earlier file on the way to the later one;
    // what the later one replaces is that earlier file, so that one is what is kept
    // for it (a second name for the temporary, taken before anything is replaced) and
    // what a failure puts back first.
    //
    // Where the file system refuses hard links, the kept file is a copy made before
    // anything is replaced, so the steps are the same and the name is never empty.
    // A file taken along replaces nothing: it has nothing kept, and a failure removes
    // it only where it was placed.
    std::vector<std::string> aside(set.pending.size());
    bool ok = true;
    int steps = 0;
    size_t failed_at = 0;
    for (size_t k = 0; k < set.pending.size() && ok; ++k) {
        const pending_file& p = set.pending[k];
        if (p.taken)
            continue;
        if (crashed(steps))
            return save_set_crash();
        // A target named twice lies in one folder.
        const size_t before = earlier_same_target(k);
        const int folder = walks.of(p);
        bool kept = folder >= 0;
        if (kept && before != k)
            kept = keep_aside(folder, set.pending[before].temp_leaf, folder, p, aside[k]);
        else if (kept && present(folder, p))
            kept = keep_aside(folder, p.leaf, folder, p, aside[k]);
        if (!kept) {
            ok = false;
            failed_at = k;
        }
    }
    size_t placed = 0;   // new files renamed in
    while (ok && placed < set.pending.size()) {
        if (crashed(steps))
            return save_set_crash();
        pending_file& p = set.pending[placed];
        const bool forced = faults.fail_file != 0 && faults.fail_stage == 2 && int(placed) + 1 == faults.fail_file;
        const int folder = walks.of(p);
        const bool in = !forced && folder >= 0 &&
                        (p.taken ? place_taken(folder, p)
                                 : renameat(folder, p.temp_leaf.c_str(), folder, p.leaf.c_str()) == 0);
        if (!in) {
            ok = false;
            failed_at = placed;
        } else {
            ++placed;
        }
    }
    if (!ok) {
        const std::string line = "Can't open '" + set.pending[failed_at].leaf + "'";
        console_print(line.c_str());
    }
    // Back to the old files when a rename failed: each kept file over its target in
    // one step; a target that had none loses the new file.
    for (size_t k = placed; !ok && k-- > 0;) {
        const pending_file& p = set.pending[k];
        if (p.taken && !p.placed)
            continue;
        if (crashed(steps))
            return save_set_crash();
        // A kept file that cannot go back stays under its own name rather than be lost.
        const int folder = walks.of(p);
        if (folder >= 0 && !aside[k].empty())
            renameat(folder, aside[k].c_str(), folder, p.leaf.c_str());
        else if (folder >= 0)
            unlinkat(folder, p.leaf.c_str(), 0);
        aside[k].clear();
    }
    for (size_t k = 0; k < aside.size(); ++k) {
        if (aside[k].empty())
            continue;
        if (crashed(steps))
            return save_set_crash();
        if (const int folder = walks.of(set.pending[k]); folder >= 0)
            unlinkat(folder, aside[k].c_str(), 0);
    }
    end_set(ok);
    return ok ? 1 : 0;
}

void save_set_test_faults(const save_set_faults& set_faults)
{
    faults = set_faults;
}
