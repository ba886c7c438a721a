// The editor's save on a small terrain: every file written as one set, old or new at
// every stop, the first save of a download's track whole or absent, leftovers swept,
// links and pipes in the track folder replaced, never written through.
#include "editor/editor_commands.h"
#include "editor/editor_keys.h"
#include "editor/editor_state.h"
#include "editor/editor_widgets.h"
#include "editor/gradients.h"
#include "platform/qorl_window.h"
#include "race/program/controls.h"
#include "editor_key_fixture.h"
#include "editor_test_folder.h"
#include "first_save_fixture.h"
#include "support/fresh_process.h"
#include "support/console_capture.h"
#include "support/test_support.h"
#include "foundation/index/file_index.h"
#include "foundation/index/leftover_sweep.h"
#include "foundation/growable_array.h"
#include "foundation/door/door_faults.h"
#include "foundation/door/file_set_faults.h"
#include "foundation/door/game_stamp.h"
#include "foundation/door/set_record.h"
#include "foundation/os_paths.h"
#include "foundation/vfs/vfs.h"
#include "support/archive_bytes.h"
#include "support/game_leftover.h"
#include "support/file_size_limit.h"
#include "terrain/billboards.h"
#include "terrain/statues.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_state.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <regex>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using edtest::in_track_folder;
using edtest::folder_files;
using edtest::key_fixture;
using edtest::status;
using edtest::first_save;
using edtest::files_below;
using edtest::load_heights;
using edtest::loaded;
using edtest::marked_below;
using edtest::names_below;
using edtest::put_files;
using edtest::read_name;
using edtest::refuse_links;
using edtest::refused_with;

TEST(EditorSave, OneSetReplacesAllOrNothing)
{
    in_track_folder([](bvtest::TempDir& root) {
        bvtest::Problems p;
        key_fixture f;
        const std::string folder = root / "user/Brovanta/tracks/t";
        first_track_statue = 0;
        first_track_billboard = 0;
        create_statue(10, 1, 10, 0.5f, nullptr, "a.png", nullptr);
        gradient_new();
        key_fixture::press('s');
        p.same(status(), "Saved!", "a complete save");
        p.check((f.terrain.change_flags & 2) == 0, "saved clears bit 2");
        const auto saved = folder_files(folder);
        for (const char* name : {"billboards", "timing_gates", "terrain.png", "terrain.hf", "statues", "edinfo"})
            p.check(saved.count(name) == 1, std::string("saved ") + name);

        create_statue(20, 1, 20, 0.5f, nullptr, "a.png", nullptr);
        // The heights go in through one file more than the folder keeps.
        const int set_files = int(saved.size()) + 1;
        for (int k = 1; k <= set_files + 1; ++k)
            for (int stage = 0; stage < 3; ++stage) {
                file_set_test_faults({.fail_file = k, .fail_stage = stage});
                f.terrain.change_flags = 7;
                key_fixture::press('s');
                file_set_test_faults({});
                if (k > set_files)
                    continue;
                const std::string what = "file " + std::to_string(k) + " stage " + std::to_string(stage);
                p.check(folder_files(folder) == saved, what + " leaves the previous files");
                p.same(status(), "Save failed!", what);
                p.check((f.terrain.change_flags & 2) != 0, what + " keeps bit 2");
            }
        // Objects the track's script made are never written into the track's files.
        track_objects_from_script = 1;
        create_statue(99, 1, 99, 0.5f, nullptr, "script.png", nullptr);
        create_billboard(99, 0, 99, 1, 1, "script.png");
        track_objects_from_script = 0;
        key_fixture::press('s');
        p.same(status(), "Saved!", "saved with script objects");
        const std::string statues_text = bvtest::read_file(folder + "/statues");
        p.check(statues_text.find("script.png") == std::string::npos &&
                    bvtest::read_file(folder + "/billboards").find("script.png") == std::string::npos &&
                    statues_text.find("a.png") != std::string::npos,
                "the script's objects stay out of the saved files");
        // A folder squatting on a file's name: the files renamed before it go back.
        std::remove((folder + "/statues").c_str());
        bvtest::make_dirs(folder + "/statues/x");
        const auto before = folder_files(folder);
        key_fixture::press('s');
        p.same(status(), "Save failed!", "a real failure");
        p.check(folder_files(folder) == before, "a real failure leaves the previous files");
        return p.text;
    });
}

