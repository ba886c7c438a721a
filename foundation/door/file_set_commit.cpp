// A file set's commit (file_set.h). The old files stay under second names of their own
// until every new one is in place, and each new one arrives by a rename over its
// target: whenever the game stops, each name holds a whole file, the old or the new. A
// failure renames the kept files back, each in one step. A target named twice goes
// through the earlier file on the way to the later one, so that earlier file is what
// is kept for it. Where the file system refuses hard links, the kept file is a copy
// made before anything is replaced, so the steps are the same and the name is never
// empty. A file taken along replaces nothing: it lands only where nothing stands, has
// nothing kept, and a failure removes it only where it was placed.
//
// A staged set renames its files into place within its own marked folder, which then
// takes the track's name in one step; a recorded set writes its record before its
// first rename into the track's folder and removes it after its last.
#include "foundation/door/data_place.h"
#include "foundation/door/data_write.h"
#include "foundation/door/file_set.h"
#include "foundation/door/file_set_state.h"
#include "foundation/door/set_record.h"
#include "foundation/door/temp_mark.h"
#include "foundation/front_door.h"
#include "foundation/os_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool said_no_links = false;

// The bytes of the regular file from in folder into the new file to, written out for
// the set's barrier; nothing at from is followed or left open.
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
        ok = os_write_all(to, buffer, size_t(got));
    }
    close(in);
    return ok && os_write_out(to);
}

