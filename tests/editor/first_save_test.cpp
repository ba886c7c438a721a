// An edit's first save of a download's track, against what the next start lists and
// settles: the names and depth a save may leave, a save cut short at any step in a
// full folder, its record cut while it is written, the folders it makes, the download
// changing while it is copied, and the flush that comes before "Saved!".
#include "editor/editor_commands.h"
#include "editor/track_take.h"
#include "editor_key_fixture.h"
#include "editor_test_folder.h"
#include "first_save_fixture.h"
#include "foundation/door/door_faults.h"
#include "foundation/door/set_record.h"
#include "foundation/os_paths.h"
#include "support/console_capture.h"
#include "support/fresh_process.h"
#include "support/game_leftover.h"
#include "terrain/track_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

using edtest::first_save;
using edtest::files_below;
using edtest::in_first_save;
using edtest::key_fixture;
using edtest::marked_below;
using edtest::names_below;
using edtest::read_name;

namespace {

// count files of a few bytes in folder "extra" of the pack, beside its own.
void add_extras(first_save& s, const std::vector<std::pair<std::string, std::string>>& base, int count)
{
    s.pack = base;
    char name[64];
    for (int k = 0; k < count; ++k) {
        snprintf(name, sizeof name, "tracks/t/extra/e%05d", k);
        s.pack.emplace_back(name, "x");
    }
    s.write_pack();
}

bool listed_with(const char* name)
{
    first_save::start_again();
    scan_tracks();
    return track_list_find_exact("tracks/t") >= 0 && file_index_find(name) >= 0;
}

}  // namespace

// What a first save leaves is what the next start lists: the names its folder holds
// once it lands (the player's, the edit's, the taken and the folders they lie in) on
// both sides of a download's bound, over no folder and over the player's; a file as
// deep below the track's folder as the listing reads, and one folder deeper. Past
// either the save is refused with one line and writes nothing. A staging folder left
// deeper than a sweep goes is named in one line at the start.
TEST(FirstSave, LeavesOnlyWhatTheNextStartLists)
{
    in_first_save([](bvtest::Problems& p, first_save& s, bvtest::TempDir&) {
        s.make_pack({{"tileinfo", "TILES"}});
        const auto base = s.pack;
        const ConsoleCapture log;
        const int bound = kListingBounds.download_names;
        for (const bool over_players : {false, true}) {
            s.folder_first = over_players;
            s.players = over_players ? std::map<std::string, std::string>{{"fastlap.bvdemo", "MY LAP"}}
                                     : std::map<std::string, std::string>{};
            add_extras(s, base, 0);
            s.before();
            p.same(s.save(), "Saved!", "a save to count its names");
            const int left = int(names_below(s.folder)) + 1;   // with the folder "extra"
            for (const int names : {bound, bound + 1}) {
                const std::string what = std::string(over_players ? "over the player's folder, " : "over no folder, ") +
                                         std::to_string(names) + " names: ";
                add_extras(s, base, names - left);
                s.before();
                p.same(s.save(), names > bound ? "Save failed!" : "Saved!", what + "the save");
                const std::string line = "Save of tracks/t refused: its folder would hold " + std::to_string(names) +
                                         " names, past the 10000 a start lists in one download; nothing was written\n";
                p.check((log.text().find(line) != std::string::npos) == (names > bound), what + "the line " + line);
                if (names > bound) {
                    p.check(s.left_as_before(), what + "files or folders left");
                    continue;
                }
                p.same(std::to_string(names_below(s.folder)), std::to_string(names), what + "names in the folder");
                p.check(listed_with("tracks/t/extra/e00000"), what + "the next start lists the track and its files");
            }
        }
        // The player's 8,995 names and a download's 9,000.
        s.players.clear();
        for (int k = 0; k < 8995; ++k)
            s.players["p" + std::to_string(k)] = "";
        add_extras(s, base, 9000);
        s.before();
        p.same(s.save(), "Save failed!", "8,995 names of the player's and 9,000 of a download's");
        p.check(s.left_as_before(), "8,995 and 9,000: files or folders left");

        // As deep as the listing reads, and one folder deeper.
        s.players.clear();
        s.folder_first = false;
        for (const int depth : {kTrackFolderDepth, kTrackFolderDepth + 1}) {
            std::string name = "tracks/t";
            for (int k = 0; k < depth; ++k)
                name += "/d";
            s.pack = base;
            s.pack.emplace_back(name + "/x", "DEEP");
            s.write_pack();
            s.before();
            const std::string what = std::to_string(depth) + " folders deep: ";
            p.same(s.save(), depth > kTrackFolderDepth ? "Save failed!" : "Saved!", what + "the save");
            p.check(depth > kTrackFolderDepth ? s.left_as_before() : listed_with((name + "/x").c_str()),
                    what + "listed, or refused leaving nothing");
        }
        p.check(log.text().find("Save of tracks/t refused: its file d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/x lies 15 folders "
                                "below the track's, past the 14 a start lists; nothing was written\n") != std::string::npos,
                "no line for a file too deep");
        const std::string stage = s.user + "/tracks/t.tmp-00000000000b";
        std::string deep = stage;
        for (int k = 0; k <= kTrackFolderDepth; ++k)
            deep += "/d";
        bvtest::make_leftover_folder(stage);
        bvtest::write_file(deep + "/x", "");
        const size_t said = log.text().size();
        s.before();
        const std::string line = "Leftover folder " + s.user + "/tracks/t.tmp-00000000000b of a killed save could not be "
                                 "removed whole: ";
        const size_t at = log.text().find(line, said);
        p.check(at != std::string::npos && log.text().find(line, at + 1) == std::string::npos,
                "one line for a staging folder too deep to sweep:\n" + log.text().substr(said));
    });
}