// A save stopped after each of its steps on the disk, as a killed game stops it, with
// every rename in succeeding and with the last one failing (so that the stops fall in
// the putting back too), over the old track as saved and over one without its image
// (its ground flat), and then the next start's sweep: each name holds its old or its
// new bytes (terrain.hf also the new header with the new samples inline), nothing the
// save left stays, the heights load exactly as the old track or the new one, never the
// new image under the old range or the reverse, and the next save writes the new
// files. On a file system that refuses hard links, whichever way link() says so, the
// same holds, with one line in the log for the run.
TEST(EditorSave, AStopAtAnyStepLeavesEachFileOldOrNew)
{
    in_track_folder([](bvtest::TempDir& root) {
        bvtest::Problems p;
        key_fixture f;
        const std::string folder = root / "user/Brovanta/tracks/t";
        const size_t points = size_t(f.terrain.size) * size_t(f.terrain.size);
        for (size_t k = 0; k < points; ++k)
            f.terrain.heights[k] = float(k % 7);
        create_statue(10, 1, 10, 0.5f, nullptr, "a.png", nullptr);
        key_fixture::press('s');
        p.same(status(), "Saved!", "the old track saved");
        const auto saved_files = folder_files(folder);
        const auto no_image = [&] {
            auto files = saved_files;
            files.erase("terrain.png");
            return files;
        }();

        // A new minimum and maximum: both heights files change, and the ground of a
        // header without its image lies elsewhere too.
        f.terrain.heights[3] = 25.0f;
        f.terrain.heights[5] = -3.0f;
        create_statue(20, 1, 20, 0.5f, nullptr, "b.png", nullptr);
        key_fixture::press('s');
        const auto new_files = folder_files(folder);
        const auto new_load = load_heights();
        p.check(new_load.heights.size() == points, "the new track loads");
        for (const auto& [name, bytes] : saved_files)
            p.check(new_files.count(name) == 1, "the new save has " + name);
        // The new samples inline: the image's samples, which the digest takes as they
        // stand in the file.
        const std::string new_hf = new_files.at("terrain.hf");
        const auto is_bridge = [&](const std::string& held) {
            return held.size() == new_hf.size() + 1 + 2 * points &&
                   held.compare(0, new_hf.size() + 1, new_hf + ":") == 0;
        };

        const ConsoleCapture log;
        // Without hard links over the saved track only: the image plays no part in how
        // a file is kept aside. 0: links work.
        struct old_case {
            const std::map<std::string, std::string>* files;
            int refused;
        };
        for (const auto& [old_files, refused] :
             {old_case{&saved_files, 0}, old_case{&no_image, 0}, old_case{&saved_files, EPERM},
              old_case{&saved_files, EOPNOTSUPP}, old_case{&saved_files, EXDEV}, old_case{&saved_files, EMLINK},
              old_case{&saved_files, ENOSYS}}) {
            put_files(folder, *old_files);
            const auto old_load = load_heights();
            p.check(old_load.heights.size() == points && old_load.heights != new_load.heights &&
                        old_load.digest != new_load.digest,
                    "the old track differs");
            const std::string kind = (refused ? std::string("links refused with ") + strerror(refused) + ", "
                                              : std::string()) +
                                     (old_files == &saved_files ? "saved" : "no image");
            refused_with = refused;
            const auto link = refused ? refuse_links : nullptr;
            door_set_faults({.link = link});
            // The heights pass through one file more than the folder keeps; the last one
            // failing puts back every one. The other ways of refusing links take the same
            // steps as EPERM once the copy is chosen: each is stopped on the way in only.
            for (const int failing : {0, int(new_files.size()) + 1}) {
                if (failing != 0 && refused != 0 && refused != EPERM)
                    continue;
                int stop = 0;
                for (; stop < 100; ++stop) {
                    put_files(folder, *old_files);
                    file_set_test_faults({.fail_file = failing, .fail_stage = 2, .stop_after = stop});
                    const size_t said = log.text().size();
                    key_fixture::press('s');
                    file_set_test_faults({});
                    // A failing save ran to its end once its failed rename is put back whole.
                    const bool failed = log.text().find("in place: Input/output error", said) != std::string::npos;
                    const bool ended =
                        status() == "Saved!" || (failing != 0 && failed && folder_files(folder) == *old_files);
                    const std::string what =
                        kind + " failing " + std::to_string(failing) + " stop " + std::to_string(stop);
                    // The next start: a fresh index, whose listing sweeps.
                    vfs_shutdown();
                    file_index_build(kListingBounds, true);
                    const auto now = folder_files(folder);
                    for (const auto& [name, held] : now)
                        p.check(new_files.count(name) == 1 || old_files->count(name) == 1,
                                what + ": after the next start the folder has no " + name);
                    for (const auto& [name, bytes] : new_files) {
                        const bool was = old_files->count(name) == 1;
                        const bool has = now.count(name) == 1;
                        const bool bridge = name == "terrain.hf" && has && is_bridge(now.at(name));
                        p.check((!has && !was) || (has && was && now.at(name) == old_files->at(name)) ||
                                    (has && now.at(name) == bytes) || bridge,
                                what + ": after the next start " + name + " holds its old or new bytes");
                    }
                    const auto heights = load_heights();
                    p.check(heights == old_load || heights == new_load,
                            what + ": the heights load as the old track or the new one exactly");
                    key_fixture::press('s');
                    p.same(status(), "Saved!", what + ": the next save");
                    p.check(folder_files(folder) == new_files, what + ": the next save writes the new files");
                    if (ended)
                        break;
                }
                p.check(stop > 4 && stop < 100, kind + " the save ran to its end: " + std::to_string(stop));
            }
        }
        door_set_faults({});
        const std::string said = log.text();
        const std::string line = "No hard links in '" + folder + "': a save keeps a copy of each old file aside\n";
        const size_t at = said.find(line);
        p.check(at != std::string::npos && said.find(line, at + 1) == std::string::npos,
                "the log says once that hard links are refused:\n" + said.substr(0, 2000));
        return p.text;
    });
}


