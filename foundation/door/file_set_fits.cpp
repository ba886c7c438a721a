// Whether a save lands a track folder the next start lists whole: every bound it meets
// is the one constant the start's listing and sweep meet (index/index_entry.h). The
// names the folder holds once the save has landed are the player's, the edit's and the
// ones taken along, with the folders they lie in; the listing reads each of them, the
// game's marked names among them, and the entries of the archives in the folder, and
// leaves out a download past kListingBounds.download_names. A folder deeper than
// kTrackFolderDepth below the track's is one the listing skips. A save's record names
// at most as many entries as the folder holds names (set_record.h).
#include "foundation/door/data_name.h"
#include "foundation/door/data_read.h"
#include "foundation/door/download.h"
#include "foundation/door/file_set.h"
#include "foundation/door/file_set_state.h"
#include "foundation/front_door.h"
#include "foundation/index/index_entry.h"
#include "foundation/index/archive_now.h"
#include "foundation/text/text_util.h"

#include <algorithm>
#include <set>
#include <string>

namespace {

void refuse(file_set* set, const std::string& why)
{
    char line[700];
    format_string(line, sizeof line, "Save of %s refused: %s; nothing was written", set->track.c_str(), why.c_str());
    console_print(line);
    set->failed = true;
}

// Every name below the track a name stands under: "a/b/c" holds "a", "a/b" and itself.
void hold(std::set<std::string>& names, const std::string& below)
{
    for (size_t slash = below.find('/'); slash != std::string::npos; slash = below.find('/', slash + 1))
        names.insert(below.substr(0, slash));
    names.insert(below);
}

// The entries of the player's archive below the track, as the listing counts them.
int archive_entries(const file_set* set, const std::string& below, int most)
{
    FILE* file = data_read_open(set->track + "/" + below, 0, "rb");
    if (!file)
        return 0;
    const int read = archive_read_entries(file, set->root_shown + "/" + below, most, nullptr);
    fclose(file);
    return read;
}

}  // namespace

bool file_set_fits(file_set* set, const std::vector<std::string>& more)
{
    if (set->track.empty() || set->failed)
        return !set->failed;
    const size_t most = size_t(kListingBounds.download_names);
    std::vector<std::string> below;
    for (const pending_file& p : set->pending)
        if (!p.below.empty())
            below.push_back(p.below);
    for (const std::string& name : more)
        if (name.compare(0, set->root.size(), set->root) == 0)
            below.push_back(name.substr(set->root.size()));
    for (const std::string& name : below)
        if (const auto deep = std::count(name.begin(), name.end(), '/'); deep > kTrackFolderDepth) {
            refuse(set, "its file " + data_name_shown(name.c_str()) + " lies " + std::to_string(deep) +
                            " folders below the track's, past the " + std::to_string(kTrackFolderDepth) +
                            " a start lists");
            return false;
        }
    // A held track's folder that could not be looked through whole is saved as before:
    // its edit only replaces what it holds.
    if (set->landing == set_landing::in_place && set->track_looked != track_names::read)
        return true;
    if (set->track_looked == track_names::too_many) {
        refuse(set, "its folder in the user folder holds more than " + std::to_string(most) + " names");
        return false;
    }
    if (set->track_looked == track_names::unknown) {
        refuse(set, "its folder in the user folder could not be looked at");
        return false;
    }
    std::set<std::string> names;
    int archived = 0;
    for (std::string name : set->player_names) {
        if (!name.empty() && name.back() == '/')
            name.pop_back();
        else if (download_is_archive(name.c_str()))
            archived += archive_entries(set, name, int(most));
        names.insert(name);
    }
    for (const std::string& name : below)
        hold(names, name);
    const size_t after = names.size() + set->player_marked + size_t(archived);
    if (after > most) {
        refuse(set, "its folder would hold " + std::to_string(after) + " names, past the " + std::to_string(most) +
                        " a start lists in one download");
        return false;
    }
    set->fitted = set->pending.size() + more.size();
    return true;
}
