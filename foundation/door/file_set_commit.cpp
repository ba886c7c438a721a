// A file set's commit: the steps every landing shares. The old files stay under second
// names until every new one is in place, and each new one arrives by a rename over its
// target: whenever the game stops, each name holds a whole file, the old or the new. A
// failure renames the kept files back, each in one step. A target named twice goes
// through the earlier file on the way to the later one, so that earlier file is what
// is kept for it. A file taken along replaces nothing: it lands only where nothing
// stands, has nothing kept, and a failure removes it only where it was placed.
#include "foundation/door/file_set_commit.h"

#include "foundation/door/data_place.h"
#include "foundation/door/data_write.h"
#include "foundation/door/file_set.h"
#include "foundation/door/keep_aside.h"
#include "foundation/door/set_record.h"
#include "foundation/front_door.h"
#include "foundation/os_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The entry before k with the same target, or k itself when there is none.
size_t earlier_same_target(const std::vector<pending_file>& pending, size_t k)
{
    for (size_t j = k; j-- > 0;)
        if (pending[j].name == pending[k].name)
            return j;
    return k;
}

bool holds(int folder, const std::string& leaf, uint64_t file)
{
    struct stat st;
    return fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && uint64_t(st.st_ino) == file;
}

}  // namespace

set_walks::set_walks(file_set* set) : set_(set), most_(set_folders_allowed(64)) {}

set_walks::~set_walks()
{
    close_all();
}

int set_walks::keep(std::map<std::string, int>& open, const std::string& key, int fd)
{
    // Each kind of walk makes room among its own: a step holds one folder of each.
    if (open.size() >= most_) {
        for (const auto& [folder, held] : open)
            close(held);
        open.clear();
    }
    open[key] = fd;
    return fd;
}

int set_walks::made_in(const pending_file& p)
{
    if (p.held >= 0)
        return set_->held[size_t(p.held)];
    if (auto found = made_.find(p.folder); found != made_.end())
        return found->second;
    data_place place;
    int fd = -1;
    if (!p.below.empty()) {
        bool owned = false;
        fd = stage_folder(set_, p.folder, owned);
        if (fd >= 0 && !owned)
            return fd;
    } else if (data_place_open(p.name.c_str(), place, false, true, false)) {
        fd = place.folder;
        place.folder = -1;
    }
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_dev != p.dev || st.st_ino != p.ino)) {
        close(fd);
        fd = -1;
    }
    return fd < 0 ? -1 : keep(made_, p.folder, fd);
}

int set_walks::target_of(const pending_file& p)
{
    if (p.below.empty())
        return made_in(p);
    if (auto found = targets_.find(p.folder); found != targets_.end())
        return found->second;
    data_place place;
    if (!data_place_open((set_->root + p.below).c_str(), place, true, true, false))
        return -1;
    const int fd = place.folder;
    place.folder = -1;
    return keep(targets_, p.folder, fd);
}

void set_walks::close_all()
{
    for (auto* open : {&made_, &targets_}) {
        for (const auto& [folder, fd] : *open)
            close(fd);
        open->clear();
    }
}

bool commit::stop()
{
    const int after = file_set_faults_now().stop_after;
    stopped_here = stopped_here || (after >= 0 && steps++ >= after);
    return stopped_here;
}

int commit::stopped()
{
    walks.close_all();
    if (root >= 0)
        close(root);
    if (record_hold >= 0)
        close(record_hold);
    set->keep_stage = true;
    file_set_end(set, false);
    return 0;
}

bool commit::walked()
{
    for (const pending_file& p : set->pending)
        if (walks.made_in(p) < 0) {
            const std::string line = "Can't open '" + p.leaf + "'";
            console_print(line.c_str());
            return false;
        }
    return true;
}

disk_order commit::order_of(const pending_file& p) const
{
    const auto found = order.find(p.dev);
    return found == order.end() ? disk_order::none : found->second;
}

bool commit::write_out()
{
    // Each file's own descriptor, or the file opened again where the set could not hold it.
    auto each = [&](const auto& step) {
        for (pending_file& p : set->pending) {
            const int folder = walks.made_in(p);
            const int fd = p.fd >= 0 ? p.fd
                           : folder < 0 ? -1
                                        : openat(folder, p.made_as.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0 && !order.count(p.dev))
                order[p.dev] = disk_order_of(fd);
            const bool ok = fd >= 0 && step(p, fd);
            if (fd >= 0 && fd != p.fd)
                close(fd);
            if (!ok) {
                console_print("Can't put the saved files on the disk");
                return false;
            }
        }
        return true;
    };
    // Begun for every file at once, so they go to the disk together; flushed whole where
    // nothing orders the renames after them.
    if (!each([&](const pending_file& p, int fd) {
            return order_of(p) == disk_order::none ? os_flush_whole(fd) : os_write_out_begin(fd);
        }))
        return false;
    return each([&](const pending_file& p, int fd) { return order_of(p) != disk_order::wait || os_write_out(fd); });
}