// A track a stranger's archive brings (the ground an earlier save made, and files of
// its own, among them a picture and heights of the ground's names in folders below the
// track's), saved first over the player's folder of a lap and a title and over no
// folder at all: the first save takes the download's files along, but the time trial's
// records (packed ones too), the files the save writes itself and those the player
// holds in any letter case; a file below a name another file holds is left out with
// one line. Each file is written out and the set goes to the disk with one barrier.
// Stopped after each of its steps on the disk, as a killed game stops it, and the pack
// then updated, the next start loads the update's track, or the whole saved one once
// the save's heights landed, and the next save finishes it. A save failing at any
// file's step, or refused (past the bytes a save may write, on both sides and with the
// edit's own files charged; an entry of a 2 GB hole; the archive gone; an entry running
// past its end; a full disk), leaves what was there: the player's files, or no folder.
TEST(EditorSave, AFirstSaveIsWholeOrAbsentWhereverItStops)
{
    in_track_folder([](bvtest::TempDir& root) {
        bvtest::Problems p;
        key_fixture f;
        first_save s(f, root);
        const std::map<std::string, std::string> edit = files_below(s.folder);   // the names a save writes
        s.make_pack({{"tileinfo", "TILES"}, {"sub/x.png.gz", "PACKED"}, {"desc", "Theirs"}, {"zz", "A FILE"},
                     {"zz/x", "BELOW A FILE"}, {"fastlap.bvdemo", "THEIR LAP"}, {"lastlap.bvdemo", "THEIR LAP"},
                     {"fastlap.bvdemo.gz", "THEIR PACKED LAP"}, {"sub/terrain.png", "NOT THE GROUND"},
                     {"old/terrain.hf", "NOT THE HEIGHTS"}});
        s.players = {{"lastlap.bvdemo", "MY LAP"}, {"DESC", "Mine"}};
        s.before();
        const loaded old_load = load_heights();
        for (size_t k = 0; k < size_t(f.terrain.size) * size_t(f.terrain.size); ++k)
            f.terrain.heights[k] = float(k % 5);
        const ConsoleCapture log;
        const os_flush_counts flushes = os_flushes_made();
        p.same(s.save(), "Saved!", "the first save");
        const os_flush_counts flushed = os_flushes_made();
        const auto whole = files_below(s.folder);
        // Every file the save wrote (the heights' header twice, the first with its
        // samples inline) and its record, each written out, then one barrier.
        p.same(std::to_string(flushed.written_out - flushes.written_out) + " " +
                   std::to_string(flushed.barriers - flushes.barriers) + " " +
                   std::to_string(flushed.whole - flushes.whole),
               std::to_string(whole.size() - s.players.size() + 2) + " 1 0", "the set's flushes");
        for (const auto& [name, bytes] : std::map<std::string, std::string>{
                 {"tileinfo", "TILES"}, {"sub/x.png.gz", "PACKED"}, {"zz", "A FILE"}, {"lastlap.bvdemo", "MY LAP"},
                 {"DESC", "Mine"}, {"fastlap.bvdemo", "(none)"}, {"desc", "(none)"}, {"zz/x", "(none)"},
                 {"fastlap.bvdemo.gz", "(none)"}, {"sub/terrain.png", "NOT THE GROUND"},
                 {"old/terrain.hf", "NOT THE HEIGHTS"}})
            p.same(whole.count(name) ? whole.at(name) : "(none)", bytes, "the saved track's " + name);
        p.check(whole.count("terrain.hf") && whole.count("billboards"), "the edit saved");
        const std::string clash = "Save of tracks/t: 1 files the track's download brings left out, each at a name "
                                  "another file of the track holds: zz/x first\n";
        p.check(log.text().find(clash) != std::string::npos, "no line " + clash + log.text());
        s.start_again();
        const loaded new_load = load_heights();
        p.check(new_load.heights.size() == old_load.heights.size() && new_load != old_load, "the edit loads");

        for (const bool folder_first : {true, false}) {
            s.folder_first = folder_first;
            const std::string start = folder_first ? "over the player's folder, " : "over no folder, ";
            s.before();
            p.same(s.save(), "Saved!", start + "the first save");
            const auto saved_whole = files_below(s.folder);
            p.check(saved_whole.count("tileinfo") && saved_whole.count("old/terrain.hf") &&
                        saved_whole.count("lastlap.bvdemo") == size_t(folder_first),
                    start + "the whole track saved");
            int stop = 0;
            for (; stop < 100; ++stop) {
                s.before();
                const bool ended = s.save({.stop_after = stop}) == "Saved!";
                const bool landed = bvtest::file_exists(s.folder + "/terrain.hf");
                // The pack updated before the next start: a new tile list.
                auto update = s.pack;
                for (auto& [name, bytes] : update)
                    if (name == "tracks/t/tileinfo")
                        bytes = "TILES-V2";
                bvtest::write_file(s.archive, bvtest::saf_bytes(update));
                s.start_again();
                const std::string what = start + "stop " + std::to_string(stop) + ": ";
                p.check(!ended || landed, what + "saved without its heights");
                p.check(load_heights() == (landed ? new_load : old_load),
                        what + "the heights load as the update's, or the edit's once they landed");
                scan_tracks();
                p.check(track_list_find_exact("tracks/t") >= 0, what + "the track listed");
                p.same(read_name("@tracks/t/tileinfo") + read_name("@tracks/t/sub/x.png.gz") +
                           read_name("@tracks/t/sub/terrain.png") + read_name("@tracks/t/lastlap.bvdemo"),
                       std::string(landed ? "TILES" : "TILES-V2") + "PACKEDNOT THE GROUND" +
                           (folder_first ? "MY LAP" : landed ? "(none)" : "THEIR LAP"),
                       what + "the track's own files, all of the update's until the heights landed");
                const auto left = marked_below(s.user + "/tracks");
                p.check(left.empty(), what + "the next start left a leftover: " + (left.empty() ? "" : left[0]));
                p.check(!bvtest::file_exists(s.folder + "/fastlap.bvdemo") &&
                            !bvtest::file_exists(s.folder + "/fastlap.bvdemo.gz") &&
                            (folder_first || !landed || bvtest::file_exists(s.folder + "/desc")),
                        what + "the download's record taken, or its title lost");
                s.write_pack();
                s.start_again();
                p.same(s.save(), "Saved!", what + "the next save");
                p.check(files_below(s.folder) == saved_whole, what + "the next save leaves the whole track");
                if (ended)
                    break;
            }
            p.check(stop > 10 && stop < 100, start + "the save ran to its end: " + std::to_string(stop));

            // A save failing at any file's open, writing or placing changes nothing.
            for (int k = 1; k <= int(saved_whole.size()) + 8; ++k)
                for (int stage = 0; stage < 3; ++stage) {
                    s.before();
                    const std::string result = s.save({.fail_file = k, .fail_stage = stage});
                    p.check(result == "Saved!" || s.left_as_before(), start + "file " + std::to_string(k) +
                                                                          " stage " + std::to_string(stage) +
                                                                          ": a failed save left files or folders");
                }

            // The bytes a save may write, on both sides, the edit's own files charged too:
            // the files taken along alone are within a bound the whole save passes.
            s.before();
            editor_save_bytes_max = 0;
            p.same(s.save(), "Save failed!", start + "a save past its bytes");
            const std::string said = log.text();
            const size_t at = said.rfind(" it would write ");
            const long long bytes = at == std::string::npos ? 0 : std::stoll(said.substr(at + 16));
            long long taken = 0;
            for (const auto& [name, held] : saved_whole)
                if (!edit.count(name) && !s.players.count(name))
                    taken += (long long)held.size();
            p.check(taken > 0 && bytes > taken, start + "bytes to write " + std::to_string(bytes) + ", taken " +
                                                    std::to_string(taken));
            for (const long long max : {taken, bytes - 1, bytes}) {
                s.before();
                editor_save_bytes_max = max;
                p.same(s.save(), max == bytes ? "Saved!" : "Save failed!", start + "the bound at " + std::to_string(max));
                p.check(max == bytes || s.left_as_before(), start + "past the bound, files written");
            }
            editor_save_bytes_max = kSaveBytesMax;

            // Whatever refuses the copy of a file taken along: nothing is left.
            struct refusal {
                const char* what;
                std::function<void()> meet, mend;
            };
            const std::string away = s.user + "/away.saf";
            auto short_pack = s.pack;
            short_pack.emplace_back("tracks/t/short", "SHORT");
            std::string cut = bvtest::saf_bytes(short_pack);
            cut.replace(cut.find("5 tracks/t/short\n"), 17, "9 tracks/t/short\n");
            const std::vector<refusal> refusals = {
                {"the archive gone", [&] { std::filesystem::rename(s.archive, away); },
                 [&] { std::filesystem::rename(away, s.archive); }},
                {"an entry past the archive's end",
                 [&] {
                     bvtest::write_file(s.archive, cut);
                     s.before();
                 },
                 [&] { s.write_pack(); }},
            };
            for (const refusal& r : refusals) {
                s.before();
                r.meet();
                p.same(s.save(), "Save failed!", start + r.what);
                p.check(s.left_as_before(), start + r.what + ": files or folders left");
                r.mend();
            }
            {
                s.before();
                const bvtest::FileSizeLimit full(64);
                p.same(s.save(), "Save failed!", start + "a full disk");
                p.check(s.left_as_before(), start + "a full disk: files or folders left");
            }
            // An archive of a few bytes whose last entry is a hole of 2 GB.
            auto holed_pack = s.pack;
            holed_pack.emplace_back("tracks/t/huge", "");
            std::string holed = bvtest::saf_bytes(holed_pack);
            holed.replace(holed.find("0 tracks/t/huge\n"), 16, "2000000000 tracks/t/huge\n");
            bvtest::write_file(s.archive, holed);
            p.check(truncate(s.archive.c_str(), off_t(holed.size()) + 2000000000) == 0, "the hole made");
            s.before();
            const long long written = bvtest::bytes_written();
            p.same(s.save(), "Save failed!", start + "a save taking a hole of 2 GB");
            p.check(bvtest::bytes_written() - written < (8 << 20),
                    start + "bytes written: " + std::to_string(bvtest::bytes_written() - written));
            p.check(s.left_as_before(), start + "the hole's save wrote files");
            p.check(log.text().find("past the 1073741824 bytes a save may write") != std::string::npos,
                    "no line for the hole");
            s.write_pack();
        }
        return p.text;
    });
}

