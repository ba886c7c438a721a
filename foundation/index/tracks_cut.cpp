#include "foundation/index/tracks_cut.h"

#include "foundation/door/data_name.h"
#include "foundation/door/download.h"
#include "foundation/door/temp_mark.h"
#include "foundation/index/folder_names.h"
#include "foundation/index/leftover_sweep.h"
#include "foundation/index/listing_budget.h"
#include "foundation/index/listing_refusals.h"
#include "platform/qorl_log.h"

#include <algorithm>
#include <queue>
#include <tuple>

namespace {

// A download in "tracks" by its age, then its name: the larger is the newer.
using aged = std::tuple<long long, std::string>;

constexpr size_t kCutNamed = 8;

// The oldest downloads up to the bound, and the newest few of those past it.
struct tracks_cut {
    explicit tracks_cut(size_t b) : bound(b) {}
    size_t bound;
    std::priority_queue<aged> kept;   // the newest kept on top
    std::priority_queue<aged, std::vector<aged>, std::greater<aged>> newest_cut;   // the oldest on top
    size_t cut = 0;

    void take(aged a)
    {
        if (kept.size() < bound) {
            kept.push(std::move(a));
            return;
        }
        ++cut;
        if (bound > 0 && a < kept.top()) {
            aged newer = kept.top();
            kept.pop();
            kept.push(std::move(a));
            a = std::move(newer);
        }
        newest_cut.push(std::move(a));
        if (newest_cut.size() > kCutNamed)
            newest_cut.pop();
    }

    void tell(const std::string& dir)
    {
        if (cut == 0)
            return;
        listing_counts.cut = true;
        std::vector<std::string> newest;
        for (; !newest_cut.empty(); newest_cut.pop())
            newest.push_back(std::get<1>(newest_cut.top()));
        std::string which;
        for (auto it = newest.rbegin(); it != newest.rend(); ++it)
            which += (which.empty() ? "" : ", ") + data_name_shown(it->c_str());
        qorl_log("Listing shortened %s: the newest downloads past %zu left out: %zu, the newest %s%s\n", dir.c_str(),
                 bound, cut, which.c_str(), cut > newest.size() ? " and older ones" : "");
    }
};

}  // namespace

int walk_tracks_names(listing_walk& l, int fd, const std::string& dir, std::vector<std::string>& names, bool sweep,
                      bool& loose_passed)
{
    tracks_cut downloads(size_t(std::max(l.budget.bounds.track_folders, 0)));
    int loose_left = l.budget.bounds.download_names, others = 0;
    std::vector<std::string> loose, leftovers;
    const int error = folder_names_read(fd, [&](const dirent& entry) {
        const char* name = entry.d_name;
        const unsigned char type = folder_entry_type(fd, entry);
        if (temp_mark_is(name) && temp_mark_ours(fd, name)) {
            // A leftover counts among the loose files whether or not this build sweeps,
            // so each build of the index lists the same ones; a file set's staging folder,
            // left by a stop, goes with what it holds. A name that only looks like one is
            // refused with its line, as any other.
            if (--loose_left >= 0 && sweep)
                leftovers.emplace_back(name);
            return true;
        }
        const bool refused = walk_name_refusal(l, dir, name) != nullptr;
        if (!refused && (type == DT_DIR || (type == DT_REG && download_is_archive(name)))) {
            downloads.take(aged{download_age_at(fd, name), name});
        } else if (!refused && type == DT_REG) {
            // A loose file is listed within its download's bound.
            if (--loose_left >= 0)
                loose.emplace_back(name);
        } else if ((refused || type == DT_LNK) && others++ <= kWalkRefusalsTold) {
            // A link or a refused name has its line; past the lines it costs nothing more.
            names.emplace_back(name);
        }
        return true;
    });
    if (error != 0)
        return error;
    loose_passed = loose_left < 0;
    if (!loose_passed)
        leftover_sweep_names(fd, leftovers, true);
    for (; !downloads.kept.empty(); downloads.kept.pop())
        names.push_back(std::get<1>(downloads.kept.top()));
    if (!loose_passed)
        names.insert(names.end(), loose.begin(), loose.end());
    std::sort(names.begin(), names.end());
    downloads.tell(dir);
    return 0;
}