bool commit::keep_old_files(int aside_in, bool given)
{
    for (size_t k = 0; k < set->pending.size(); ++k) {
        pending_file& p = set->pending[k];
        if (p.taken || (aside_in < 0 && !p.below.empty() && set->landing == set_landing::staged))
            continue;
        const bool below = !p.below.empty();
        if (given && below && p.aside.empty())
            continue;
        const size_t before = earlier_same_target(set->pending, k);
        const int target = walks.target_of(p);
        struct stat st;
        const bool stands = target >= 0 && fstatat(target, p.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (before == k && !stands)
            continue;
        if (stop())
            return false;
        const int to = below && aside_in >= 0 ? aside_in : target;
        const int from = before != k ? walks.made_in(set->pending[before]) : target;
        const std::string& from_leaf = before != k ? set->pending[before].made_as : p.leaf;
        const std::string shown = p.shown.substr(0, p.shown.size() - p.leaf.size() - 1);
        if (from < 0 || to < 0 || !keep_aside(from, from_leaf, to, p.leaf, p.aside, shown)) {
            say_failed(p, errno);
            return false;
        }
    }
    return true;
}

bool commit::open_root()
{
    data_place place;
    if (!data_place_open((set->root + "x").c_str(), place, false, true, false)) {
        data_place_close(place);
        return false;
    }
    root = place.folder;
    place.folder = -1;
    return true;
}

bool commit::folders_to_make(std::vector<std::string>& folders)
{
    std::set<std::string> looked;
    for (const pending_file& p : set->pending) {
        if (p.below.empty())
            continue;
        for (size_t slash = p.below.find('/'); slash != std::string::npos; slash = p.below.find('/', slash + 1)) {
            const std::string folder = p.below.substr(0, slash + 1);
            if (!looked.insert(folder).second)
                continue;
            const at_name there = data_place_what_stands((set->root + p.below.substr(0, slash)).c_str());
            if (there == at_name::nothing) {
                folders.push_back(folder);
            } else if (there != at_name::folder) {
                say_failed(p, ENOTDIR);
                return false;
            }
        }
    }
    return true;
}

bool commit::make_folders(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders) {
        if (stop())
            return false;
        data_place place;
        const std::string inner = folder.substr(0, folder.size() - 1);
        const bool walked = data_place_open((set->root + inner).c_str(), place, false, true, false);
        const bool ok = walked && mkdirat(place.folder, place.leaf.c_str(), 0777) == 0;
        const int error = errno;
        data_place_close(place);
        if (!ok) {
            const std::string line = "Can't make the folder '" + set->root_shown + "/" + inner + "': " + strerror(error);
            console_print(line.c_str());
            return false;
        }
        made.push_back(folder);
    }
    return true;
}

void commit::say_failed(const pending_file& p, int error)
{
    const std::string line = "Can't put '" + p.leaf + "' in place: " + strerror(error ? error : EIO);
    console_print(line.c_str());
}

bool commit::place(pending_file& p)
{
    const file_set_faults& faults = file_set_faults_now();
    const int from = walks.made_in(p);
    const bool staged = set->landing == set_landing::staged && !p.below.empty();
    const int to = staged ? from : walks.target_of(p);
    if (from < 0 || to < 0 || (faults.fail_file != 0 && faults.fail_stage == 2 && int(placed) + 1 == faults.fail_file)) {
        say_failed(p, from < 0 || to < 0 ? ENOENT : EIO);
        return false;
    }
    // Within the staging folder a file is at its name already, unless a later one of
    // the same name takes it over.
    if (staged && p.made_as == p.leaf)
        return true;
    if (!p.taken) {
        if (renameat(from, p.made_as.c_str(), to, p.leaf.c_str()) == 0)
            return true;
        say_failed(p, errno);
        return false;
    }
    const placed_new placed_as = data_place_rename_new(from, p.made_as, to, p.leaf);
    p.placed = placed_as == placed_new::placed;
    if (placed_as == placed_new::failed)
        say_failed(p, errno);
    return placed_as != placed_new::failed;
}

