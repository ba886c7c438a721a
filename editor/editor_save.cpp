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
// from then on the user folder's folder alone brings the track. Each is checked to fit
// what the next start lists before a byte of it is copied. took: the line for the log
// once the set is in place.
take_copied take_track_along(file_set* set, const std::string& track, std::string& took)
{
    if (track.empty())
        return take_copied::whole;
    const std::string prefix = "@" + track + "/";
    std::vector<std::string> written;
    for (const std::string& name : file_set_names(set))
        if (name.compare(0, prefix.size(), prefix) == 0)
            written.push_back(name.substr(prefix.size()));
    track_take take;
    track_take_list(take, track, written, file_set_track_names(set));
    if (take.refused)
        return take_copied::failed;
    std::vector<std::string> names;
    for (const taken_file& file : take.files)
        names.push_back(file.name);
    if (!file_set_fits(set, names))
        return take_copied::failed;
    if (take.files.empty())
        return take_copied::whole;
    char line[1400];
    const int64_t bytes = file_set_bytes(set) + take.bytes;
    if (bytes > editor_save_bytes_max) {
        format_string(line, sizeof line,
                      "Save of %s refused: with the %zu files it takes along it would write %lld bytes, past the "
                      "%lld bytes a save may write; nothing was written",
                      track.c_str(), take.files.size(), (long long)bytes, (long long)editor_save_bytes_max);
        console_print(line);
        return take_copied::failed;
    }
    const take_copied copied = track_take_copy(set, take, editor_save_bytes_max - file_set_bytes(set));
    format_string(line, sizeof line, "Track %s: saved whole into the user folder, with the %zu files %s brings of it",
                  track.c_str(), take.files.size(), data_name_shown(take.from.c_str()).c_str());
    took = line;
    return copied;
}

// One go of the save: its outcome, changed when a file taken along changed while it was
// copied (nothing of the go is left then).
take_copied save_once(const std::string& track)
{
    file_set* set = file_set_begin(track);
    bool ok = write_billboards(set) == 1;
    ok = write_statues(set) == 1 && ok;
    ok = terrain_save(editor_state.terrain, set) == 1 && ok;
    ok = write_timing_gates(set) == 1 && ok;
    ok = write_edinfo(set) == 1 && ok;
    std::string took;
    const take_copied taken = ok ? take_track_along(set, track, took) : take_copied::failed;
    if (taken == take_copied::changed) {
        file_set_abandon(set);
        return taken;
    }
    if (!ok || taken != take_copied::whole)
        file_set_fail(set);
    // A file the load could not read, or whose left-out lines are more than a save
    // writes back, stays as it was: its edits are not on disk, and the status says so.
    const std::string kept = kept_files_text(file_set_kept(set));
    if (!file_set_commit(set)) {
        editor_state.status_text = "Save failed!";
        return take_copied::failed;
    }
    if (!took.empty())
        qorl_log("%s\n", took.c_str());
    if (kept.empty()) {
        editor_state.terrain->change_flags &= ~2;
        editor_state.status_text = "Saved!";
        return take_copied::whole;
    }
    static std::string partly;
    partly = "Saved, but " + kept;
    editor_state.status_text = partly.c_str();
    return take_copied::whole;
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
    // A file that changes while it is taken along never lands: the save starts again
    // once, from the download as it stands then.
    if (save_once(track) != take_copied::changed)
        return;
    qorl_log("Save of %s: a file it takes along changed while it was copied; the save starts again\n", track.c_str());
    if (save_once(track) != take_copied::changed)
        return;
    const std::string line = "Save of " + track + " refused: the files it takes along changed while they were copied; "
                             "nothing was written, and the edit is still open";
    console_print(line.c_str());
    editor_state.status_text = "Save failed!";
}