// A first save over the player's folder, as full as a download may be once it lands,
// stopped after three of its files landed: the next start settles it by its record
// before it reads the folder, and lists the player's folder as it was, the best lap
// among it. Its record cut at every length while it is written: the next start leaves
// no record and nothing of the save. A pack that brings "more/deep/x": stopped once
// the save made those folders, or failing at its last file, the folders go; an update
// bringing a file "more" then lands with the next save.
TEST(FirstSave, ACutSaveIsSettledWhateverItsFolderHolds)
{
    in_first_save([](bvtest::Problems& p, first_save& s, bvtest::TempDir&) {
        s.make_pack({{"tileinfo", "TILES"}});
        const auto base = s.pack;
        s.players = {{"fastlap.bvdemo", "MY LAP"}, {"old1", "1"}, {"old2", "2"}, {"old3", "3"}, {"old4", "4"}};
        for (int k = 0; k < 1000; ++k)
            s.players["lines/l" + std::to_string(k)] = "LINE";
        add_extras(s, base, 0);
        s.before();
        p.same(s.save(), "Saved!", "a save to count its names");
        const int left = int(names_below(s.folder)) + 1;
        add_extras(s, base, kListingBounds.download_names - left);
        s.before();
        const size_t players = names_below(s.folder);
        // The record, the heights' first header kept aside for their last, the folder
        // "extra" made, three files.
        p.same(s.save({.stop_after = 6}), "Save failed!", "the save stopped");
        p.check(names_below(s.folder) == players + 1 + 1 + 1 + 3 && bvtest::file_exists(s.folder + "/" + kSetRecordLeaf),
                "stopped after three files landed: " + std::to_string(names_below(s.folder)));
        p.check(listed_with("tracks/t/fastlap.bvdemo"), "the next start lists the player's folder");
        p.same(std::to_string(names_below(s.folder)), std::to_string(players), "the names after the next start");
        p.check(s.left_as_before(), "the next start left the save's files");
        p.same(s.save(), "Saved!", "the next save");

        // The record cut at every length.
        s.players = {{"fastlap.bvdemo", "MY LAP"}};
        add_extras(s, base, 3);
        s.before();
        s.save({.stop_after = 1});
        const size_t length = bvtest::read_file(s.folder + "/" + kSetRecordLeaf).size();
        p.check(length > 100, "a record written: " + std::to_string(length));
        for (size_t cut = 0; cut <= length; ++cut) {
            s.before();
            p.same(s.save({.record_cut = long(cut)}), "Save failed!", "cut at " + std::to_string(cut));
            s.start_again();
            p.check(s.left_as_before(), "cut at " + std::to_string(cut) + ": the next start left the save's record");
        }

        // The folders a save makes.
        s.pack = base;
        s.pack.emplace_back("tracks/t/more/deep/x", "X");
        s.write_pack();
        s.before();
        const size_t players_names = names_below(s.folder);
        p.same(s.save({.stop_after = 4}), "Save failed!", "stopped once its folders are made");
        p.check(std::filesystem::is_directory(s.folder + "/more/deep") && !bvtest::file_exists(s.folder + "/more/deep/x"),
                "the folders made, the file not landed");
        // Stopped at every step: until the heights land, the next start leaves the
        // player's names alone; the files the save placed go before their folders.
        for (int stop = 0; stop < 40; ++stop) {
            s.before();
            const bool ended = s.save({.stop_after = stop}) == "Saved!";
            const bool landed = bvtest::file_exists(s.folder + "/terrain.hf");
            s.start_again();
            p.check(landed || (s.left_as_before() && names_below(s.folder) == players_names),
                    "stop " + std::to_string(stop) + ": the next start left the save's files or folders: " +
                        std::to_string(names_below(s.folder)));
            if (ended)
                break;
        }
        s.before();
        p.same(s.save(), "Saved!", "a whole save");
        const int files = int(files_below(s.folder).size() - s.players.size()) + 1;   // the heights' header twice
        s.before();
        p.same(s.save({.fail_file = files, .fail_stage = 2}), "Save failed!", "failing at its last file");
        p.check(s.left_as_before() && names_below(s.folder) == players_names,
                "a failed save left the folders it made: " + std::to_string(names_below(s.folder)) + " names");
        s.pack.back() = {"tracks/t/more", "A FILE NOW"};
        s.write_pack();
        s.before();
        p.same(s.save(), "Saved!", "the update saved");
        p.same(bvtest::read_file(s.folder + "/more"), "A FILE NOW", "the update's file");
    });
}