bool commit::place_all()
{
    auto& pending = set->pending;
    while (placed < pending.size()) {
        if (stop())
            return false;
        if (!place(pending[placed]))
            return false;
        ++placed;
    }
    return true;
}

void commit::put_back(int aside_in)
{
    if (file_set_faults_now().at_put_back)
        file_set_faults_now().at_put_back();
    for (size_t k = placed; k-- > 0;) {
        pending_file& p = set->pending[k];
        if ((p.taken && !p.placed) || (set->landing == set_landing::staged && !p.below.empty()))
            continue;
        if (stop())
            return;
        // Only a new file of the set's goes: one the player put there meanwhile stays. A
        // kept file that cannot go back stays under its own name rather than be lost.
        const int to = walks.target_of(p);
        const int kept = !p.below.empty() && aside_in >= 0 ? aside_in : to;
        if (to < 0 || !holds(to, p.leaf, p.file))
            continue;
        if (p.aside.empty() || kept < 0) {
            unlinkat(to, p.leaf.c_str(), 0);
        } else if (renameat(kept, p.aside.c_str(), to, p.leaf.c_str()) == 0 || errno != ENOENT) {
            p.aside.clear();
        } else {
            unlinkat(to, p.leaf.c_str(), 0);
        }
    }
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
        if (stop())
            return;
        data_place place;
        if (data_place_open((set->root + folder->substr(0, folder->size() - 1)).c_str(), place, true, true, false))
            unlinkat(place.folder, place.leaf.c_str(), AT_REMOVEDIR);
        data_place_close(place);
    }
    made.clear();
}

bool commit::barrier(int also)
{
    // Where a journal orders the renames behind the bytes, one flush of the folder the
    // last rename changed puts all of them on the disk (the journal commits whole, and
    // every earlier change with it); elsewhere each folder a rename changed is flushed.
    std::set<std::pair<dev_t, ino_t>> done;
    std::set<dev_t> devices;
    bool ok = true;
    auto flush = [&](int folder) {
        struct stat st;
        if (folder < 0 || fstat(folder, &st) != 0 || !done.insert({st.st_dev, st.st_ino}).second)
            return;
        const auto found = order.find(st.st_dev);
        const bool each = found == order.end() || found->second == disk_order::none;
        if (each || devices.insert(st.st_dev).second)
            ok = os_disk_barrier(folder) && ok;
    };
    flush(also);
    for (size_t k = placed; k-- > 0;) {
        const pending_file& p = set->pending[k];
        if (set->landing != set_landing::staged || p.below.empty())
            flush(walks.target_of(p));
    }
    if (!ok)
        console_print("Can't put the saved files on the disk");
    return ok;
}

int commit::end(bool ok)
{
    // A kept old file beside its target goes once its new one stands (or was put back);
    // those in the staging folder go with it.
    for (pending_file& p : set->pending) {
        if (p.aside.empty() || (!p.below.empty() && set->landing == set_landing::in_place))
            continue;
        if (stop())
            return stopped();
        if (const int folder = walks.target_of(p); folder >= 0)
            unlinkat(folder, p.aside.c_str(), 0);
        p.aside.clear();
    }
    // The record goes once no kept file it names is left.
    if (record_hold >= 0) {
        if (stop())
            return stopped();
        set_record_remove(root, record_hold);
        record_hold = -1;
    }
    walks.close_all();
    if (root >= 0)
        close(root);
    root = -1;
    file_set_end(set, !ok);
    return ok ? 1 : 0;
}

int commit::failed(int aside_in)
{
    if (stopped_here)
        return stopped();
    put_back(aside_in);
    return stopped_here ? stopped() : end(false);
}

int file_set_commit(file_set* set)
{
    // What the caller found within bounds needs no second look.
    if (set->failed || (set->fitted != set->pending.size() && !file_set_fits(set, {}))) {
        file_set_end(set, true);
        return 0;
    }
    if (file_set_faults_now().at_commit)
        file_set_faults_now().at_commit();
    commit c(set);
    auto& pending = set->pending;
    std::stable_partition(pending.begin(), pending.end(), [](const pending_file& p) { return !p.last; });
    if (!c.walked() || !c.write_out())
        return c.end(false);
    switch (set->landing) {
    case set_landing::staged:
        return land_staged(c);
    case set_landing::recorded:
        return land_recorded(c);
    case set_landing::in_place:
        break;
    }
    return land_in_place(c);
}
