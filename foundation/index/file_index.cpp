// Equal names keep the order they were added in (folder listing order, then archive
// header order), so lookups are deterministic.
#include "foundation/index/file_index.h"

#include "foundation/door/download.h"
#include "foundation/door/search_folders.h"
#include "foundation/growable_array.h"
#include "foundation/index/archive_identity.h"
#include "foundation/index/archive_listing.h"
#include "foundation/index/folder_listing.h"
#include "foundation/index/folder_names.h"
#include "foundation/index/listing_budget.h"
#include "foundation/index/listing_twins.h"
#include "foundation/memory.h"
#include "platform/qorl_log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace {

// Set as a build starts and cleared only by vfs_shutdown, so every later file_index_build returns
// 0 at once.
bool built = false;
growable_array entries{};
// Pointers into the entries' own names, ending in nullptr: no name is copied, so the list lives
// only as long as entries.
char** unique_names = nullptr;
std::vector<std::string> not_files;   // in the index's order of names
void (*spinner_hook)() = nullptr;

file_index_entry* all_entries()
{
    return static_cast<file_index_entry*>(entries.items);
}

bool entry_before(const file_index_entry& a, const file_index_entry& b)
{
    int c = file_index_compare_names(a.relative_name, b.relative_name);
    // Name first, then the lower priority number: the search folders' order, with every archive
    // after every loose file.
    return c != 0 ? c < 0 : a.priority < b.priority;
}

void sort_entries()
{
    // Stable, so entries equal in name and priority keep the order they were added in.
    std::stable_sort(all_entries(), all_entries() + entries.count, entry_before);
}

void build_unique_names()
{
    // One slot more for the nullptr that ends the list, so an empty index gets a list holding only
    // it; on failure unique_names stays null.
    unique_names = static_cast<char**>(mem_alloc((static_cast<size_t>(entries.count) + 1) * sizeof(char*)));
    if (!unique_names)
        return;
    int kept = 0;
    for (int i = 0; i < entries.count; ++i) {
        char* name = all_entries()[i].relative_name;
        // Equal names lie together after the sort, so comparing with the last kept name suffices;
        // of "a" and "A" only the first in order is kept.
        if (kept == 0 || file_index_compare_names(unique_names[kept - 1], name) != 0)
            unique_names[kept++] = name;
    }
    unique_names[kept] = nullptr;
}

void build_index(const listing_bounds& bounds, bool sweep)
{
    built = true;
    listing_counts.cut = false;
    // A failed first block is retried by the first push.
    array_init(&entries, sizeof(file_index_entry));
    qorl_log("Listing directories\n");
    const int folders = search_folder_count();
    // Each search folder's archives spend what its loose files left.
    std::vector<listing_budget> budgets(size_t(std::max(folders, 0)), listing_budget(bounds));
    for (int i = 0; i < folders; ++i) {
        listing_budget& b = budgets[size_t(i)];
        b.trusted = search_folder_trusted(i);
        b.spin = spinner_hook;
        b.sweep = sweep && !b.trusted;
        list_folder_into(&entries, data_search_dir(i), i, b);
    }
    // Sorted now because list_archives_into looks for archives among the first loose entries in
    // name order.
    sort_entries();
    for (listing_budget& b : budgets)
        not_files.insert(not_files.end(), b.not_files.begin(), b.not_files.end());
    std::sort(not_files.begin(), not_files.end(), [](const std::string& a, const std::string& b) {
        return file_index_compare_names(a.c_str(), b.c_str()) < 0;
    });

    qorl_log("Listing archives\n");
    // Only loose files are archives to open: nothing inside an archive is.
    list_archives_into(&entries, entries.count, folders, budgets);
    // A folder download whose archive passed what its loose files left goes whole; an
    // archive's entries in a track the user folder holds as a folder go.
    drop_left_out_downloads(&entries, budgets);
    leave_out_foreign_track_entries(&entries, budgets);
    // Archive entries were appended unsorted and some entries dropped, so the order is made again
    // before the names are taken.
    sort_entries();

    qorl_log("Creating file list\n");
    build_unique_names();
    qorl_log("File index complete\n");
}

}  // namespace