namespace {

// What the commit's seam puts into the track's folder: a file of the player's.
std::string put_at, put_bytes;

void player_puts_a_file()
{
    // A new file, as an editor saving by a rename puts one.
    std::filesystem::remove(put_at);
    bvtest::write_file(put_at, put_bytes);
}

}  // namespace

// A first save meets what the player has in the track's folder, and what the file
// system gives: a file the player puts at a taken name while the save runs stays; the
// player's file in another letter case keeps the pack's out, below the top too; a pack
// spread over 100 folders saves within a limit of 64 open files, and a failed save of it
// leaves no temporary and no folder in any of them; where the file system has neither
// the no-replace rename nor hard links, the save still lands; a folder of the player's
// too full to look through, or one of its folders that may not be read, refuses the
// save with a line that says so.
TEST(EditorSave, AFirstSaveMeetsWhatThePlayerHasThere)
{
    in_track_folder([](bvtest::TempDir& root) {
        bvtest::Problems p;
        key_fixture f;
        first_save s(f, root);
        std::map<std::string, std::string> more = {{"tileinfo", "TILES"}, {"sub/x.png.gz", "PACKED"}};
        for (int k = 0; k < 100; ++k)
            more["f" + std::to_string(100 + k) + "/x"] = "FOLDER " + std::to_string(k);
        s.make_pack(more);
        s.players = {{"lastlap.bvdemo", "MY LAP"}, {"sub/X.PNG.gz", "MY PICTURE"}};
        const ConsoleCapture log;

        // Within a limit of open files below the folders the pack spreads over.
        s.before();
        rlimit kept{};
        getrlimit(RLIMIT_NOFILE, &kept);
        rlimit low = kept;
        low.rlim_cur = 64;
        setrlimit(RLIMIT_NOFILE, &low);
        const os_flush_counts before = os_flushes_made();
        const std::string first = s.save();
        p.same(first, "Saved!", "saved within 64 open files" + log.text());
        const int set_files = int(os_flushes_made().written_out - before.written_out) - 1;   // less the record
        setrlimit(RLIMIT_NOFILE, &kept);
        const auto whole = files_below(s.folder);
        p.check(whole.count("f199/x") && whole.count("tileinfo"), "the pack's folders saved");
        p.same(whole.count("sub/X.PNG.gz") ? whole.at("sub/X.PNG.gz") : "(none)", "MY PICTURE", "the player's picture");
        p.check(!whole.count("sub/x.png.gz"), "the pack's picture saved beside the player's of another letter case");

        // The last file's writing fails: every folder's temporary goes, and every folder made.
        s.before();
        p.same(s.save({.fail_file = set_files, .fail_stage = 1}), "Save failed!", "the last file failing");
        p.check(s.left_as_before(), "a failed save of 100 folders left: " + std::to_string(files_below(s.folder).size()) +
                                        " files, marked " + std::to_string(marked_below(s.user + "/tracks").size()));

        // A file the player puts at a taken name after the save looked stays, and the copy goes.
        s.before();
        put_at = s.folder + "/tileinfo";
        put_bytes = "PUT THERE";
        p.same(s.save({.at_commit = player_puts_a_file}), "Saved!", "a file put there meanwhile");
        p.same(bvtest::read_file(put_at), "PUT THERE", "the player's file");
        p.check(marked_below(s.folder).empty(), "the copy's temporary left");

        // A file the player puts where the save placed one, before a failed save puts
        // back what it placed: the player's file stays.
        s.before();
        put_bytes = "PUT THERE LATER";
        p.same(s.save({.fail_file = set_files, .fail_stage = 2, .at_put_back = player_puts_a_file}), "Save failed!",
               "a failed save");
        p.same(bvtest::read_file(put_at), "PUT THERE LATER", "the player's file put there before the putting back");
        put_bytes = "PUT THERE";

        // Without the no-replace rename, whichever way the file system says so, the save
        // links then removes the name it came by; without hard links too, it looks, then
        // renames: over the player's folder a file the player put there meanwhile stays.
        for (const int answer : {EINVAL, ENOSYS, EOPNOTSUPP})
            for (const bool links : {true, false})
                for (const bool folder_first : {true, false}) {
                    s.folder_first = folder_first;
                    const std::string start = std::string(folder_first ? "over the player's folder" : "over no folder") +
                                              ", the rename answering " + strerror(answer) +
                                              (links ? ": " : ", without hard links: ");
                    s.before();
                    refused_with = EPERM;
                    door_set_faults({.rename_noreplace_answer = answer, .link = links ? nullptr : refuse_links});
                    p.same(s.save({.at_commit = folder_first ? player_puts_a_file : nullptr}), "Saved!", start + "the save");
                    door_set_faults({});
                    const auto saved = files_below(s.folder);
                    p.check(saved.count("f199/x") && saved.count("tileinfo") && saved.count("terrain.hf") &&
                                saved.count("lastlap.bvdemo") == size_t(folder_first),
                            start + "the whole track");
                    p.check(!folder_first || bvtest::read_file(put_at) == "PUT THERE", start + "the player's file");
                }
        s.folder_first = true;

        // The names the track's folder holds once the save lands (the player's, the
        // taken, the edit's and the folders they lie in) on both sides of a download's
        // bound: at it the save lands and the next start lists the track with the
        // player's files; past it the save is refused before anything is written. A
        // folder already past it is refused as too full.
        s.before();
        p.same(s.save(), "Saved!", "a save to count the names it leaves");
        const int left = int(names_below(s.folder));
        for (const int names : {kListingBounds.download_names, kListingBounds.download_names + 1}) {
            s.before();
            for (int k = left; k < names; ++k)
                bvtest::write_file(s.folder + "/n" + std::to_string(k), "");
            s.start_again();
            const bool past = names > kListingBounds.download_names;
            const std::string what = std::to_string(names) + " names after the save: ";
            p.same(s.save(), past ? "Save failed!" : "Saved!", what + "the save");
            const std::string line = "Save of tracks/t refused: its folder would hold " + std::to_string(names) +
                                     " names, past the 10000 a start lists in one download; nothing was written\n";
            p.check((log.text().find(line) != std::string::npos) == past, what + "the line " + line);
            p.check(marked_below(s.user + "/tracks").empty(), what + "a staging folder left");
            p.same(std::to_string(names_below(s.folder)), std::to_string(past ? names - left + int(s.players.size()) + 1 : names),
                   what + "names in the folder");
            s.start_again();
            scan_tracks();
            p.check(past || (track_list_find_exact("tracks/t") >= 0 && file_index_find("tracks/t/n9999") >= 0 &&
                             file_index_find("tracks/t/lastlap.bvdemo") >= 0),
                    what + "the next start lists the track and the player's files");
        }
        s.before();
        for (int k = int(s.players.size()) + 1; k <= kListingBounds.download_names; ++k)   // "sub" counts too
            bvtest::write_file(s.folder + "/n" + std::to_string(k), "");
        p.same(s.save(), "Save failed!", "a folder of the player's past the bound");
        p.check(log.text().find("Save of tracks/t refused: its folder in the user folder holds more than 10000 names; "
                                "nothing was written\n") != std::string::npos,
                "no line for a folder too full");
        // Past the names a look for the heights reads (100,000): whether the player holds
        // the track is unknown, and the save takes nothing along into it.
        for (int k = kListingBounds.download_names + 1; k <= kListingBounds.folder_names + 1; ++k)
            close(creat((s.folder + "/n" + std::to_string(k)).c_str(), 0644));
        p.same(s.save(), "Save failed!", "a folder of the player's past 100,000 names");
        p.check(!bvtest::file_exists(s.folder + "/tileinfo"), "a folder past 100,000 names saved without the download's");

        // A pack that spells its top folder "Tracks" and a file in capitals: saved, the
        // next start lists and loads the track, its tile list read by the name in any case.
        {
            auto spelt = s.pack;
            for (auto& [name, bytes] : spelt) {
                name.replace(0, 6, "Tracks");
                if (name == "Tracks/t/tileinfo")
                    name = "Tracks/t/TILEINFO";
            }
            bvtest::write_file(s.archive, bvtest::saf_bytes(spelt));
            s.folder_first = false;
            s.before();
            p.same(s.save(), "Saved!", "a pack spelt \"Tracks\" with a file in capitals");
            s.start_again();
            scan_tracks();
            p.check(track_list_find_exact("tracks/t") >= 0 && !load_heights().heights.empty() &&
                        bvtest::file_exists(s.folder + "/TILEINFO"),
                    "the track spelt \"Tracks\" saved and listed, its heights loading");
            p.same(read_name("@tracks/t/tileinfo"), "TILES", "its tile list after the save");
            s.write_pack();
            s.folder_first = true;
        }

        // A folder of the player's that may not be read (without the override root has).
        s.before();
        chmod((s.folder + "/sub").c_str(), 0);
        p.check(bvtest::drop_read_override(), "the capabilities kept");
        p.same(s.save(), "Save failed!", "a folder that may not be read");
        p.check(log.text().find("Save of tracks/t refused: its folder in the user folder could not be looked at; "
                                "nothing was written\n") != std::string::npos,
                "no line for a folder that may not be read");
        chmod((s.folder + "/sub").c_str(), 0755);
        return p.text;
    });
}