// Where hard links are refused: a copy of the entry from under the fresh name aside,
// made as a new file of ours (a link is copied as a link). The old file itself stays at
// its name until its new one is renamed over it, so the name is never empty.
bool copy_aside(int folder, const std::string& from, const std::string& aside)
{
    struct stat st;
    if (fstatat(folder, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        std::string to(size_t(st.st_size) + 1, '\0');
        const ssize_t n = readlinkat(folder, from.c_str(), to.data(), to.size());
        if (n < 0 || size_t(n) >= to.size())
            return false;
        to.resize(size_t(n));
        return symlinkat(to.c_str(), folder, aside.c_str()) == 0;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    const int out = openat(folder, aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return false;
    const bool copied = copy_bytes(folder, from, out);
    if (close(out) == 0 && copied)
        return true;
    unlinkat(folder, aside.c_str(), 0);
    errno = EIO;
    return false;
}

// A second name for the entry from, under a fresh name of our own beside p's target in
// folder: a hard link, which makes the new name for the entry itself (a link stays a
// link) and never replaces what stands there; a copy where the file system refuses
// hard links, which the log says once.
bool keep_aside(int folder, const std::string& from, pending_file& p)
{
    bool copy = false;
    for (int tries = 0; tries < 64; ++tries) {
        p.aside = temp_mark_leaf(p.leaf);
        const int made = copy ? (copy_aside(folder, from, p.aside) ? 0 : -1)
                              : data_place_link(folder, from.c_str(), folder, p.aside.c_str());
        if (made == 0)
            return true;
        if (!copy && data_links_refused(errno)) {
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
    p.aside.clear();
    return false;
}

class commit_steps {
public:
    explicit commit_steps(file_set* set) : set_(set), walks_(set) {}
    int run();

private:
    bool staged(const pending_file& p) const { return set_->landing == set_landing::staged && !p.below.empty(); }
    // The test switch's stop: true once the given number of steps have been taken.
    bool stop()
    {
        stopped_ = stopped_ || (file_set_faults_now().stop_after >= 0 && steps_++ >= file_set_faults_now().stop_after);
        return stopped_;
    }
    int stopped();
    bool walked();
    bool keep_old_files();
    bool write_record();
    bool barrier();
    bool place(pending_file& p);
    bool place_stage();
    void put_back();
    void say_failed(const pending_file& p, int error);
    int end(bool ok);

    file_set* set_;
    set_walks walks_;
    int steps_ = 0;
    bool stopped_ = false;
    size_t placed_ = 0;     // files placed, in order
    size_t failed_at_ = 0;
    int root_ = -1;         // a recorded set's track folder
    std::string record_;
    int record_hold_ = -1;
};

// What a stop leaves: the temporaries, kept files, record and marked folder stay where
// they are, as after a kill, for the next start to settle and sweep.
int commit_steps::stopped()
{
    if (root_ >= 0)
        close(root_);
    if (record_hold_ >= 0)
        close(record_hold_);
    file_set_end(set_, false);
    return 0;
}

// Each folder the writers walked to still stands at its name, reached through no link.
bool commit_steps::walked()
{
    for (const pending_file& p : set_->pending)
        if (walks_.of(p) < 0) {
            const std::string line = "Can't open '" + p.leaf + "'";
            console_print(line.c_str());
            return false;
        }
    return true;
}

// The entry before k with the same target, or k itself when there is none.
size_t earlier_same_target(const std::vector<pending_file>& pending, size_t k)
{
    for (size_t j = k; j-- > 0;)
        if (pending[j].name == pending[k].name)
            return j;
    return k;
}

bool commit_steps::keep_old_files()
{
    for (size_t k = 0; k < set_->pending.size(); ++k) {
        pending_file& p = set_->pending[k];
        if (p.taken || staged(p))
            continue;
        if (stop())
            return false;
        const size_t before = earlier_same_target(set_->pending, k);
        const int folder = walks_.of(p);
        struct stat st;
        bool kept = folder >= 0;
        if (kept && before != k)
            kept = keep_aside(folder, set_->pending[before].temp_leaf, p);
        else if (kept && fstatat(folder, p.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            kept = keep_aside(folder, p.leaf, p);
        if (!kept) {
            say_failed(p, errno);
            return false;
        }
    }
    return true;
}

// A recorded set's record, in the track's folder before the first file lands there:
// the folders the set made below it (outermost first) and every file it places there.
bool commit_steps::write_record()
{
    std::vector<set_record_entry> entries;
    const std::string root = set_->root;
    for (const std::string& made : set_->made)
        if (made.compare(0, root.size(), root) == 0)
            entries.push_back({true, 0, made.substr(root.size()), {}});
    for (const pending_file& p : set_->pending)
        if (!p.below.empty())
            entries.push_back({false, p.file, p.below, p.aside});
    data_place place;
    if (!data_place_open((root + "x").c_str(), place, false, false, false) ||
        !set_record_write(place.folder, entries, record_, &record_hold_)) {
        data_place_close(place);
        const std::string line = "Can't write the save's record in '" + set_->root_shown + "'";
        console_print(line.c_str());
        return false;
    }
    root_ = place.folder;
    place.folder = -1;
    return true;
}

// Every file of the set began its writing out as it was sealed; each is waited for here,
// and the kept copies and the record were as they were made. Then one barrier for each
// file system they lie on puts them all on the disk.
bool commit_steps::barrier()
{
    for (const pending_file& p : set_->pending) {
        const int folder = walks_.of(p);
        const int fd = folder < 0 ? -1 : openat(folder, p.temp_leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const bool out = fd >= 0 && os_write_out(fd);
        if (fd >= 0)
            close(fd);
        if (!out) {
            console_print("Can't put the saved files on the disk");
            return false;
        }
    }
    std::set<dev_t> done;
    for (const pending_file& p : set_->pending) {
        if (done.count(p.dev))
            continue;
        const int folder = walks_.of(p);
        if (folder < 0 || !os_disk_barrier(folder)) {
            console_print("Can't put the saved files on the disk");
            return false;
        }
        done.insert(p.dev);
    }
    return true;
}

void commit_steps::say_failed(const pending_file& p, int error)
{
    const std::string line = "Can't put '" + p.leaf + "' in place: " + strerror(error ? error : EIO);
    console_print(line.c_str());
}

// One file into place: renamed over its target, or, taken along, only where nothing
// stands (a file the player put there since the save looked stays, and the copy goes).
bool commit_steps::place(pending_file& p)
{
    const file_set_faults& faults = file_set_faults_now();
    const int folder = walks_.of(p);
    if (folder < 0 || (faults.fail_file != 0 && faults.fail_stage == 2 && int(placed_) + 1 == faults.fail_file)) {
        say_failed(p, folder < 0 ? ENOENT : EIO);
        return false;
    }
    if (!p.taken) {
        if (renameat(folder, p.temp_leaf.c_str(), folder, p.leaf.c_str()) == 0)
            return true;
        say_failed(p, errno);
        return false;
    }
    const placed_new placed = data_place_rename_new(folder, p.temp_leaf, p.leaf);
    p.placed = placed == placed_new::placed;
    if (placed == placed_new::taken)
        unlinkat(folder, p.temp_leaf.c_str(), 0);
    if (placed == placed_new::failed)
        say_failed(p, errno);
    return placed != placed_new::failed;
}

// A staged set's folder takes the track's name, only where nothing stands there.
bool commit_steps::place_stage()
{
    data_place parent;
    struct stat held, there;
    placed_new placed = placed_new::failed;
    int error = ENOENT;
    if (data_place_open(("@" + set_->track).c_str(), parent, false, true, false) && fstat(set_->stage, &held) == 0 &&
        fstatat(parent.folder, set_->stage_leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == there.st_dev && held.st_ino == there.st_ino) {
        placed = data_place_rename_new(parent.folder, set_->stage_leaf, parent.leaf);
        error = errno;
    }
    data_place_close(parent);
    if (placed == placed_new::placed)
        return true;
    const std::string why = placed == placed_new::taken ? "something came to stand there while it saved"
                                                        : std::string("can't move its folder in: ") + strerror(error);
    const std::string line = "Save of " + set_->track + " failed: " + why;
    console_print(line.c_str());
    return false;
}

// Back to the old files after a failure: each kept file over its target in one step; a
// target that had none loses the new file.
void commit_steps::put_back()
{
    for (size_t k = placed_; k-- > 0;) {
        pending_file& p = set_->pending[k];
        if ((p.taken && !p.placed) || staged(p))
            continue;
        if (stop())
            return;
        // A kept file that cannot go back stays under its own name rather than be lost.
        const int folder = walks_.of(p);
        if (folder >= 0 && !p.aside.empty())
            renameat(folder, p.aside.c_str(), folder, p.leaf.c_str());
        else if (folder >= 0)
            unlinkat(folder, p.leaf.c_str(), 0);
        p.aside.clear();
    }
}

int commit_steps::end(bool ok)
{
    if (!record_.empty()) {
        if (stop())
            return stopped();
        set_record_remove(root_, record_, record_hold_);
        record_hold_ = -1;
    }
    for (pending_file& p : set_->pending) {
        if (p.aside.empty())
            continue;
        if (stop())
            return stopped();
        if (const int folder = walks_.of(p); folder >= 0)
            unlinkat(folder, p.aside.c_str(), 0);
    }
    if (root_ >= 0)
        close(root_);
    // A placed stage is the track's folder now: nothing of it is removed.
    if (ok && set_->stage >= 0) {
        close(set_->stage);
        set_->stage = -1;
    }
    file_set_end(set_, !ok);
    return ok ? 1 : 0;
}

int commit_steps::run()
{
    auto& pending = set_->pending;
    std::stable_partition(pending.begin(), pending.end(), [](const pending_file& p) { return !p.last; });
    if (!walked())
        return end(false);
    if (!keep_old_files())
        return stopped_ ? stopped() : end(false);
    if (set_->landing == set_landing::recorded) {
        if (stop())
            return stopped();
        if (!write_record())
            return end(false);
    }
    if (!barrier())
        return end(false);
    bool ok = true;
    while (ok && placed_ < pending.size()) {
        if (stop())
            return stopped();
        ok = place(pending[placed_]);
        placed_ += ok ? 1 : 0;
    }
    if (ok && set_->stage >= 0) {
        if (stop())
            return stopped();
        ok = place_stage();
    }
    if (!ok) {
        put_back();
        if (stopped_)
            return stopped();
    }
    return end(ok);
}

}  // namespace

int file_set_commit(file_set* set)
{
    if (set->failed) {
        file_set_end(set, true);
        return 0;
    }
    if (file_set_faults_now().at_commit)
        file_set_faults_now().at_commit();
    commit_steps steps(set);
    return steps.run();
}