namespace {

std::string archive_path;
size_t junk_at = 0, junk_size = 0;
int midway_calls = 0, midway_writes = 1;

// Another program writes the same bytes over the pack in place: the last entry as "X".
void write_over(const std::string& name)
{
    if (name != "@tracks/t/zzjunk" || midway_calls++ >= midway_writes)
        return;
    // Past the file system's coarsest clock tick, so that its change time moves.
    usleep(20000);
    const int fd = open(archive_path.c_str(), O_WRONLY | O_CLOEXEC);
    const std::string x(junk_size, 'X');
    if (fd < 0 || pwrite(fd, x.data(), x.size(), off_t(junk_at)) != ssize_t(x.size()))
        abort();
    close(fd);
}

}  // namespace

// The download changes while a first save copies it: its last entry written over in
// place after the copy's first block never lands torn; the save starts again once and
// lands the bytes as they stand, or, written over again, is refused and writes
// nothing. A track lying loose in a program folder, its title grown since the start,
// is saved with the whole of it.
TEST(FirstSave, ADownloadChangedWhileItIsCopiedNeverLandsTorn)
{
    in_first_save([](bvtest::Problems& p, first_save& s, bvtest::TempDir& root) {
        s.make_pack({{"tileinfo", "TILES"}});
        s.folder_first = false;
        s.pack.emplace_back("tracks/t/zzjunk", std::string(1 << 20, '\0'));
        s.write_pack();
        const std::string bytes = bvtest::read_file(s.archive);
        archive_path = s.archive;
        junk_size = 1 << 20;
        junk_at = bytes.size() - junk_size;
        const ConsoleCapture log;
        track_take_midway = write_over;
        for (const int writes : {1, 2}) {
            s.write_pack();
            s.before();
            midway_calls = 0;
            midway_writes = writes;
            const std::string what = writes == 1 ? "written over once: " : "written over twice: ";
            p.same(s.save(), writes == 1 ? "Saved!" : "Save failed!", what + "the save");
            const std::string junk = bvtest::read_file(s.folder + "/zzjunk");
            p.check(writes == 1 ? junk == std::string(junk_size, 'X') : s.left_as_before(),
                    what + "the bytes landed: " + std::to_string(std::count(junk.begin(), junk.end(), 'X')) + " X of " +
                        std::to_string(junk.size()));
        }
        track_take_midway = nullptr;
        p.check(log.text().find("Save of tracks/t refused: the files it takes along changed while they were copied; "
                                "nothing was written, and the edit is still open\n") != std::string::npos,
                "no line for a download changing twice");

        // Loose in a program folder: the user folder holds nothing of the track.
        std::filesystem::remove(s.archive);
        for (const auto& [name, held] : s.pack)
            bvtest::write_file(root / ("game/" + name), held);
        bvtest::write_file(root / "game/tracks/t/desc", "OLD-TITLE");
        s.before();
        bvtest::write_file(root / "game/tracks/t/desc", "NEW-TITLE-OF-THE-UPDATE");
        p.same(s.save(), "Saved!", "a loose track saved");
        p.same(bvtest::read_file(s.folder + "/desc"), "NEW-TITLE-OF-THE-UPDATE", "its title as it stands");
    });
}