// What a killed save leaves (a name, ".tmp-" and 12 hex digits, bearing the game's
// stamp) goes at the next save of that folder, and of the folder that holds the track's
// ground; a name of that form without the stamp (a stranger's, or the player's) stays,
// and so do names near that form, a link of that name and the file it names, and the
// leftovers of other folders.
TEST(EditorSave, LeftoversOfAKilledSaveGoAndNothingElse)
{
    in_track_folder([](bvtest::TempDir& root) {
        bvtest::Problems p;
        key_fixture f;
        const std::string folder = root / "user/Brovanta/tracks/t";
        const std::string other = root / "user/Brovanta/tracks/other";
        const std::string outside = root / "outside";
        bvtest::write_file(outside, "outside");
        const std::vector<std::string> gone = {"terrain.png.tmp-0123456789ab", "statues.tmp-fedcba987654",
                                               "x.tmp-000000000000"};
        const std::vector<std::string> kept = {
            "x.tmp-12345678901",   "x.tmp-1234567890abc", "x.tmp-12345678901g", "x.tmp-z12345678901", "x.tmp-ABCDEF012345",
            "x.tmp_0123456789ab",  "x.temp-0123456789ab", ".tmp-0123456789ab",  "x.tmp-0123456789ab.png",
            "x.tmp-0123456789ab~", "edinfo.tmp-12345",    "tmp-0123456789ab",   "notes.tmp-0123456789ab"};
        for (const std::string& name : gone)
            bvtest::write_leftover(folder + "/" + name, name);
        for (const std::string& name : kept)
            bvtest::write_file(folder + "/" + name, name);
        p.check(symlink(outside.c_str(), (folder + "/edinfo.tmp-a1b2c3d4e5f6").c_str()) == 0, "link planted");
        bvtest::make_dirs(folder + "/d.tmp-0123456789ab/x");
        bvtest::write_leftover(other + "/terrain.png.tmp-0123456789ab", "other");
        // The record of a save cut short before its heights landed: what it placed goes
        // (a file only while it is the one placed), the old file kept aside comes back,
        // the folder it made goes while empty.
        const std::string record = folder + "/" + kSetRecordLeaf;
        for (const char* name : {"placed", "mine", "back"})
            bvtest::write_file(folder + "/" + name, name);
        bvtest::write_file(folder + "/back.tmp-0123456789aa", "OLD BACK");
        bvtest::make_dirs(folder + "/made");
        struct stat placed, back;
        stat((folder + "/placed").c_str(), &placed);
        stat((folder + "/back").c_str(), &back);
        const std::string entries = "brovanta file set 1\nd\tmade\nf\t" + std::to_string(placed.st_ino) +
                                    "\tplaced\t\nf\t" + std::to_string(placed.st_ino + 99991) + "\tmine\t\nf\t" +
                                    std::to_string(back.st_ino) + "\tback\tback.tmp-0123456789aa\n";
        bvtest::write_file(record, entries);
        const int track = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        game_stamp_put(track, kSetRecordLeaf);
        const ConsoleCapture log;

        key_fixture::press('s');
        p.same(status(), "Saved!", "saved");
        p.same(std::string(bvtest::file_exists(folder + "/placed") ? "placed " : "") + bvtest::read_file(folder + "/mine") +
                   " " + bvtest::read_file(folder + "/back") + (std::filesystem::exists(folder + "/made") ? " made" : "") +
                   (bvtest::file_exists(record) ? " record" : ""),
               "mine OLD BACK", "what a record of a save cut short put back");
        const auto now = folder_files(folder);
        for (const std::string& name : gone)
            p.check(now.count(name) == 0, name + " removed");
        p.check(std::filesystem::is_symlink(folder + "/edinfo.tmp-a1b2c3d4e5f6"), "a link of a leftover's name removed");
        p.same(bvtest::read_file(outside), "outside", "the file it named kept");
        // A record of the game's that cannot be read stays, with a line, and takes nothing
        // back; a file at the record's name without the stamp is none, and nothing it
        // names goes (its inode is the player's file's), nor anything it holds.
        bvtest::write_file(record, "not a record\n");
        game_stamp_put(track, kSetRecordLeaf);
        key_fixture::press('s');
        p.check(bvtest::file_exists(record) &&
                    log.text().find("Track folder " + folder + ": the record of a save cut short left as it is: it does "
                                    "not begin as a record\n") != std::string::npos,
                "a record that is none:\n" + log.text());
        stat((folder + "/mine").c_str(), &placed);
        bvtest::write_file(record, "brovanta file set 1\nf\t" + std::to_string(placed.st_ino) + "\tmine\t\n");
        bvtest::write_file(folder + "/sub/" + kSetRecordLeaf, "brovanta file set 1\nf\t" +
                                                                  std::to_string(placed.st_ino) + "\t../mine\t\n");
        std::filesystem::remove(folder + "/terrain.hf");
        key_fixture::press('s');
        p.same(bvtest::read_file(folder + "/mine"), "mine", "a record without the stamp took the player's file");
        p.check(bvtest::file_exists(record) && bvtest::file_exists(folder + "/sub/" + kSetRecordLeaf),
                "a file named like a record without the stamp removed");
        // A kept file's name that leads out of the folder makes the record none: the
        // player's config stays where it is.
        const std::string config = root / "user/Brovanta/config";
        bvtest::write_file(config, "MY CONFIG");
        stat((folder + "/mine").c_str(), &placed);
        bvtest::write_file(record, "brovanta file set 1\nf\t" + std::to_string(placed.st_ino) + "\tmine\t../../config\n");
        game_stamp_put(track, kSetRecordLeaf);
        leftover_sweep_folder("@tracks/t");
        p.same(bvtest::read_file(config) + bvtest::read_file(folder + "/mine"), "MY CONFIGmine",
               "a record's kept file leading out of the folder");
        std::filesystem::remove(record);
        close(track);
        for (const std::string& name : kept)
            p.same(bvtest::read_file(folder + "/" + name), name, name + " kept");
        p.check(std::filesystem::is_directory(folder + "/d.tmp-0123456789ab/x"), "a folder of that name kept");
        p.same(bvtest::read_file(other + "/terrain.png.tmp-0123456789ab"), "other", "another folder's kept");
        // A track folder planted as a link to a folder outside is never swept.
        const std::string away = root / "away";
        bvtest::write_file(away + "/terrain.png.tmp-0123456789ab", "away");
        p.check(symlink(away.c_str(), (root / "user/Brovanta/tracks/linked").c_str()) == 0, "folder link planted");
        p.check(leftover_sweep_folder(root / "user/Brovanta/tracks/linked") == 0, "a linked folder swept");
        p.same(bvtest::read_file(away + "/terrain.png.tmp-0123456789ab"), "away", "a leftover outside kept");
        // A track whose ground lies in a folder of its own: the save sweeps that one too.
        const std::string ground = root / "user/Brovanta/tracks/ground";
        bvtest::write_leftover(ground + "/terrain.png.tmp-0123456789ab", "ground");
        terrain_remember_folder("tracks/ground");
        key_fixture::press('s');
        terrain_remember_folder("tracks/t");
        p.same(status(), "Saved!", "saved with the ground elsewhere");
        p.check(bvtest::file_exists(ground + "/terrain.hf"), "the ground saved in its folder");
        p.check(!bvtest::file_exists(ground + "/terrain.png.tmp-0123456789ab"), "the ground folder's leftover removed");
        return p.text;
    });
}