namespace {

int compare_ignoring_case(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        int ca = tolower(static_cast<unsigned char>(*a));
        int cb = tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

}  // namespace

int file_index_compare_names(const char* a, const char* b)
{
    // Every name in "tracks" begins so in some case, so they stand together in the
    // order whatever comes after: ordered by the part after "tracks/" as spelt, then
    // the rest without case.
    const download_name x = download_of(a), y = download_of(b);
    // Unless both are track names, the whole name is compared without case; otherwise the spelt
    // span decides byte by byte, so 'A' (65) sorts before 'a' (97) there.
    if (x.spelt_to == 0 || y.spelt_to == 0)
        return compare_ignoring_case(a, b);
    const int spelt = std::string_view(a + x.spelt_from, x.spelt_to - x.spelt_from)
                          .compare(std::string_view(b + y.spelt_from, y.spelt_to - y.spelt_from));
    return spelt != 0 ? spelt : compare_ignoring_case(a + x.spelt_to, b + y.spelt_to);
}

void file_index_set_spinner(void (*spinner)())
{
    spinner_hook = spinner;
}

int file_index_build(const listing_bounds& bounds, bool sweep)
{
    if (built)
        return 0;
    // The difference of the process-wide counter gives only this build's sweeps.
    const long before = listing_counts.swept;
    build_index(bounds, sweep);
    return int(listing_counts.swept - before);
}

char** file_index_list()
{
    // Never sweeps; an index already built, with any bounds, is used as it stands.
    file_index_build(kListingBounds, false);
    return unique_names;
}

listing_work file_index_work_done()
{
    return listing_counts;
}

bool file_index_cut()
{
    return built && listing_counts.cut;
}

int file_index_find(const char* name)
{
    // Does not build: before a build every name is absent.
    if (!built || entries.count == 0)
        return -1;
    file_index_entry* first = all_entries();
    file_index_entry* last = first + entries.count;
    // The first of a group of equal names has the lowest priority number.
    file_index_entry* hit = std::lower_bound(first, last, name, [](const file_index_entry& e, const char* key) {
        return file_index_compare_names(e.relative_name, key) < 0;
    });
    if (hit == last || file_index_compare_names(hit->relative_name, name) != 0)
        return -1;
    return static_cast<int>(hit - first);
}

bool file_index_not_a_file(const char* name)
{
    // Valid only because not_files was sorted by this same order in build_index.
    return std::binary_search(not_files.begin(), not_files.end(), std::string(name),
                              [](const std::string& a, const std::string& b) {
                                  return file_index_compare_names(a.c_str(), b.c_str()) < 0;
                              });
}

int file_index_first_in(const char* folder)
{
    if (!built)
        return 0;
    const std::string below = std::string(folder) + "/";
    file_index_entry* first = all_entries();
    // For folder "demos" the key is "demos/", which sorts before every longer name it begins.
    return int(std::lower_bound(first, first + entries.count, below.c_str(),
                                [](const file_index_entry& e, const char* key) {
                                    return file_index_compare_names(e.relative_name, key) < 0;
                                }) -
               first);
}

int file_exists(const char* name)
{
    return file_index_find(name) != -1 ? 1 : 0;
}

const file_index_entry* file_index_get(int i)
{
    if (!built || i < 0 || i >= entries.count)
        return nullptr;
    return &all_entries()[i];
}

int file_index_next_of_name(int i)
{
    const file_index_entry* e = file_index_get(i);
    const file_index_entry* next = file_index_get(i + 1);
    // Only the neighbour is looked at: equal names lie together, in priority order.
    return e && next && file_index_compare_names(e->relative_name, next->relative_name) == 0 ? i + 1 : -1;
}

int file_index_describe(int i, char* buffer, int size)
{
    const file_index_entry* e = file_index_get(i);
    if (!e || !buffer || size <= 0)
        return 0;
    // A long pair is cut to size by snprintf; 1 is returned all the same.
    snprintf(buffer, static_cast<size_t>(size), "%s -> %s", e->relative_name, e->container_path);
    return 1;
}

void vfs_shutdown()
{
    for (int i = 0; i < entries.count; ++i)
        mem_free(all_entries()[i].owned_text);
    array_free(&entries);
    mem_free(unique_names);
    unique_names = nullptr;
    archive_identity_forget();
    not_files.clear();
    // Cleared last, so the next file_index_build walks the search folders again.
    built = false;
    search_folders_free();
}
