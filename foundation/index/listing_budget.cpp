/*
 * Records how a search folder's listing is cut, and removes from the index every entry of a
 * download left out whole. listing_stop and listing_skip both set listing_counts.cut.
 * drop_left_out_downloads reads the left_out and archive_downloads maps the builders fill, so it
 * has effect only once they are filled.
 */
#include "foundation/index/listing_budget.h"

#include "foundation/door/download.h"
#include "foundation/growable_array.h"
#include "foundation/index/folder_names.h"
#include "foundation/memory.h"
#include "platform/qorl_log.h"


void listing_stop(listing_budget& budget, const char* where, const char* why)
{
    // stopped is set after the test, so only the first stop writes a line.
    if (!budget.stopped)
        qorl_log("Listing stopped in %s: %s\n", where, why);
    listing_counts.cut = true;
    budget.stopped = true;
}

void listing_skip(listing_budget& budget, const char* where, const char* why)
{
    // Past the bound the listing goes on: only the lines stop.
    if (--budget.skips_left >= 0)
        qorl_log("Listing skipped %s: %s\n", where, why);
    else if (budget.skips_left == -1)
        qorl_log("Listing skipped %s: %s; past %d folders skipped, the next are skipped without a line\n", where, why,
                 budget.bounds.skipped);
    listing_counts.cut = true;
}

std::string track_download_of(const char* relative_name)
{
    const download_name d = download_of(relative_name);
    return d.kind == download_kind::track ? std::string(relative_name, d.key) : std::string();
}

void drop_left_out_downloads(growable_array* entries, const std::vector<listing_budget>& budgets)
{
    bool any = false;
    for (const listing_budget& b : budgets)
        any = any || !b.left_out.empty();
    // With nothing left out, the entries are not walked at all.
    if (!any)
        return;
    auto* all = static_cast<file_index_entry*>(entries->items);
    // The array is compacted in place: kept entries keep their order, and a dropped entry's text
    // is freed.
    int kept = 0;
    for (int i = 0; i < entries->count; ++i) {
        file_index_entry& e = all[i];
        bool dropped = false;
        // A loose entry's priority indexes budgets; its download is the track folder its relative
        // name lies in.
        if (e.priority >= 0 && size_t(e.priority) < budgets.size()) {
            const std::string download = track_download_of(e.relative_name);
            dropped = !download.empty() && budgets[size_t(e.priority)].left_out.count(download);
        } else {
            // An archive entry's download is found by its priority in whichever budget recorded
            // that archive, the first match deciding.
            for (const listing_budget& b : budgets) {
                auto found = b.archive_downloads.find(e.priority);
                if (found != b.archive_downloads.end()) {
                    dropped = b.left_out.count(found->second) > 0;
                    break;
                }
            }
        }
        if (dropped)
            mem_free(e.owned_text);
        else
            all[kept++] = e;
    }
    entries->count = kept;
}