// A downloaded track folder with a link at every name a save writes or once wrote
// through (the files, the old fixed temporaries, the old set-aside names) and FIFOs at
// two of them: the save and the scene export replace each file with a plain one of
// their own and leave every file outside byte-identical and every other link as it was,
// where hard links are refused too.
TEST(EditorSave, LinksAndPipesInTheTrackFolderAreReplacedNeverWrittenThrough)
{
    in_track_folder([](bvtest::TempDir& root) {
        bvtest::Problems p;
        alarm(120);   // a FIFO opened for writing would wait for ever
        key_fixture f;
        const std::string folder = root / "user/Brovanta/tracks/t";
        const std::string outside = root / "outside";
        const decal blank{};
        array_push(&f.terrain.decals, &blank);
        std::map<std::string, std::string> planted;   // link name -> outside file
        const char* saved[] = {"terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap", "decals",
                               "timing_gates", "statues", "billboards", "edinfo", "track.pov"};
        for (const char* name : saved)
            for (const char* tail : {"", ".new", ".old"}) {
                const std::string link = std::string(name) + tail;
                if (link == "tilemap" || link == "edinfo.new")
                    continue;
                bvtest::write_file(outside + "/" + link, "outside " + link);
                planted[link] = outside + "/" + link;
                p.check(symlink(planted[link].c_str(), (folder + "/" + link).c_str()) == 0, "link " + link);
            }
        p.check(mkfifo((folder + "/tilemap").c_str(), 0600) == 0 && mkfifo((folder + "/edinfo.new").c_str(), 0600) == 0,
                "FIFOs made");
        key_fixture::press('s');
        p.same(status(), "Saved!", "saved");
        key_fixture::press('p');
        p.same(status(), "Pov!", "exported");
        alarm(0);
        for (const char* name : saved) {
            struct stat st;
            p.check(lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode),
                    std::string("a plain file at ") + name);
        }
        for (const auto& [link, target] : planted) {
            p.same(bvtest::read_file(target), "outside " + link, "outside file behind " + link);
            if (link.ends_with(".new") || link.ends_with(".old"))
                p.check(std::filesystem::is_symlink(folder + "/" + link), link + " left as it was");
        }
        struct stat st;
        p.check(lstat((folder + "/edinfo.new").c_str(), &st) == 0 && S_ISFIFO(st.st_mode), "edinfo.new untouched");
        const auto names = std::distance(std::filesystem::directory_iterator(folder), {});
        p.check(names == std::ptrdiff_t(std::size(saved) * 3), "no temporary left: " + std::to_string(names));
        // Where hard links are refused, a linked file is kept aside as a link, and
        // replaced by a plain one.
        std::filesystem::remove(folder + "/statues");
        p.check(symlink(planted["statues"].c_str(), (folder + "/statues").c_str()) == 0, "statues linked again");
        door_set_faults({.link = refuse_links});
        refused_with = EPERM;
        const os_flush_counts before = os_flushes_made();
        key_fixture::press('s');
        const os_flush_counts after = os_flushes_made();
        door_set_faults({});
        struct stat plain;
        p.same(status(), "Saved!", "saved where hard links are refused");
        // The save's 11 files (the heights' header twice) given their writing out
        // together, and the copy of each old file but the linked statues, each written
        // out as it is made; then one barrier after the last rename.
        p.same(std::to_string(after.written_out - before.written_out) + " " +
                   std::to_string(after.waited - before.waited) + " " +
                   std::to_string(after.barriers - before.barriers) + " " + std::to_string(after.whole - before.whole),
               "11 10 1 0", "the flushes where hard links are refused");
        p.check(lstat((folder + "/statues").c_str(), &plain) == 0 && S_ISREG(plain.st_mode), "a plain file at statues");
        p.same(bvtest::read_file(planted["statues"]), "outside statues", "the file the link named");
        return p.text;
    });
}

