#include "foundation/index/archive_listing.h"

#include "foundation/door/data_name.h"
#include "foundation/door/data_read.h"
#include "foundation/door/download.h"
#include "foundation/growable_array.h"
#include "foundation/index/archive_identity.h"
#include "foundation/index/folder_names.h"
#include "foundation/index/listing_budget.h"
#include "foundation/index/saf_archive.h"
#include "platform/qorl_log.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <tuple>

namespace {

const file_index_entry& entry_at(growable_array* entries, int i)
{
    return static_cast<const file_index_entry*>(entries->items)[i];
}

// An archive outside track folders: its loose entry, its priority and its age.
struct own_archive {
    int index;
    int priority;
    long long age;
    std::string name;
};

bool older(const own_archive& a, const own_archive& b)
{
    return std::tie(a.age, a.name) < std::tie(b.age, b.name);
}

// The search folder text that the loose entry's path starts with (its trailing "/"
// included).
std::string container_path_prefix(const file_index_entry& e)
{
    const std::string path = e.container_path;
    return path.substr(0, path.size() - strlen(e.relative_name));
}

// Reads the archive at loose entry index within what its download has left and, when
// charged to the total, within what the total has left. False when it passed the
// total: then nothing of it is kept.
bool list_archive(growable_array* entries, int index, int priority, listing_budget& budget, bool to_total)
{
    // The reader may move the array that holds the archive's own entry.
    const file_index_entry& archive = entry_at(entries, index);
    char* const container = archive.container_path;
    const int folder_index = archive.priority;
    const std::string name = archive.relative_name;
    const std::string folder = container_path_prefix(archive);
    // An archive inside a track folder spends what that folder left; any other is a
    // download of its own.
    const std::string download = download_of_entries(name.c_str());
    int own = budget.bounds.download_names;
    int* left = &own;
    if (download != name) {
        if (budget.left_out.count(download))
            return true;
        auto found = budget.downloads_left.find(download);
        if (found != budget.downloads_left.end())
            left = &found->second;
    }
    budget.archive_downloads[priority] = download;
    const int allowed = std::max(0, *left);
    const int total = to_total ? std::max(0, budget.archive_entries_left) : INT_MAX;
    // Opened by the read step, as the name it is in its search folder: in the user
    // folder beneath its download. What it is, is kept before its header is read.
    FILE* file = data_read_open(name, folder_index, "rb");
    if (file && !archive_identity_keep(container, file)) {
        fclose(file);
        file = nullptr;
    }
    if (file && budget.spin)
        budget.spin();
    archive_header header;
    const int read = file ? read_archive_into(entries, file, container, priority, std::min(allowed, total), &header) : 0;
    if (header.length > 0)
        archive_identity_header(container, header);
    listing_counts.entries_read += read;
    *left -= read;
    if (to_total)
        budget.archive_entries_left -= read;
    if (read <= std::min(allowed, total))
        return true;
    if (read <= allowed)
        return false;
    budget.left_out.insert(download);
    listing_counts.cut = true;
    qorl_log("Listing skipped %s%s: too many entries in one download\n", folder.c_str(), download.c_str());
    return true;
}

constexpr size_t kCutNamed = 8;

// The archives outside track folders of one search folder, oldest first, charged to
// its total; past it the rest are left out unread, with one line.
void list_by_age(growable_array* entries, std::vector<own_archive>& archives, listing_budget& budget)
{
    std::sort(archives.begin(), archives.end(), older);
    size_t kept = 0;
    while (kept < archives.size() && list_archive(entries, archives[kept].index, archives[kept].priority, budget, true))
        ++kept;
    if (kept == archives.size())
        return;
    const size_t cut = archives.size() - kept;
    listing_counts.cut = true;
    std::string which;
    for (size_t i = archives.size(); i > kept && i + kCutNamed > archives.size(); --i)
        which += (which.empty() ? "" : ", ") + data_name_shown(archives[i - 1].name.c_str());
    std::string folder = container_path_prefix(entry_at(entries, archives[0].index));
    if (folder.size() > 1)
        folder.pop_back();
    qorl_log("Listing shortened %s: the newest archives past %d entries left out: %zu, the newest %s%s\n",
             folder.c_str(), budget.bounds.archive_entries, cut, which.c_str(), cut > kCutNamed ? " and older ones" : "");
}

}  // namespace

void list_archives_into(growable_array* entries, int loose, int first_priority, std::vector<listing_budget>& budgets)
{
    // Priorities follow the names; the archives outside track folders are read first,
    // by age, and the rest in name order.
    std::vector<std::vector<own_archive>> by_folder(budgets.size());
    std::vector<std::pair<int, int>> in_tracks;   // loose entry, priority
    int priority = first_priority;
    for (int i = 0; i < loose; ++i) {
        const file_index_entry& e = entry_at(entries, i);
        if (!download_is_archive(e.relative_name))
            continue;
        if (download_of_entries(e.relative_name) == e.relative_name)
            by_folder[size_t(e.priority)].push_back({i, priority++, download_age(e.container_path), e.relative_name});
        else
            in_tracks.emplace_back(i, priority++);
    }
    for (size_t f = 0; f < budgets.size(); ++f)
        if (!by_folder[f].empty())
            list_by_age(entries, by_folder[f], budgets[f]);
    for (const auto& [index, p] : in_tracks)
        list_archive(entries, index, p, budgets[size_t(entry_at(entries, index).priority)], false);
}
