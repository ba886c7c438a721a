/*
 * Charges the walk's reading to the download being listed (l.dl), or to the search folder's budget
 * when there is none, and settles what becomes of a download past its bound. walk_download_at sets
 * a download's counters. walk_charge_name, walk_keep_name, walk_skip and walk_ended spend and test
 * them while its folders are read, and walk_download_end settles the result. A game folder (own)
 * counts the names it cut; any other download past its bound has its entries dropped and its name
 * put in left_out.
 */
#include "foundation/index/listing_downloads.h"

#include "foundation/growable_array.h"
#include "foundation/index/index_entry.h"
#include "foundation/index/listing_budget.h"
#include "foundation/index/folder_names.h"
#include "platform/qorl_log.h"

name_charge walk_charge_name(listing_walk& l)
{
    // The counter falls before the test, so a bound of 10000 takes 10000 names and the next one is
    // reported passed.
    if (l.dl)
        return --l.dl->names_left < 0 ? name_charge::download_passed : name_charge::taken;
    return --l.budget.names_left < 0 ? name_charge::total_passed : name_charge::taken;
}

void walk_skip(listing_walk& l, const std::string& dir, const char* why)
{
    if (!l.dl) {
        listing_skip(l.budget, walk_shown(dir), why);
    } else if (--l.dl->skips_left >= 0) {
        qorl_log("Listing skipped %s: %s\n", walk_shown(dir), why);
    } else {
        // A game folder keeps what it listed, and says so with the skip that ends it.
        if (l.dl->own && l.dl->skips_left == -1)
            qorl_log("Listing skipped %s: %s; past %d folders skipped, no other folder of %s is listed\n",
                     walk_shown(dir), why, l.budget.bounds.skipped, walk_shown(l.dl->path));
        l.dl->passed = true;
        l.dl->why = "too many folders skipped";
    }
    listing_counts.cut = true;
}

bool walk_ended(listing_walk& l)
{
    if (!l.dl || !l.dl->passed)
        return false;
    // The names a game folder cut; the folders past its skips its skip line told.
    if (l.dl->own && l.dl->skips_left >= 0)
        ++l.dl->cut;
    return true;
}

name_kept walk_keep_name(listing_walk& l)
{
    if (!l.dl)
        return name_kept::kept;
    if (l.dl->own) {
        // keep_left bounds the names kept, apart from names_left, which bounds the names read.
        if (l.dl->keep_left <= 0) {
            ++l.dl->cut;
            return name_kept::cut;
        }
        --l.dl->keep_left;
        return name_kept::kept;
    }
    return l.dl->passed ? name_kept::ended : name_kept::kept;
}

walk_download walk_download_at(const listing_bounds& b, const std::string& dir, int fd, bool own)
{
    walk_download d;
    d.path = dir;
    d.fd = fd;
    // With kListingBounds, a game folder may read 100000 names in one folder but keep 10000; any
    // other download reads 10000 in all.
    d.names_left = own ? b.folder_names : b.download_names;
    d.skips_left = b.skipped;
    if (own) {
        d.own = true;
        d.keep_left = b.download_names;
    }
    return d;
}

void walk_download_end(listing_walk& l, const walk_download& d, const std::string& relative, int first)
{
    if (d.cut > 0 || d.passed)
        listing_counts.cut = true;
    if (d.own) {
        if (d.cut > 0)
            qorl_log("Listing shortened %s: names past %d left out: %d\n", walk_shown(d.path),
                     l.budget.bounds.download_names, d.cut);
        return;
    }
    if (!d.passed) {
        // A download read within its bound records what it has left, which the archives in it are
        // then charged against.
        l.budget.downloads_left[relative] = d.names_left;
        return;
    }
    // Every entry added from first on came from this download, so all of them go.
    index_entries_drop(l.entries, first);
    l.budget.left_out.insert(relative);
    qorl_log("Listing skipped %s: %s in one download\n", walk_shown(d.path), d.why);
}