namespace {

// The open files of the process: a save hands back every folder it held.
long open_fds()
{
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
}

// What the commit's seam swaps: the track folder moved to `moved`, a link to `link_to`
// in its place.
std::string swap_folder, swap_moved, swap_link_to;

void swap_track_folder()
{
    std::filesystem::rename(swap_folder, swap_moved);
    symlink(swap_link_to.c_str(), swap_folder.c_str());
}

}  // namespace

// Between the writers' walks and the commit's renames the track folder is swapped for a
// link, the real folder moved out of the user folder (the link leading to it) or kept
// inside (the link leading to an empty folder outside): the save is refused or lands in
// the real folder inside, the folder outside holds what it held at the swap, and no
// folder stays open.
TEST(EditorSave, ATrackFolderSwappedForALinkBeforeTheCommitSendsNothingOutside)
{
    in_track_folder([](bvtest::TempDir& root) {
        bvtest::Problems p;
        key_fixture f;
        swap_folder = root / "user/Brovanta/tracks/t";
        key_fixture::press('s');
        p.same(status(), "Saved!", "the old track saved");
        const auto saved = folder_files(swap_folder);
        create_statue(20, 1, 20, 0.5f, nullptr, "b.png", nullptr);
        const std::string away = root / "away", inside = root / "user/Brovanta/tracks/t.real";
        bvtest::make_dirs(root / "outside");
        struct swap_case {
            const char* what;
            std::string moved, link_to, outside;
        };
        for (const swap_case& c : {swap_case{"moved outside", away, away, away},
                                   swap_case{"kept inside", inside, root / "outside", root / "outside"}}) {
            const auto outside_before = c.outside == away ? saved : folder_files(c.outside);
            swap_moved = c.moved;
            swap_link_to = c.link_to;
            const long fds = open_fds();
            const ConsoleCapture log;
            file_set_test_faults({.at_commit = swap_track_folder});
            f.terrain.change_flags = 7;
            key_fixture::press('s');
            file_set_test_faults({});
            const std::string what = std::string(c.what) + ": ";
            p.check(open_fds() == fds, what + "folders left open: " + std::to_string(open_fds() - fds));
            p.check(folder_files(c.outside) == outside_before, what + "the folder outside changed");
            p.check(status() == "Save failed!" || (c.moved == inside && folder_files(inside) != saved),
                    what + "saved, but not into the real folder: " + status());
            p.check(status() != "Save failed!" ||
                        log.text().find("a link stands on the way at " + swap_folder + "\n") != std::string::npos,
                    what + "no line naming the link:\n" + log.text());
            p.check(std::filesystem::is_symlink(swap_folder), what + "the seam was not reached");
            std::filesystem::remove(swap_folder);
            std::filesystem::rename(c.moved, swap_folder);
        }
        return p.text;
    });
}

