#include "editor/editor_save.h"

#include "editor/edinfo.h"
#include "editor/editor_state.h"
#include "editor/track_take.h"
#include "foundation/door/data_name.h"
#include "foundation/door/download.h"
#include "foundation/door/file_set.h"
#include "foundation/front_door.h"
#include "foundation/index/leftover_sweep.h"
#include "foundation/text/text_util.h"
#include "foundation/vfs/vfs.h"
#include "platform/qorl_log.h"
#include "terrain/billboards.h"
#include "terrain/refused_tail.h"
#include "terrain/statues.h"
#include "terrain/terrain_files.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"

#include <cstring>
#include <string>
#include <vector>

int64_t editor_save_bytes_max = kSaveBytesMax;

namespace {

// The temporaries and kept old files a killed save left in the folder (up to a few
// hundred MB with the heights and shading), removed before this save makes its own.
void sweep_leftovers(const char* folder)
{
    if (!folder || !*folder)
        return;
    leftover_sweep_folder("@" + std::string(folder));
}

// The files of the track a save left as they stood, for its status: "a, b and c kept
// as they were: <why>", one part for each reason; empty when none was kept.
std::string kept_files_text(const std::vector<std::pair<std::string, at_name>>& kept)
{
    const struct {
        at_name why;
        std::string text;
    } reasons[] = {
        {at_name::too_long, "what the load left out is over " + std::to_string(kRefusedTailMax >> 20) + " MiB"},
        {at_name::unreadable, "the load could not read them"}};
    std::string text;
    for (const auto& reason : reasons) {
        std::vector<std::string> names;
        for (const auto& [name, why] : kept)
            if ((why == at_name::too_long) == (reason.why == at_name::too_long))
                names.push_back(name);
        if (names.empty())
            continue;
        text += text.empty() ? "" : "; ";
        for (size_t k = 0; k < names.size(); ++k)
            text += std::string(k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
        text += " kept as they were: " + reason.text;
    }
    return text;
}

// The first save of a track the user folder does not hold takes along, in its own set,
// every file the track's download brings of it that the save does not write itself:
// from then on the user folder's folder alone brings the track. took: the line for the
// log once the set is in place. False, with one line, when the track cannot be taken
// along whole within the bytes a save may write.
bool take_track_along(file_set* set, const std::string& track, std::string& took)
{
    if (track.empty())
        return true;
    const std::string prefix = "@" + track + "/";
    std::vector<std::string> written;
    for (const std::string& name : file_set_names(set))
        if (name.compare(0, prefix.size(), prefix) == 0)
            written.push_back(name.substr(prefix.size()));
    const track_take take = track_take_list(track, written);
    if (take.refused)
        return false;
    if (take.files.empty())
        return true;
    char line[1400];
    const int64_t bytes = file_set_bytes(set) + take.bytes;
    if (bytes > editor_save_bytes_max) {
        format_string(line, sizeof line,
                      "Save of %s refused: with the %zu files it takes along it would write %lld bytes, past the "
                      "%lld bytes a save may write",
                      track.c_str(), take.files.size(), (long long)bytes, (long long)editor_save_bytes_max);
        console_print(line);
        return false;
    }
    for (const taken_file& file : take.files) {
        // The bytes as they stand in the download, a ".gz" entry still packed.
        vfs_file* from = vfs_open_entry(file.entry);
        const bool copied = file_set_take(set, file.name, from, file.size, file.last) == 1;
        if (from)
            vfs_close(from);
        if (!copied) {
            format_string(line, sizeof line, "Save of %s refused: its file %s could not be copied from %s",
                          track.c_str(), data_name_shown(file.name.c_str()).c_str(),
                          data_name_shown(take.from.c_str()).c_str());
            console_print(line);
            return false;
        }
    }
    format_string(line, sizeof line, "Track %s: saved whole into the user folder, with the %zu files %s brings of it",
                  track.c_str(), take.files.size(), data_name_shown(take.from.c_str()).c_str());
    took = line;
    return true;
}

}  // namespace

void editor_save()
{
    if (!editor_state.initialised)
        return;
    sweep_leftovers(track_folder);
    if (!track_folder || strcmp(terrain_folder(), track_folder) != 0)
        sweep_leftovers(terrain_folder());
    const std::string track = track_folder ? download_of((std::string(track_folder) + "/x").c_str()).track() : "";
    file_set* set = file_set_begin(track);
    bool ok = write_billboards(set) == 1;
    ok = write_statues(set) == 1 && ok;
    ok = terrain_save(editor_state.terrain, set) == 1 && ok;
    ok = write_timing_gates(set) == 1 && ok;
    ok = write_edinfo(set) == 1 && ok;
    std::string took;
    if (!ok || !take_track_along(set, track, took))
        file_set_fail(set);
    // A file the load could not read, or whose left-out lines are more than a save
    // writes back, stays as it was: its edits are not on disk, and the status says so.
    const std::string kept = kept_files_text(file_set_kept(set));
    if (!file_set_commit(set)) {
        editor_state.status_text = "Save failed!";
        return;
    }
    if (!took.empty())
        qorl_log("%s\n", took.c_str());
    if (kept.empty()) {
        editor_state.terrain->change_flags &= ~2;
        editor_state.status_text = "Saved!";
        return;
    }
    static std::string partly;
    partly = "Saved, but " + kept;
    editor_state.status_text = partly.c_str();
}