// "Saved!" comes after the flush that makes the save last: a save stopped before its
// last rename (the staging folder's, or the heights' in the player's folder) has made
// no barrier, and the whole save one, after it. Where the file system orders nothing
// for a rename, each file is flushed whole before its rename, and no write-out is
// counted on its own.
TEST(FirstSave, SavedMeansOnTheDisk)
{
    in_first_save([](bvtest::Problems& p, first_save& s, bvtest::TempDir&) {
        s.make_pack({{"tileinfo", "TILES"}, {"sub/x", "X"}});
        s.players = {{"fastlap.bvdemo", "MY LAP"}};
        for (const bool over_players : {false, true}) {
            s.folder_first = over_players;
            const std::string what = over_players ? "over the player's folder: " : "over no folder: ";
            s.before();
            os_flush_counts before = os_flushes_made();
            p.same(s.save(), "Saved!", what + "the save");
            const int files = int(files_below(s.folder).size() - (over_players ? 1 : 0)) + 1;
            // The steps: over the player's folder the record, the heights' first header
            // kept aside, "sub" made and each file's rename; over none each file (in
            // place already) and the staging folder's rename.
            const int steps = over_players ? 1 + 1 + 1 + files : files + 1;
            const os_flush_counts whole = os_flushes_made();
            p.same(std::to_string(whole.barriers - before.barriers), "1", what + "barriers");
            // Stopped before the last rename: the staging folder's, or the heights' last.
            s.before();
            before = os_flushes_made();
            s.save({.stop_after = steps - 1});
            p.same(std::to_string(os_flushes_made().barriers - before.barriers), "0",
                   what + "barriers before the last rename");
            // Where nothing orders a rename after the bytes.
            s.before();
            door_set_faults({.rename_orders_nothing = true});
            before = os_flushes_made();
            p.same(s.save(), "Saved!", what + "where renames are not ordered");
            door_set_faults({});
            const os_flush_counts none = os_flushes_made();
            p.same(std::to_string(none.whole - before.whole) + " " + std::to_string(none.written_out - before.written_out),
                   std::to_string(files + (over_players ? 1 : 0)) + " 0", what + "each file flushed whole");
            p.check(none.barriers - before.barriers > 1, what + "each folder flushed");
        }
    });
}