namespace {

// Bytes fit for a problem's line: a zero byte would end the child's report.
std::string printable(std::string bytes)
{
    std::replace_if(bytes.begin(), bytes.end(), [](char c) { return c >= 0 && c < ' '; }, '?');
    return bytes;
}

}  // namespace

// The archive a download's track came in changes while the editor is open. A change of
// its times, mode, links or name alone refuses nothing: the save takes the track along
// from it, with no line. An update put in its place (moved over, whose first entry
// moves every offset; written over in place; written over at the same size with its
// entries in another order) still bringing the track is read anew: "Saved!" with the
// update's files and the edit's, one line saying so, and every other read of the
// archive's entries unreadable with one line for the run, never other bytes. One that
// no longer brings the track (another track's archive in its place, or none) refuses
// the save with a line saying the edit is still open, and nothing is written.
TEST(EditorSave, AnArchiveChangedWhileTheEditorIsOpenIsReadAsItStands)
{
    in_track_folder([](bvtest::TempDir& root) {
        bvtest::Problems p;
        key_fixture f;
        const std::string user = root / "user/Brovanta", folder = user + "/tracks/t";
        const std::string archive = user + "/tracks/pack.saf";
        key_fixture::press('s');
        const auto ground = files_below(folder);
        const auto pack_of = [&](const std::string& track, const std::string& tiles, bool moved, bool reversed) {
            std::vector<std::pair<std::string, std::string>> pack;
            if (moved)
                pack.emplace_back(track + "/aaa", "MOVES EVERY OFFSET");
            for (const auto& [name, bytes] : ground)
                pack.emplace_back(track + "/" + name, bytes);
            pack.emplace_back(track + "/tileinfo", tiles);
            pack.emplace_back(track + "/desc", "Title " + tiles);
            if (reversed)
                std::reverse(pack.begin(), pack.end());
            return bvtest::saf_bytes(pack);
        };
        const auto start_again = [] {
            vfs_shutdown();
            file_index_build(kListingBounds, true);
            scan_tracks();
        };
        const std::string listed_line =
            "Archive " + archive + " changed since the start; the game reads it again at the next start\n";
        const std::string anew_line = "Archive " + archive +
                                      " changed since the start: the save of tracks/t takes the track's files from it "
                                      "as it stands now\n";
        const std::string gone_line =
            "Save of tracks/t refused: " + archive + " no longer brings the track; the edit is still open\n";
        struct change {
            const char* how;
            std::function<void()> make;
            const char* taken;   // what the save takes along, or null when it is refused
            bool anew;
        };
        const std::string v1 = pack_of("tracks/t", "TILES-V1", false, false);
        const auto write_over = [&](const std::string& bytes) { bvtest::write_file(archive, bytes); };
        const auto move_over = [&](const std::string& bytes) {
            bvtest::write_file(archive + ".new", bytes);
            std::filesystem::rename(archive + ".new", archive);
        };
        const std::vector<change> changes = {
            {"touched", [&] { utimensat(AT_FDCWD, archive.c_str(), nullptr, 0); }, "TILES-V1Title TILES-V1(none)", false},
            {"its mode changed", [&] { chmod(archive.c_str(), 0600); }, "TILES-V1Title TILES-V1(none)", false},
            {"a hard link made", [&] { link(archive.c_str(), (archive + ".link").c_str()); },
             "TILES-V1Title TILES-V1(none)", false},
            {"renamed away and back",
             [&] {
                 std::filesystem::rename(archive, archive + ".away");
                 std::filesystem::rename(archive + ".away", archive);
             },
             "TILES-V1Title TILES-V1(none)", false},
            {"moved over", [&] { move_over(pack_of("tracks/t", "TILES-V2", true, false)); },
             "TILES-V2Title TILES-V2MOVES EVERY OFFSET", true},
            {"written over", [&] { write_over(pack_of("tracks/t", "TILES-V2", true, false)); },
             "TILES-V2Title TILES-V2MOVES EVERY OFFSET", true},
            {"written over at its size, its entries reversed",
             [&] { write_over(pack_of("tracks/t", "TILES-V3", false, true)); }, "TILES-V3Title TILES-V3(none)", true},
            {"another track's", [&] { move_over(pack_of("tracks/other", "OTHER", true, false)); }, nullptr, true},
            {"removed", [&] { std::filesystem::remove(archive); }, nullptr, true},
        };
        for (const change& c : changes) {
            const std::string what = std::string(c.how) + ": ";
            std::filesystem::remove_all(folder);
            std::filesystem::remove(archive + ".link");
            write_over(v1);
            start_again();
            c.make();
            const ConsoleCapture log;
            f.terrain.change_flags = 7;
            key_fixture::press('s');
            const std::string said = log.text();
            p.same(status(), c.taken ? "Saved!" : "Save failed!", what + "the save:\n" + said);
            const auto saved = files_below(folder);
            const auto file = [&](const char* name) { return saved.count(name) ? saved.at(name) : "(none)"; };
            p.same(printable(file("tileinfo") + file("desc") + file("aaa")), c.taken ? c.taken : "(none)(none)(none)",
                   what + "taken along");
            p.check(c.taken || saved.empty(), what + "files written: " + std::to_string(saved.size()));
            p.check((said.find(anew_line) != std::string::npos) == (c.anew && c.taken),
                    what + "the line for a save from the archive as it stands:\n" + said);
            p.check((said.find(gone_line) != std::string::npos) == !c.taken, what + "the line refusing the save:\n" + said);
            // Every other read by the listed offsets: unreadable once the archive changed,
            // with one line for the run; read as listed where only its times moved.
            std::filesystem::remove_all(folder);
            at_name found = at_name::file;
            if (vfs_file* desc = vfs_open_read("@tracks/t/desc", &found))
                vfs_close(desc);
            p.check((found == at_name::unreadable) == c.anew,
                    what + "the download's title read: " + printable(read_name("@tracks/t/desc")));
            read_name("@tracks/t/tileinfo");
            const std::string all = log.text();
            const size_t at = all.find(listed_line);
            p.check(c.anew == (at != std::string::npos) && (at == std::string::npos || all.find(listed_line, at + 1) == std::string::npos),
                    what + "one line for the archive read by its listed offsets:\n" + all);
        }
        return p.text;
    });
}
