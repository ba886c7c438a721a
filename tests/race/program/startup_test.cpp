// The program as a user starts it: finding (or not finding) its data, writing its
// log into the user data folder, and "--open-home".
#include "editor/editor_commands.h"
#include "editor/editor_state.h"
#include "editor/height_brushes.h"
#include "foundation/front_door.h"
#include "foundation/growable_array.h"
#include "foundation/index/index_entry.h"
#include "foundation/index/saf_archive.h"
#include "foundation/index/file_index.h"
#include "foundation/door/file_set.h"
#include "foundation/door/file_set_faults.h"
#include "foundation/door/fresh_file.h"
#include "foundation/memory.h"
#include "foundation/os_paths.h"
#include "foundation/vfs/capped_read.h"
#include "foundation/vfs/vfs.h"
#include "foundation/door/whole_file.h"
#include "frontend/front_end.h"
#include "gfx/images.h"
#include "pack/pack_main.h"
#include "race/program/main_loop.h"
#include "race/program/program_window.h"
#include "race/program/shutdown.h"
#include "race/program/startup.h"
#include "race/program/startup_lists.h"
#include "race/series.h"
#include "race/track_load.h"
#include "frontend/settings.h"
#include "support/archive_bytes.h"
#include "support/console_capture.h"
#include "support/fresh_process.h"
#include "support/game_leftover.h"
#include "support/measured_child.h"
#include "support/test_support.h"
#include "support/xvfb_server.h"
#include "terrain/statues.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_queries.h"
#include "terrain/terrain_state.h"
#include "terrain/terrain_tiles_read.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"
#include "view/view_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using bvtest::EnvChange;
using bvtest::TempDir;

namespace {

const std::string& program = bvtest::program_path;
const std::string built_archive = BV_BUILD_DIR "/game/zzzz.saf";
const std::string kLastGamesLog = "[0:00:00.00] Logfile \"lastlog.txt\" opened\n[0:12:34.56] THE LAST GAME\n";

// The program's environment with a file browser that notes each folder it is handed
// in home/opened, one line each.
std::vector<EnvChange> env_with_file_browser(const TempDir& home)
{
    std::string fake_bin = home / "bin";
    bvtest::write_file(fake_bin + "/xdg-open", "#!/bin/sh\necho \"$@\" >> \"" + (home / "opened") + "\"\n");
    chmod((fake_bin + "/xdg-open").c_str(), 0755);
    auto env = bvtest::program_env(home);
    env.push_back({"PATH", fake_bin + ":/usr/bin:/bin"});
    return env;
}

}  // namespace

TEST(Startup, WithoutBaseArchiveSaysSoAndFails)
{
    TempDir home;
    bvtest::make_dirs(home / "data");
    auto env = bvtest::program_env(home);
    env.push_back({"BV_HOME", home / "data"});
    auto r = bvtest::run_process({program}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Problem starting Brovanta: Can't find game data"), std::string::npos) << r.err;
    std::string log = bvtest::read_file(home / "xdg/Brovanta/lastlog.txt");
    EXPECT_NE(log.find("Can't find game data"), std::string::npos);
    EXPECT_EQ(log.find("Brovanta version"), std::string::npos);
}

TEST(Startup, ChangedBaseArchiveIsRefused)
{
    TempDir home;
    std::string bytes = bvtest::read_file(built_archive);
    ASSERT_FALSE(bytes.empty());
    bytes[bytes.size() / 2] ^= 1;
    bvtest::write_file(home / "data/zzzz.saf", bytes);
    auto env = bvtest::program_env(home);
    env.push_back({"BV_HOME", home / "data//"});
    EXPECT_EQ(bvtest::run_process({program}, env).status, 1);
}

TEST(Startup, FindsBuiltArchiveBesideTheProgramAndWritesItsLog)
{
    bvtest::XvfbServer server;  // with its data found the program goes on to open its window
    BV_REQUIRE_XVFB(server);
    TempDir home;
    auto r = bvtest::run_and_close_window({program}, bvtest::program_env(home)).result;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // leak tracking is on: nothing may be left behind
    std::string log = bvtest::read_file(home / "xdg/Brovanta/lastlog.txt");
    EXPECT_NE(log.find("] Logfile \"" + (home / "xdg/Brovanta/lastlog.txt") + "\" opened\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("] Brovanta version 2023-06-18-1650 snapshot\n"), std::string::npos) << log;
}

// The program's folder is read whole as data: once it also held the build's staging
// folders, and every list showed its entries two or three times (the first "Brovanta
// Valley MX" a staging copy that "@config" then kept as the track).
TEST(Startup, TheProgramsFolderHoldsTheGameAndEachListShowsItsEntriesOnce)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::canonical(program).parent_path();
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (!e.is_directory())
            files.insert(fs::relative(e.path(), folder).string());
    EXPECT_EQ(files, (std::set<std::string>{"brovanta", "demos/sample.bvdemo", "tracks.saf", "zzzz.saf"}))
        << "in " << folder;

    // Started as the README says; "--debug" logs the track, series and demo lists.
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    TempDir home;
    const auto run = bvtest::run_and_close_window({program, "--track", "tracks/sample", "--debug"},
                                                  bvtest::program_env(home));
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    std::map<std::string, int> shown;   // list entry -> times listed
    std::istringstream log(bvtest::read_file(home / "xdg/Brovanta/lastlog.txt"));
    for (std::string line; std::getline(log, line);) {
        const size_t at = line.find("] ");
        const std::string text = at == std::string::npos ? line : line.substr(at + 2);
        const size_t arrow = text.find(" -> ");
        if (text.rfind("tracks/", 0) == 0 && arrow != std::string::npos)
            ++shown["track " + text.substr(arrow + 4)];
        else if (text.rfind("demos/", 0) == 0 && arrow != std::string::npos)
            ++shown["demo " + text.substr(arrow + 4)];
        else if (text.rfind("series ", 0) == 0)
            ++shown[text.substr(text.find(" (") + 1)];
        else if (text.find("staging") != std::string::npos)
            ++shown["a staging name: " + text];
    }
    for (const char* entry : {"track Brovanta Valley MX", "track Flat Test Ground", "demo sample",
                              "(Brovanta Valley Championship)"})
        EXPECT_EQ(shown[entry], 1) << entry;
    for (const auto& [entry, times] : shown)
        EXPECT_EQ(times, 1) << entry;
    EXPECT_NE(bvtest::read_file(home / "xdg/Brovanta/config").find("\ntrack=tracks/sample\n"), std::string::npos);
}

// An installation made of links to the built game (a distribution linking its data
// folders beside the program, or a package store whose launcher names the folder in
// BV_HOME, the program itself a link there) is the program's own folder and trusted:
// it starts, lists its tracks and rides the sample behind the menu.
TEST(Startup, AProgramFolderMadeOfLinksStartsAndRidesTheSample)
{
    namespace fs = std::filesystem;
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    for (const bool program_linked : {false, true}) {
        TempDir home;
        const std::string farm = home / "install";
        fs::create_directories(farm);
        const std::string game = BV_BUILD_DIR "/game";
        for (const char* name : {"zzzz.saf", "tracks.saf", "demos"})
            fs::create_symlink(game + "/" + name, farm + "/" + name);
        auto env = bvtest::program_env(home);
        if (program_linked) {
            fs::create_symlink(game + "/brovanta", farm + "/brovanta");
            env.push_back({"BV_HOME", farm});
        } else {
            fs::copy_file(game + "/brovanta", farm + "/brovanta");
        }
        bvtest::write_file(home / "xdg/Brovanta/config", "video_mode=Windowed\nxres=400\nyres=300\n");
        const auto run = bvtest::run_and_close_window({farm + "/brovanta", "--track", "tracks/sample"}, env);
        const std::string log = bvtest::program_log(home);
        const std::string which = program_linked ? "the program linked: " : "the program copied: ";
        EXPECT_EQ(run.result.status, 0) << which << run.result.err;
        EXPECT_FALSE(bvtest::has(log, "a link leading out")) << which << bvtest::listing_lines(log);
        EXPECT_FALSE(bvtest::has(log, "No tracks found")) << which;
        EXPECT_TRUE(bvtest::has(log, "Welcome to Brovanta Valley MX")) << which << log.substr(0, 600);
    }
}

TEST(Startup, ArchiveInUserFolderIsFoundToo)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    TempDir home;
    bvtest::write_file(home / "xdg/Brovanta/zzzz.saf", bvtest::read_file(built_archive));
    bvtest::write_file(home / "xdg/Brovanta/tracks.saf", bvtest::read_file(BV_BUILD_DIR "/game/tracks.saf"));
    auto env = bvtest::program_env(home);
    env.push_back({"BV_HOME", home / "empty"});
    EXPECT_EQ(bvtest::run_and_close_window({program}, env).result.status, 0);
}

TEST(Startup, OpenHomeMakesTheFolderAndHandsItToTheFileBrowser)
{
    TempDir home;
    auto r = bvtest::run_process({program, "--open-home"}, env_with_file_browser(home));
    EXPECT_EQ(r.status, 0);
    struct stat st {};
    EXPECT_EQ(stat((home / "xdg/Brovanta").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The browser may still be starting, or writing, when the program ends.
    EXPECT_EQ(bvtest::read_file_once(home / "opened", home / "xdg/Brovanta\n"), home / "xdg/Brovanta\n");
    EXPECT_FALSE(bvtest::file_exists(home / "xdg/Brovanta/lastlog.txt"));
}

// Without a file browser to show the folder, or with one that fails, "--open-home" says
// so in one line naming the folder, on standard error, and fails; the last game's log,
// which the player opens the folder to send, stays as that game left it.
TEST(Startup, OpenHomeWithoutAWorkingFileBrowserSaysSoAndFails)
{
    const struct {
        const char* opener;   // the xdg-open on PATH, none when null
        const char* why;
    } cases[] = {{nullptr, "was not found on PATH"}, {"#!/bin/sh\nexit 3\n", "ended with status 3"}};
    for (const auto& c : cases) {
        TempDir home;
        bvtest::write_file(home / "xdg/Brovanta/lastlog.txt", kLastGamesLog);
        auto env = bvtest::program_env(home);
        env.push_back({"PATH", home / "bin"});
        if (c.opener) {
            bvtest::write_file(home / "bin/xdg-open", c.opener);
            chmod((home / "bin/xdg-open").c_str(), 0755);
        }
        const auto r = bvtest::run_process({program, "--open-home"}, env);
        const std::string line = "Problem opening the user folder: xdg-open " + std::string(c.why) + ", so " +
                                 (home / "xdg/Brovanta") + " is not shown\n";
        EXPECT_EQ(r.status, 1) << c.why;
        EXPECT_EQ(r.err, line);
        EXPECT_EQ(bvtest::program_log(home), kLastGamesLog) << c.why;
    }
}

// The first start makes the user folder's "tracks", where the README sends a track,
// and never through a link standing at its name.
TEST(Startup, TheFirstStartMakesTheTracksFolderThroughNoLink)
{
    TempDir home, elsewhere;
    auto env = bvtest::program_env(home);
    env.push_back({"DISPLAY", "", true});   // the start ends at its window
    const auto tracks = [&home] {
        struct stat st {};
        return lstat((home / "xdg/Brovanta/tracks").c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
    };
    bvtest::run_process({program}, env);
    EXPECT_EQ(tracks(), S_IFDIR) << bvtest::program_log(home);
    ASSERT_EQ(rmdir((home / "xdg/Brovanta/tracks").c_str()), 0);
    ASSERT_EQ(symlink((elsewhere / "tracks").c_str(), (home / "xdg/Brovanta/tracks").c_str()), 0);
    bvtest::run_process({program}, env);
    EXPECT_EQ(tracks(), S_IFLNK);
    EXPECT_FALSE(bvtest::file_exists(elsewhere / "tracks"));
}

// Among other options "--open-home" still opens the folder and ends the run without a
// window (there is no display here to open one on), once the options before it are read,
// and the last game's log stays as it was.
TEST(Startup, OpenHomeAmongOtherOptionsEndsBeforeTheWindow)
{
    TempDir home;
    bvtest::write_file(home / "xdg/Brovanta/lastlog.txt", kLastGamesLog);
    auto env = env_with_file_browser(home);
    env.push_back({"DISPLAY", "", true});
    const struct {
        std::vector<std::string> args;
        int status;
    } runs[] = {{{"--nosound", "--open-home"}, 0},
                {{"--open-home", "--glversion", "bad"}, 0},     // never read
                {{"--record-audio", "--open-home"}, 0},         // no file name to take
                {{"--glversion", "bad", "--open-home"}, 1},     // read before it
                {{"--glversion", "--open-home"}, 1}};           // the version's value
    int opened = 0;
    for (const auto& run : runs) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), run.args.begin(), run.args.end());
        auto r = bvtest::run_process(argv, env);
        EXPECT_EQ(r.status, run.status) << run.args[0] << " " << run.args[1] << "\n" << r.err;
        if (run.status == 0) {
            EXPECT_EQ(bvtest::program_log(home), kLastGamesLog) << run.args[0] << " " << run.args[1];
        }
        opened += run.status == 0;
    }
    std::string want;
    for (int i = 0; i < opened; ++i)
        want += home / "xdg/Brovanta\n";
    EXPECT_EQ(bvtest::read_file_once(home / "opened", want), want);
}

// A command line the program refuses ends it with status 1 and its exact words on
// standard error, before any window (there is no display here to open one on).
TEST(Startup, BadCommandLinesEndBeforeTheWindow)
{
    TempDir home;
    auto env = bvtest::program_env(home);
    env.push_back({"DISPLAY", "", true});
    const struct {
        std::vector<std::string> args;
        std::string err;
    } runs[] = {{{"--bogus"}, "bad option '--bogus'\n"},
                {{"--glversion", "es"}, "bad arg for --glversion\n"},
                {{"--bikes", "8", "--nosound=1"}, "--bikes doesn't do anything anymore\nbad option '--nosound=1'\n"},
                {{"a.bvdemo", "b.bvdemo"}, "Too many files!\n"},
                {{"--lock-fps", "1e999"}, "Bad arg for --lock-fps\n"},
                {{"--detail"}, "Bad arg for --detail\n"}};
    for (const auto& run : runs) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), run.args.begin(), run.args.end());
        auto r = bvtest::run_process(argv, env);
        EXPECT_EQ(r.status, 1) << run.args[0];
        EXPECT_EQ(r.err, run.err) << run.args[0];
        EXPECT_FALSE(bvtest::file_exists(home / "xdg/Brovanta/config")) << "no @config after " << run.args[0];
    }
}

// A player with more demos than the demos folder keeps (10,000) still sees the first
// 10,000 in the demo menu: the folder is cut at its bound, not left out.
TEST(Startup, TheDemoMenuKeepsTenThousandOfTenThousandAndOneDemos)
{
    bvtest::in_fresh_process([] {
        bvtest::Problems p;
        TempDir root;
        const std::string demos = root / "user/Brovanta/demos";
        bvtest::make_dirs(demos);
        char name[32];
        for (int i = 0; i <= 10000; ++i) {
            snprintf(name, sizeof name, "/d%05d.bvdemo", i);
            close(creat((demos + name).c_str(), 0644));
        }
        bvtest::make_dirs(root / "game");
        bvtest::use_folders(root / "user", root / "game");
        file_index_list();   // built by the start before the lists
        demo_list_build(0);
        p.check(demo_list_names.size() == 10000, "demos listed: " + std::to_string(demo_list_names.size()));
        p.same(demo_list_short.empty() ? "" : demo_list_short.back(), "d09999", "the last demo listed");
        demo_list_free();
        return p.text;
    });
}

namespace {

// Every entry under folder, links not followed: a file's bytes, a link's target, or a
// folder's mark, by path.
std::map<std::string, std::string> tree(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string path = e.path().string();
        if (e.is_symlink())
            entries[path] = "link to " + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            entries[path] = "folder";
        else
            entries[path] = bvtest::read_file(path);
    }
    return entries;
}

}  // namespace

// Writes stopped by a kill, as each writer leaves them (the whole-file writes of config,
// results, frame times, a screenshot, a setup and a key camera; the fresh-file writes
// of series standings, a fast lap, track info and a demo; an editor save stopped in its
// commit with the old files kept aside), then the next start: every leftover in the
// folders the game writes goes, down to the deepest folder the listing reads, and
// nothing else changes: names near the pattern, a folder so named, the file a leftover
// link names, a folder the game does not write, folders reached through links (inside
// the user folder or out of it), and a folder one level past the depth.
TEST(Startup, LeftoversOfKilledWritesGoAtTheNextStartAndNothingElse)
{
    // The writers run in a process of their own, whose search folders are this home's.
    bvtest::in_fresh_process([] {
        bvtest::Problems p;
        TempDir home;
        const std::string user = home / "xdg/Brovanta";
        std::string chain = user + "/tracks";
        std::vector<std::string> swept = {user,           user + "/setups", user + "/keycam",   user + "/demos",
                                          user + "/series", user + "/tracks", user + "/tracks/t", user + "/tracks/pack/deep"};
        for (int depth = 2; depth <= 17; ++depth) {
            chain += "/d";
            bvtest::write_leftover(chain + "/fastlap.bvdemo.tmp-0123456789ab", "deep");
            if (depth <= 16)
                swept.push_back(chain);
        }
        for (const char* folder : {"setups", "keycam", "series", "demos", "tracks/pack/deep"})
            bvtest::make_dirs(user + "/" + folder);
        bvtest::use_folders(home / "xdg", home / "game");
        // Each write is killed half-way: its file and its lock closed as the process's
        // end closes them.
        std::vector<vfs_file*> killed;
        std::vector<int> holds;
        for (const char* name :
             {"@config", "@results.txt", "@frametimes.txt", "@screenshot001.png", "@setups/fast", "@keycam/cam"}) {
            whole_file w;
            p.check(whole_file_open(name, &w) == 1 && vfs_puts(w.f, "half") >= 0 && vfs_flush(w.f) == 0,
                    std::string("a whole-file write of ") + name + " begun");
            killed.push_back(w.f);
            holds.push_back(w.fresh.hold);
        }
        for (const char* name : {"@series/cup.series_standings", "@tracks/t/fastlap.bvdemo", "@tracks/t.trackinfo",
                                 "@demos/default.bvdemo", "@tracks/pack/deep/fastlap.bvdemo"}) {
            fresh_file w;
            p.check(fresh_file_open(name, &w) == 1 && vfs_puts(w.f, "half") >= 0 && vfs_flush(w.f) == 0,
                    std::string("a fresh-file write of ") + name + " begun");
            killed.push_back(w.f);
            holds.push_back(w.hold);
        }
        for (vfs_file* f : killed)
            if (f)
                fclose(f->file);
        for (int fd : holds)
            close(fd);
        terrain_state t{};
        terrain_init(&t);
        terrain_alloc(&t, 2, 8.0f, 0.0f, 10.0f);
        const auto save_heights = [&t] {
            file_set* set = file_set_begin("");
            if (terrain_write_heights(&t, "tracks/t", set) != 1)
                file_set_fail(set);
            return file_set_commit(set);
        };
        p.check(save_heights() == 1, "the heights saved");
        t.heights[3] = 5.0f;
        file_set_test_faults({.stop_after = 3});   // the three old files kept aside, none replaced
        save_heights();
        file_set_test_faults({});

        const std::string outside = home / "outside";
        bvtest::write_file(outside + "/kept", "outside");
        bvtest::write_leftover(outside + "/dir/terrain.png.tmp-0123456789ab", "outside folder");
        bvtest::write_leftover(user + "/other/terrain.png.tmp-0123456789ab", "a folder the game does not write");
        const std::string near = user + "/tracks/t/";
        for (const char* name : {"config.tmp-12345", "x.tmp-0123456789AB", "x.tmp-0123456789ab.png",
                                 "x.tmp-12345678901", "x.tmp-1234567890abc", "x.tmp_0123456789ab"}) {
            bvtest::write_file(user + "/" + name, name);
            bvtest::write_file(near + name, name);
        }
        bvtest::write_file(user + "/d.tmp-0123456789ab/inner", "a folder so named");
        p.check(symlink((outside + "/kept").c_str(), (near + "edinfo.tmp-a1b2c3d4e5f6").c_str()) == 0 &&
                    symlink((outside + "/dir").c_str(), (user + "/tracks/linked").c_str()) == 0 &&
                    symlink((user + "/other").c_str(), (user + "/tracks/inside").c_str()) == 0 &&
                    symlink((user + "/other").c_str(), (user + "/series/inside").c_str()) == 0,
                "links planted");

        const std::regex leftover(".*\\.tmp-[0-9a-f]{12}");
        const std::set<std::string> swept_folders(swept.begin(), swept.end());
        auto before = tree(home.path());
        std::map<std::string, int> left;   // leftovers by folder
        for (auto it = before.begin(); it != before.end();) {
            const std::filesystem::path path(it->first);
            if (it->second != "folder" && it->second.compare(0, 8, "link to ") != 0 &&
                swept_folders.count(path.parent_path().string()) && std::regex_match(path.filename().string(), leftover)) {
                ++left[path.parent_path().string()];
                it = before.erase(it);
            } else {
                ++it;
            }
        }
        // The writers' own: four in the user folder, one for each other writer, and in
        // the track folder the fast lap's, the stopped save's three new files and its
        // three kept old ones. A link of a leftover's name is none of the game's.
        const std::map<std::string, int> writers_left = {
            {user, 4},
            {user + "/setups", 1},
            {user + "/keycam", 1},
            {user + "/series", 1},
            {user + "/demos", 1},
            {user + "/tracks", 1},
            {user + "/tracks/t", 7},
            {user + "/tracks/pack/deep", 1},
        };
        for (const auto& [folder, count] : writers_left)
            p.check(left[folder] == count,
                    folder + " held " + std::to_string(left[folder]) + " leftovers, not " + std::to_string(count));

        auto env = bvtest::program_env(home);
        env.push_back({"DISPLAY", "", true});
        const auto r = bvtest::run_process({program, "--bogus"}, env);
        p.check(r.status == 1, "the start ended on its command line: " + r.err);
        auto after = tree(home.path());
        after.erase(user + "/lastlog.txt");
        after.erase(user + "/running.lock");
        for (const auto& [path, what] : before)
            p.check(after.count(path) && after.at(path) == what, path + " changed or went");
        for (const auto& [path, what] : after)
            p.check(before.count(path) == 1, path + " stayed");
        return p.text;
    });
}

// A second copy starting while a first one runs: the first copy holds the lock (here
// the test, through an open file of its own), its log and a write in flight in the
// user folder and in a track folder, which the second start leaves alone, placing no
// log of its own and saying so on standard error. Once the first copy has ended, the
// next start removes them. A link planted at the lock's name is never followed: the
// start keeps the leftovers and the file it names stays as it is.
TEST(Startup, ASecondCopysStartLeavesTheFirstCopysWritesInFlight)
{
    TempDir home;
    const std::string user = home / "xdg/Brovanta";
    const std::vector<std::string> in_flight = {user + "/config.tmp-0123456789ab",
                                                user + "/tracks/t/decals.tmp-a1b2c3d4e5f6"};
    for (const std::string& path : in_flight)
        bvtest::write_leftover(path, "half");
    const std::string outside = home / "outside";
    bvtest::write_file(outside, "outside");
    ASSERT_EQ(symlink(outside.c_str(), (user + "/running.lock").c_str()), 0);
    auto env = bvtest::program_env(home);
    env.push_back({"DISPLAY", "", true});
    std::string err;
    const auto start = [&](const std::string& when) {
        const auto r = bvtest::run_process({program, "--bogus"}, env);
        EXPECT_EQ(r.status, 1) << when << ": the start ended on its command line: " << r.err;
        err = r.err;
        return bvtest::read_file(user + "/lastlog.txt");
    };
    const auto left = [&] {
        int n = 0;
        for (const std::string& path : in_flight)
            n += access(path.c_str(), F_OK) == 0 ? 1 : 0;
        return n;
    };

    std::string log = start("a link at the lock");
    EXPECT_EQ(left(), 2) << "with a link at the lock's name";
    EXPECT_EQ(bvtest::read_file(outside), "outside");
    EXPECT_NE(log.find("running.lock' (Too many levels of symbolic links): leftovers of stopped writes are kept"),
              std::string::npos)
        << log;
    ASSERT_EQ(unlink((user + "/running.lock").c_str()), 0);

    const int first = open((user + "/running.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(first, 0);
    ASSERT_EQ(flock(first, LOCK_SH), 0);
    // The running copy's log stays its own: the second places none over it.
    bvtest::write_file(user + "/lastlog.txt", "THE FIRST COPY'S LOG");
    log = start("a second copy");
    EXPECT_EQ(left(), 2) << "while the first copy runs";
    EXPECT_EQ(log, "THE FIRST COPY'S LOG");
    const std::string line =
        "Another copy of the game is running: this copy keeps no log file, and leftovers of stopped writes are kept\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << err;
    close(first);

    log = start("after the first copy ended");
    EXPECT_EQ(left(), 0) << "after the first copy ended";
    EXPECT_EQ(log.find("Another copy"), std::string::npos) << log;
}

// The start's sweep is a step of its one listing of the user folder, with bounds
// lowered here (18 names in a download, 20 in a folder). A download of empty folders
// down to the deepest level listed loses its leftover there, and reading it costs one
// read of each folder: no second walk. A download past its bound is left out, and
// costs the folders it read before its bound was passed. A game folder that is a link
// ("keycam" here) is never swept, nor is a folder past the names a folder may hold,
// its leftovers counted among them (one at the bound is). A later build of the index
// sweeps nothing.
TEST(Startup, TheSweepIsAStepOfTheOneListingOfTheUserFolder)
{
    bvtest::in_fresh_process([] {
        bvtest::Problems p;
        TempDir home;
        const std::string user = home / "xdg/Brovanta";
        const std::string leftover = "/terrain.hf.tmp-0123456789ab";
        const auto plant = [](const std::string& path) { bvtest::write_leftover(path, ""); };
        // "tracks" at depth 1, "deep" at 2, its chain down to 16.
        std::string chain = user + "/tracks/deep";
        for (int depth = 3; depth <= 16; ++depth)
            chain += "/c";
        bvtest::make_dirs(chain);
        plant(chain + leftover);
        std::string wide = user + "/tracks/wide";
        for (int i = 0; i < 19; ++i)   // one more name than a download holds
            bvtest::make_dirs(wide + "/" + std::to_string(i));
        plant(user + "/kc/cam" + leftover.substr(11));
        p.check(symlink((user + "/kc").c_str(), (user + "/keycam").c_str()) == 0, "no link");
        // Leftovers count among a folder's names: "setups" holds one more than its 20,
        // "series" exactly 20, two leftovers in each.
        for (int i = 0; i < 19; ++i)
            bvtest::write_file(user + "/setups/s" + std::to_string(i), "");
        for (int i = 0; i < 18; ++i)
            bvtest::write_file(user + "/series/s" + std::to_string(i), "");
        for (const char* folder : {"/setups", "/series"})
            for (const char* name : {"/fast.tmp-0123456789ab", "/slow.tmp-0123456789ab"})
                plant(user + folder + name);
        plant(user + "/config.tmp-0123456789ab");
        bvtest::make_dirs(home / "game");
        bvtest::use_folders(home / "xdg", home / "game");
        const listing_bounds bounds{.folder_names = 20, .depth = 16, .names = 100, .skipped = 100,
                                    .download_names = 18, .track_folders = kListingBounds.track_folders};
        const long before = file_index_work_done().folders_read;
        const int swept = file_index_build(bounds, true);
        const long read = file_index_work_done().folders_read - before;
        p.check(swept == 4 && !bvtest::file_exists(chain + leftover) &&
                    !bvtest::file_exists(user + "/config.tmp-0123456789ab"),
                "leftovers swept: " + std::to_string(swept));
        // The top, tracks, deep and its 14 folders, wide (whose 19th name passes its
        // bound, so none of its folders is read), kc (keycam, a link at the top, is not
        // entered), setups, series; and the game folder.
        p.check(read == 1 + 1 + 15 + 1 + 1 + 1 + 1 + 1, "folders read: " + std::to_string(read));
        p.check(bvtest::file_exists(user + "/kc/cam" + leftover.substr(11)), "a linked game folder swept");
        p.check(bvtest::file_exists(user + "/setups/fast.tmp-0123456789ab") &&
                    bvtest::file_exists(user + "/setups/slow.tmp-0123456789ab"),
                "a folder past its names swept");
        p.check(!bvtest::file_exists(user + "/series/fast.tmp-0123456789ab"), "a folder at its names not swept");
        p.check(file_index_find("tracks/wide/0") == -1, "the download past its bound listed");
        vfs_shutdown();
        plant(user + "/config.tmp-0123456789ab");
        bvtest::use_folders(home / "xdg", home / "game");
        file_index_list();
        p.check(bvtest::file_exists(user + "/config.tmp-0123456789ab"), "a later build swept");
        // The top's bound counts its leftovers too: 18 names and 2 leftovers are swept,
        // 19 and 2 are past it, cut and not swept.
        for (const int names : {18, 19}) {
            vfs_shutdown();
            TempDir other;
            const std::string top = other / "xdg/Brovanta";
            for (int i = 0; i < names; ++i)
                bvtest::write_file(top + "/n" + std::to_string(i), "");
            for (const char* name : {"/a.tmp-0123456789ab", "/b.tmp-0123456789ab"})
                plant(top + name);
            bvtest::use_folders(other / "xdg", home / "game");
            const long names_before = file_index_work_done().names_read;
            const int gone = file_index_build(bounds, true);
            const long names_read = file_index_work_done().names_read - names_before;
            p.check(gone == (names == 18 ? 2 : 0), std::to_string(names) + " names at the top: swept " + std::to_string(gone));
            p.check(names_read <= names + 3, "names read: " + std::to_string(names_read));
        }
        return p.text;
    });
}

// Folders whose data names pass 255 characters, 30 in each of three downloads a few
// levels down (a pack in "tracks", the demos, a folder at the top): the start's one
// listing leaves them out with a few lines in all, not a line for each.
TEST(Startup, OverlongNamesCostTheLogAFewLines)
{
    bvtest::in_fresh_process([] {
        bvtest::Problems p;
        TempDir home;
        const std::string user = home / "xdg/Brovanta";
        const std::string deep = "/d/d/d/" + std::string(200, 'a') + "/";
        for (const char* download : {"/tracks/pack", "/demos", "/0pack"})
            for (int i = 0; i < 30; ++i)
                bvtest::make_dirs(user + download + deep + std::string(60, 'n') + std::to_string(i));
        bvtest::make_dirs(home / "game");
        bvtest::use_folders(home / "xdg", home / "game");
        ConsoleCapture console;
        file_index_build(kListingBounds, true);
        const std::string lines = bvtest::listing_lines(console.text());
        const auto count = std::count(lines.begin(), lines.end(), '\n');
        p.check(count >= 1 && count <= 10, std::to_string(count) + " lines:\n" + lines);
        return p.text;
    });
}

namespace {

int frames_seen = 0;

// This process's folders for a start run in it: the user folder below home, the built
// game as the program's folder.
void start_in_process(const TempDir& home)
{
    setenv("XDG_DATA_HOME", (home / "xdg").c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    setenv("BV_HOME", BV_BUILD_DIR "/game", 1);
    unsetenv("QORL_OPTIONS");
    shutdown_pause_seconds = 0;
}
bool setup_listed = false;

// A few frames behind the menu, a screenshot, then the program's own exit.
void screenshot_and_quit()
{
    if (++frames_seen == 5) {
        setup_listed = file_index_find("setups/fast") >= 0;
        take_screenshot();
        loop.quit = 1;
    }
}

}  // namespace

// Each flood that once spent the listing's totals outside "tracks", beside the player's
// track, setup and picture, through the program's start and exit, with bounds lowered
// (40 names in a folder, 100 in all, 3 skips, 30 names in a download): the track and
// the setup, later in name order, stay listed, so the config written at exit keeps the
// track, and a screenshot taken then leaves the player's picture as it was.
TEST(Startup, NoFloodOutsideTracksCostsThePlayersTrackOrPicture)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    const struct {
        const char* folder;
        bool past_depth;   // five folders one level past the depth, else three nested folders of 35 names
    } floods[] = {{"demos", false}, {"demos/pack", true}, {"0pack/x", true}};
    for (const auto& f : floods) {
        TempDir home;
        bvtest::in_fresh_process([&] {
            bvtest::Problems p;
            const std::string user = home / "xdg/Brovanta";
            std::string chain = user + "/" + f.folder;
            for (int depth = 3; f.past_depth && depth <= kListingBounds.depth; ++depth)
                chain += "/c";
            for (int i = 0; i < 5 && f.past_depth; ++i)
                bvtest::make_dirs(chain + "/" + std::to_string(i));
            for (const char* nest : {"/a", "/a/b", "/a/b/c"})
                for (int i = 0; i < 35 && !f.past_depth; ++i)
                    bvtest::write_file(chain + nest + "/" + std::to_string(i), "");
            bvtest::write_file(user + "/tracks/mytrack/terrain.hf", "x");
            bvtest::write_file(user + "/setups/fast", "");
            bvtest::write_file(user + "/screenshot001.png", "PICTURE");
            bvtest::write_file(user + "/config", "video_mode=Windowed\nxres=320\nyres=240\ntrack=tracks/mytrack\n");
            start_in_process(home);
            start_bounds bounds;
            bounds.listing = {.folder_names = 40, .depth = 16, .names = 100, .skipped = 3,
                              .download_names = 30, .track_folders = kListingBounds.track_folders};
            loop_io.frame_observer = screenshot_and_quit;
            front_end_install();
            const char* argv[] = {"brovanta", nullptr};
            p.check(brovanta_main(1, const_cast<char**>(argv), bounds) == 0, std::string(f.folder) + ": the run failed");
            const std::string listed = bvtest::listing_lines(bvtest::read_file(user + "/lastlog.txt"));
            p.check(bvtest::has(bvtest::read_file(user + "/config"), "\ntrack=tracks/mytrack\n"),
                    std::string(f.folder) + ": the config's track\n" + listed);
            p.check(setup_listed, std::string(f.folder) + ": the setup listed");
            p.same(bvtest::read_file(user + "/screenshot001.png"), "PICTURE", std::string(f.folder) + ": the picture");
            p.check(bvtest::read_file(user + "/screenshot002.png").rfind("\x89PNG", 0) == 0,
                    std::string(f.folder) + ": no screenshot taken");
            return p.text;
        });
    }
}

namespace {

// What the start saw of the player's track, a few frames behind the menu.
struct seen_at_start {
    std::string titles;            // "folder=title;" of the listed tracks in "tracks/" but the bundled
    std::string script, decals;    // what the player's track's names read
    std::string bundled;           // what the bundled tracks/flat's script and decals read
    std::string series;            // the titles of the series listed
    long names_read = 0;
    bool shared = false;           // another process could share the running lock
} seen;

void look_and_quit()
{
    if (++frames_seen != 5)
        return;
    seen.titles.clear();
    for (int32_t i = 0; i < track_count; ++i)
        if (strcmp(track_list[i].folder, "tracks/sample") != 0 && strcmp(track_list[i].folder, "tracks/flat") != 0)
            seen.titles += std::string(track_list[i].folder) + "=" + track_list[i].title + ";";
    const auto read = [](const char* name) {
        char* text = file_to_string(name);
        const std::string got = text ? text : "(none)";
        mem_free(text);
        return got;
    };
    seen.script = read("@tracks/mytrack/nofrills.js");
    seen.decals = read("@tracks/mytrack/decals");
    seen.bundled = read("@tracks/flat/nofrills.js") + ";" + read("@tracks/flat/decals");
    seen.series.clear();
    for (int32_t i = 0; i < series_count(); ++i)
        seen.series += std::string(series_at(i)->title) + ";";
    seen.names_read = file_index_work_done().names_read;
    const int other = open((std::string(getenv("XDG_DATA_HOME")) + "/Brovanta/running.lock").c_str(), O_RDONLY | O_CLOEXEC);
    seen.shared = other >= 0 && flock(other, LOCK_SH | LOCK_NB) == 0;
    if (other >= 0)
        close(other);
    loop.quit = 1;
}

// n empty track folders "<prefix><i>" in tracks, each made after the one before.
void track_folders(const std::string& user, const std::string& prefix, int n)
{
    for (int i = 0; i < n; ++i)
        bvtest::write_file(user + "/tracks/" + prefix + std::to_string(i) + "/terrain.hf", "x");
}

// Championship "P<k>" of three events, each of 81 results, every byte of it read (no
// line break after the last).
std::string championship(int k)
{
    std::string event = "e tracks/sample 0 1";
    for (int i = 0; i < 80; ++i)
        event += " 1";
    return "P" + std::to_string(k) + " 0 Novice 3 " + event + " " + event + " " + event;
}

// Four championships, each in a top folder of its own ("p0/a.series" to "p3/...").
void four_championships(const std::string& user)
{
    for (int k = 0; k < 4; ++k)
        bvtest::write_file(user + "/p" + std::to_string(k) + "/a.series", championship(k));
}

}  // namespace

// Beside the player's plain track "tracks/mytrack" (title "Mine"), through the
// program's start and exit: a zip unpacked at the top as "Tracks/" or "TRACKS/", a
// download "tracks/MyTrack" that came first, archives naming the player's track's
// files, floods in "tracks" that the list's cut once counted (links, names the listing
// refuses, more names than the listing once read there), a series pack in "series"
// and championships spread over many top folders. None supplies, replaces or hides
// the player's track or the bundled championship; each left out says so in one line;
// config keeps the player's track, listed or cut. The cut's bound (lowered to 8 downloads in
// "tracks") and the series' bounds in all (lowered to 9 events, or to the bytes of
// three championships) are tried on both sides.
TEST(Startup, NoOtherDownloadSuppliesReplacesOrHidesThePlayersTrack)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    const std::string mine = "tracks/mytrack=Mine;";
    const std::string bundled = "Brovanta Valley Championship;";
    const struct {
        const char* name;
        std::function<void(const std::string& user)> before;   // made before the player's track
        std::string titles;
        std::string series;
        const char* line;            // a line the start says, "" for none
        long names_at_least = 0;     // names read
        int32_t series_events = kSeriesMaxEventsFromDownloads;   // what all downloads may bring
        uint32_t series_bytes = kSeriesMaxBytesFromDownloads;
    } rows[] = {
        {"a top folder spelt Tracks",
         [](const std::string& user) {
             for (const char* top : {"/Tracks", "/TRACKS"}) {
                 bvtest::write_file(user + top + "/mytrack/nofrills.js", "THEIR SCRIPT");
                 bvtest::write_file(user + top + "/mytrack/decals", "THEIR DECALS");
             }
             bvtest::write_file(user + "/Series/valley.series", "Theirs 0 Novice 0");
         },
         mine, bundled, "/Tracks: its name differs only by letter case from the game's folder \"tracks\""},
        {"a case twin that came first",
         [](const std::string& user) {
             bvtest::write_file(user + "/tracks/MyTrack/terrain.hf", "x");
             bvtest::write_file(user + "/tracks/MyTrack/desc", "Theirs");
             bvtest::write_file(user + "/tracks/MyTrack/nofrills.js", "THEIR SCRIPT");
             bvtest::write_file(user + "/tracks/MyTrack/decals", "THEIR DECALS");
         },
         mine + "tracks/MyTrack=Theirs;", bundled, ""},
        {"archives naming the player's track's files",
         [](const std::string& user) {
             const std::string pack = bvtest::saf_bytes({{"tracks/mytrack/nofrills.js", "THEIR SCRIPT"},
                                                         {"Tracks/mytrack/decals", "THEIR DECALS"},
                                                         {"tracks/theirs/terrain.hf", "x"}});
             bvtest::write_file(user + "/pack.saf", pack);
             bvtest::write_file(user + "/tracks/aaa.saf", pack);
         },
         mine + "tracks/theirs=tracks/theirs;", bundled,
         "pack.saf: 2 entries left out: they lie in tracks/mytrack, a track the user folder holds as a folder"},
        {"archives naming the bundled track's files",
         [](const std::string& user) {
             const std::string pack = bvtest::saf_bytes({{"tracks/flat/nofrills.js", "INJECTED SCRIPT"},
                                                         {"Tracks/flat/decals", "THEIR DECALS"}});
             bvtest::write_file(user + "/pack.saf", pack);
             bvtest::write_file(user + "/tracks/evil.saf", pack);
         },
         mine, bundled, "tracks/evil.saf: 2 entries left out: they lie in tracks/flat, a track of the game's own"},
        {"a stray archive entry named to sort before a whole pack",
         [](const std::string& user) {
             bvtest::write_file(user + "/tracks/coolpack.saf",
                                bvtest::saf_bytes({{"tracks/cool/terrain.hf", "x"}, {"tracks/cool/desc", "Cool"}}));
             bvtest::write_file(user + "/tracks/0.saf", bvtest::saf_bytes({{"tracks/cool/nofrills.js", "STRAY"}}));
         },
         "tracks/cool=Cool;" + mine, bundled,
         "@U@/tracks/0.saf: 1 entries left out: they lie in tracks/cool, a track that @U@/tracks/coolpack.saf brings"},
        {"links in tracks",
         [](const std::string& user) {
             for (int i = 0; i < 12; ++i)
                 symlink("../..", (user + "/tracks/link" + std::to_string(i)).c_str());
         },
         mine, bundled, ""},
        {"names the listing refuses",
         [](const std::string& user) { track_folders(user, "bad\x01", 12); }, mine, bundled, ""},
        {"downloads at the bound",
         [](const std::string& user) { track_folders(user, "f", 7); },
         mine + "tracks/f0=tracks/f0;tracks/f1=tracks/f1;tracks/f2=tracks/f2;tracks/f3=tracks/f3;tracks/f4=tracks/f4;"
         "tracks/f5=tracks/f5;tracks/f6=tracks/f6;",
         bundled, ""},
        {"an archive older than the downloads that cut the player's track",
         [](const std::string& user) {
             bvtest::write_file(user + "/tracks/0.saf", bvtest::saf_bytes({{"tracks/mytrack/nofrills.js", "THEIR SCRIPT"},
                                                                            {"tracks/mytrack/decals", "THEIR DECALS"}}));
             track_folders(user, "f", 8);
         },
         "tracks/f0=tracks/f0;tracks/f1=tracks/f1;tracks/f2=tracks/f2;tracks/f3=tracks/f3;tracks/f4=tracks/f4;"
         "tracks/f5=tracks/f5;tracks/f6=tracks/f6;",
         bundled, "0.saf: 2 entries left out: they lie in tracks/mytrack, a track the user folder holds"},
        {"downloads past the bound",
         [](const std::string& user) { track_folders(user, "f", 8); },
         "tracks/f0=tracks/f0;tracks/f1=tracks/f1;tracks/f2=tracks/f2;tracks/f3=tracks/f3;tracks/f4=tracks/f4;"
         "tracks/f5=tracks/f5;tracks/f6=tracks/f6;tracks/f7=tracks/f7;",
         bundled, "/tracks: the newest downloads past 8 left out: 1, the newest mytrack\n"},
        {"more names in tracks than the listing once read",
         [](const std::string& user) {
             for (int i = 0; i < 150; ++i)
                 symlink("x", (user + "/tracks/n" + std::to_string(i)).c_str());
         },
         mine, bundled, "", 151},
        {"a series pack in series",
         [](const std::string& user) {
             bvtest::write_file(user + "/series/valley.series", "Theirs 0 Novice 0");
             bvtest::write_file(user + "/series/cup.series", "Cup 0 Novice 0");
         },
         mine, "Cup;" + bundled,
         "Series series/valley.series from @U@/series left out: the game's own of that name is read"},
        {"championships in many top folders", four_championships, mine, "P0;P1;P2;" + bundled,
         "Series p3/a.series refused: series from downloads past their events in all", 0, 9},
        {"championships in many top folders, by their bytes", four_championships, mine, "P0;P1;P2;" + bundled,
         "Series p3/a.series refused: series from downloads past their bytes in all", 0,
         kSeriesMaxEventsFromDownloads, uint32_t(3 * championship(0).size())},
    };
    for (const auto& row : rows) {
        TempDir home;
        bvtest::in_fresh_process([&] {
            bvtest::Problems p;
            const std::string user = home / "xdg/Brovanta";
            bvtest::make_dirs(user + "/tracks");
            row.before(user);
            bvtest::write_file(user + "/tracks/mytrack/terrain.hf", "x");
            bvtest::write_file(user + "/tracks/mytrack/desc", "Mine");
            bvtest::write_file(user + "/series/valley.series_standings", "3 1 2 4 5 6 7 8 9 \n");
            bvtest::write_file(user + "/config", "video_mode=Windowed\nxres=320\nyres=240\ntrack=tracks/mytrack\n");
            start_in_process(home);
            start_bounds bounds;
            bounds.listing.track_folders = 8;
            bounds.listing.names = 100;
            bounds.series.events = row.series_events;
            bounds.series.bytes = row.series_bytes;
            loop_io.frame_observer = look_and_quit;
            front_end_install();
            const char* argv[] = {"brovanta", nullptr};
            const std::string what = std::string(row.name) + ": ";
            ConsoleCapture console;
            p.check(brovanta_main(1, const_cast<char**>(argv), bounds) == 0, what + "the run failed");
            const std::string log = console.text();
            p.same(seen.titles, row.titles, what + "the tracks listed");
            p.same(seen.script, "(none)", what + "the player's track's script");
            p.same(seen.decals, "(none)", what + "the player's track's decals");
            p.same(seen.bundled, "(none);(none)", what + "the bundled track's script and decals");
            p.same(seen.series, row.series, what + "the series listed");
            p.check(seen.shared, what + "the running copy keeps the lock to itself");
            std::string line = row.line;
            for (size_t at; (at = line.find("@U@")) != std::string::npos;)
                line.replace(at, 3, user);
            p.check(bvtest::has(log, line), what + "no line " + line + "\n" + bvtest::listing_lines(log));
            p.check(seen.names_read >= row.names_at_least && !bvtest::has(log, "/tracks: names past"),
                    what + "tracks cut in the order its names were read: " + std::to_string(seen.names_read));
            p.check(bvtest::has(bvtest::read_file(user + "/config"), "\ntrack=tracks/mytrack\n"),
                    what + "the config's track");
            return p.text;
        });
    }
}

namespace {

// What the start left listed of the player's own, a few frames behind the menu.
struct players_seen {
    bool track = false, other = false, demo = false, setup = false, bundled = false;
    std::string series;
    std::string sample_title;   // the bundled sample's, read from its "desc"
    bool font = false;          // the game's font could be opened
    int flood_entries = 0;      // index entries named "flood/e00000"
} players;

void look_at_players_own_and_quit()
{
    if (++frames_seen != 5)
        return;
    players.track = track_list_find("tracks/mytrack") >= 0;
    players.other = track_list_find("tracks/other") >= 0;
    players.bundled = track_list_find("tracks/sample") >= 0 && track_list_find("tracks/flat") >= 0;
    players.sample_title = track_list_title("tracks/sample") ? track_list_title("tracks/sample") : "(none)";
    vfs_file* font = vfs_open("@font.png", "rb");
    players.font = font != nullptr;
    vfs_close(font);
    players.demo = file_index_find("demos/mine.bvdemo") >= 0;
    players.setup = file_index_find("setups/fast") >= 0;
    players.series.clear();
    for (int32_t i = 0; i < series_count(); ++i)
        players.series += std::string(series_at(i)->title) + ";";
    players.flood_entries = 0;
    for (int i = file_index_find("flood/e00000"); i >= 0; i = file_index_next_of_name(i))
        ++players.flood_entries;
    loop.quit = 1;
}

// The player's track, demo, setup and championship.
// count archives at the top of the user folder, hard links to one of a download's
// bound of entries, "a00.saf" to "a<count - 1>.saf": 25 fill the archives' total.
void archives_to_the_total(const std::string& user, int count = 25)
{
    std::vector<std::pair<std::string, std::string>> entries;
    char name[32];
    for (int i = 0; i < kListingBounds.download_names; ++i) {
        snprintf(name, sizeof name, "flood/e%05d", i);
        entries.push_back({name, ""});
    }
    bvtest::write_file(user + "/a00.saf", bvtest::saf_bytes(entries));
    for (int i = 1; i < count; ++i) {
        snprintf(name, sizeof name, "/a%02d.saf", i);
        link((user + "/a00.saf").c_str(), (user + name).c_str());
    }
}

void players_own(const std::string& user)
{
    bvtest::write_file(user + "/tracks/mytrack/terrain.hf", "x");
    bvtest::write_file(user + "/demos/mine.bvdemo", "");
    bvtest::write_file(user + "/setups/fast", "");
    bvtest::write_file(user + "/series/cup.series", "Cup 0 Novice 0");
}

}  // namespace

// Floods at the top of the user folder, through the program's start with the bounds
// as shipped but where lowered: links to nothing past the names the top may hold (40
// here) cut the top, and every folder of the game's own in it is listed all the same;
// 30 hard links to one archive of 10,000 entries pass the 250,000 entries the archives
// outside track folders hold in all, and the newest five (by name, their age being one)
// are left out with one line. The player's track, demo, setup and championship stay.
TEST(Startup, FloodsAtTheTopKeepThePlayersFoldersAndCostTheArchivesTotal)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    const struct {
        const char* name;
        std::function<void(const std::string& user)> flood;
        int folder_names;
        int flood_entries;
        std::string line;   // "@U@" is the user folder
    } rows[] = {
        {"links to nothing past the top's bound",
         [](const std::string& user) {
             for (int i = 0; i < 400; ++i)
                 symlink("nothing", (user + "/link" + std::to_string(i)).c_str());
         },
         40, 0, "Listing shortened @U@: names past 40 left out\n"},
        {"hard links to one archive past the archives' total",
         [](const std::string& user) { archives_to_the_total(user, 30); },
         kListingBounds.folder_names, 25,
         "Listing shortened @U@: the newest archives past 250000 entries left out: 5, the newest a29.saf, "
         "a28.saf, a27.saf, a26.saf, a25.saf\n"},
    };
    for (const auto& row : rows) {
        TempDir home;
        bvtest::in_fresh_process([&] {
            bvtest::Problems p;
            const std::string user = home / "xdg/Brovanta";
            players_own(user);
            row.flood(user);
            bvtest::write_file(user + "/config", "video_mode=Windowed\nxres=320\nyres=240\ntrack=tracks/mytrack\n");
            start_in_process(home);
            start_bounds bounds;
            bounds.listing.folder_names = row.folder_names;
            loop_io.frame_observer = look_at_players_own_and_quit;
            front_end_install();
            const char* argv[] = {"brovanta", nullptr};
            const std::string what = std::string(row.name) + ": ";
            ConsoleCapture console;
            p.check(brovanta_main(1, const_cast<char**>(argv), bounds) == 0, what + "the run failed");
            const std::string lines = bvtest::listing_lines(console.text());
            std::string line = row.line;
            line.replace(line.find("@U@"), 3, user);
            p.check(bvtest::has(lines, line), what + "no line " + line + lines);
            p.check(players.track && players.demo && players.setup && players.series == "Cup;Brovanta Valley Championship;",
                    what + "the player's track, demo, setup, series: " + std::to_string(players.track) +
                        std::to_string(players.demo) + std::to_string(players.setup) + " " + players.series);
            p.check(players.flood_entries == row.flood_entries,
                    what + "archives listed: " + std::to_string(players.flood_entries));
            return p.text;
        });
    }
}

// Through the program's start as a stranger to the user folder's files (in a user
// namespace, where root's overrides do not reach): a folder the listing may not open
// (the player's "series", their track, a folder of a download) is passed over with one
// line naming it and why, and the rest is listed. A user folder that cannot be looked
// into at all is said once, and the run reads the game's own data alone and writes
// nothing there.
TEST(Startup, AFolderTheListingMayNotOpenIsToldAndAClosedUserFolderLeavesTheGamesOwn)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    for (const bool whole : {false, true}) {
        TempDir home;
        bvtest::in_fresh_process([&] {
            bvtest::Problems p;
            const std::string user = home / "xdg/Brovanta";
            players_own(user);
            bvtest::write_file(user + "/tracks/other/terrain.hf", "x");
            bvtest::write_file(user + "/pack/inner/a", "");
            bvtest::write_file(user + "/config", "video_mode=Windowed\nxres=320\nyres=240\n");
            const std::vector<std::string> closed =
                whole ? std::vector<std::string>{user}
                      : std::vector<std::string>{user + "/series", user + "/tracks/mytrack", user + "/pack/inner"};
            for (const std::string& folder : closed)
                chmod(folder.c_str(), 0);
            p.check(unshare(CLONE_NEWUSER) == 0, "no user namespace");
            start_in_process(home);
            loop_io.frame_observer = look_at_players_own_and_quit;
            front_end_install();
            const char* argv[] = {"brovanta", nullptr};
            const std::string what = whole ? "the user folder closed: " : "folders closed: ";
            ConsoleCapture console;
            p.check(brovanta_main(1, const_cast<char**>(argv)) == 0, what + "the run failed");
            const std::string text = console.text();
            for (const std::string& folder : closed)
                chmod(folder.c_str(), 0755);
            p.check(players.bundled && players.series.ends_with("Brovanta Valley Championship;"),
                    what + "the game's own tracks and championship: " + players.series);
            p.check(players.sample_title == "Brovanta Valley MX" && players.font,
                    what + "the game's own files read: the sample's title " + players.sample_title + ", the font " +
                        std::to_string(players.font));
            if (!whole) {
                for (const std::string& folder : closed) {
                    const std::string line = "Listing skipped " + folder + ": could not look in it: Permission denied\n";
                    p.check(bvtest::has(text, line), what + "no line " + line + bvtest::listing_lines(text));
                }
                p.check(!players.track && players.series == "Brovanta Valley Championship;" && players.demo &&
                            players.other,
                        what + "what was listed beside them");
                return p.text;
            }
            const std::string line = "User folder " + user +
                                     " cannot be looked into (Permission denied): only the game's own data is read, "
                                     "and nothing is written or swept";
            p.check(text.find(line) != std::string::npos && text.find(line) == text.rfind(line),
                    what + "not said once: " + line + "\n" + text.substr(0, 2000));
            p.check(!players.track && !players.demo, what + "the player's listed");
            std::set<std::string> held;
            for (const auto& e : std::filesystem::directory_iterator(user))
                held.insert(e.path().filename().string());
            p.check(held == std::set<std::string>{"config", "demos", "pack", "series", "setups", "tracks"},
                    what + "the user folder written");
            return p.text;
        });
    }
}

namespace {

std::string load_seen, choice_seen;

void note_track_and_quit()
{
    if (++frames_seen != 3)
        return;
    load_seen = track_load_failure();
    choice_seen = track_choice_folder() ? track_choice_folder() : "(none)";
    loop.quit = 1;
}

// The program's own start in a small window with "--track track", ended at its third
// frame with what the load said noted; true when the run ended well.
bool start_on_track(const TempDir& home, const char* track)
{
    bvtest::write_file(home / "xdg/Brovanta/config", "video_mode=Windowed\nxres=320\nyres=240\n");
    start_in_process(home);
    loop_io.frame_observer = note_track_and_quit;
    front_end_install();
    const char* argv[] = {"brovanta", "--track", track, nullptr};
    return brovanta_main(3, const_cast<char**>(argv)) == 0;
}

}  // namespace

// A track that the command line and the config name by another letter case than its
// folder's is found when it is the one track so spelt but for case, with one line;
// where two folders differ only by case (two tracks) neither is taken for it.
TEST(Startup, AStoredTrackNameFindsItsOneTrackWhateverItsLetterCase)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    for (const bool twins : {false, true}) {
        TempDir home;
        bvtest::in_fresh_process([&] {
            bvtest::Problems p;
            const std::string user = home / "xdg/Brovanta";
            // Not a ground that loads: the load's line names the folder it tried.
            for (const char* folder : {"mytrack", "MYTRACK"})
                if (folder[0] == 'm' || twins)
                    bvtest::write_file(user + "/tracks/" + folder + "/terrain.hf", "x");
            bvtest::write_file(user + "/config", "video_mode=Windowed\nxres=320\nyres=240\ntrack=tracks/MyTrack\n");
            start_in_process(home);
            loop_io.frame_observer = note_track_and_quit;
            front_end_install();
            const char* argv[] = {"brovanta", "--track", "tracks/MyTrack", nullptr};
            const std::string what = twins ? "two folders but for case: " : "one folder but for case: ";
            ConsoleCapture console;
            p.check(brovanta_main(3, const_cast<char**>(argv)) == 0, what + "the run failed");
            p.same(load_seen, twins ? "Can't load track 'tracks/MyTrack'" : "Can't load track 'tracks/mytrack'",
                   what + "the load");
            p.check((choice_seen == "tracks/mytrack") != twins, what + "the track chosen: " + choice_seen);
            const std::string line = twins ? "Track 'tracks/MyTrack' not found: 2 tracks differ from it only by letter case"
                                           : "Track 'tracks/MyTrack' is 'tracks/mytrack'";
            p.check(bvtest::has(console.text(), line), what + "no line " + line);
            return p.text;
        });
    }
}

// A download "tracks/MyTrack" beside the player's "tracks/mytrack", which the list
// leaves out: removed, refused (mode 000), the newest past the cut of "tracks"
// (lowered to 8 downloads), brought by the newest archive past the archives' total, by
// the player's "tracks/mytrack.saf" past a download's entries or the newest past the
// cut of "tracks", or removed beside more loose files in "tracks" than their bound.
// Config's "track" means the track spelt so or none: New Race shows another track with
// one line, and the config written at exit keeps the player's name. The command line's
// name takes the download by its letter case only where nothing stands at its own
// spelling and the listing left nothing out (removed); else the player's track is the
// one asked, and its load fails, said not installed where only the listing's cut
// tells.
TEST(Startup, ADownloadSpeltLikeThePlayersTrackNeverTakesItsPlace)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    enum class gone { removed, refused, cut, archive_cut, archive_too_large, archive_past_cut, loose_cut };
    for (const gone why : {gone::removed, gone::refused, gone::cut, gone::archive_cut, gone::archive_too_large,
                           gone::archive_past_cut, gone::loose_cut})
        for (const bool typed : {false, true}) {
            TempDir home;
            bvtest::in_fresh_process([&] {
                bvtest::Problems p;
                const std::string user = home / "xdg/Brovanta";
                bvtest::write_file(user + "/tracks/MyTrack/terrain.hf", "x");
                bvtest::write_file(user + "/tracks/MyTrack/desc", "Zz Theirs");
                if (why == gone::cut || why == gone::archive_past_cut)
                    track_folders(user, "f", 7);
                std::vector<std::pair<std::string, std::string>> mine{{"tracks/mytrack/terrain.hf", "x"}};
                char name[32];
                if (why == gone::archive_too_large)
                    for (int i = 0; i < kListingBounds.download_names; ++i) {
                        snprintf(name, sizeof name, "tracks/mytrack/f%05d", i);
                        mine.push_back({name, ""});
                    }
                if (why == gone::loose_cut)
                    for (int i = 0; i <= kListingBounds.download_names; ++i) {
                        snprintf(name, sizeof name, "/tracks/l%05d", i);
                        close(creat((user + name).c_str(), 0644));
                    }
                if (why == gone::archive_cut) {
                    archives_to_the_total(user);
                    bvtest::write_file(user + "/tracks/minepack.saf", bvtest::saf_bytes(mine));
                } else if (why == gone::archive_too_large || why == gone::archive_past_cut) {
                    bvtest::write_file(user + "/tracks/mytrack.saf", bvtest::saf_bytes(mine));
                } else if (why != gone::removed && why != gone::loose_cut) {
                    bvtest::write_file(user + "/tracks/mytrack/terrain.hf", "x");
                }
                bvtest::write_file(user + "/config", "video_mode=Windowed\nxres=320\nyres=240\ntrack=tracks/mytrack\n");
                start_in_process(home);
                if (why == gone::refused) {
                    chmod((user + "/tracks/mytrack").c_str(), 0);
                    p.check(bvtest::drop_read_override(), "the capabilities kept");
                }
                start_bounds bounds;
                bounds.listing.track_folders = 8;
                loop_io.frame_observer = note_track_and_quit;
                front_end_install();
                const char* argv[] = {"brovanta", "--track", "tracks/mytrack", nullptr};
                const char* const whys[] = {"removed",          "refused",           "cut", "its archive cut",
                                            "its archive too large", "its archive past the cut", "loose files cut"};
                const std::string what = whys[int(why)] + std::string(typed ? ", on the command line: " : ", in config: ");
                ConsoleCapture console;
                p.check(brovanta_main(typed ? 3 : 1, const_cast<char**>(argv), bounds) == 0, what + "the run failed");
                const std::string log = console.text();
                const bool by_case = typed && why == gone::removed;
                p.check(bvtest::has(log, "Track 'tracks/mytrack' is 'tracks/MyTrack'") == by_case,
                        what + "the download taken for the player's track by its letter case");
                if (typed) {
                    p.same(load_seen, by_case ? "Can't load track 'tracks/MyTrack'" : "Can't load track 'tracks/mytrack'",
                           what + "the load");
                    const std::string not_installed = "Track 'tracks/mytrack' is not installed: the listing left names "
                                                      "out, so no track of another letter case is taken for it";
                    const bool cut_alone = why == gone::archive_cut || why == gone::archive_too_large ||
                                           why == gone::archive_past_cut || why == gone::loose_cut;
                    p.check(bvtest::has(log, not_installed) == cut_alone, what + "the line " + not_installed);
                } else {
                    p.check(choice_seen != "tracks/MyTrack", what + "New Race shows the download");
                    p.check(bvtest::has(log, "Config's track 'tracks/mytrack' is not listed: New Race shows another, "
                                             "and config keeps it"),
                            what + "no line for the config's track\n" + log.substr(0, 3000));
                    p.check(bvtest::has(bvtest::read_file(user + "/config"), "\ntrack=tracks/mytrack\n"),
                            what + "the config's track");
                }
                chmod((user + "/tracks/mytrack").c_str(), 0755);
                return p.text;
            });
        }
}

namespace {

struct editor_seen {
    std::string status;
    bool planted_kept = false, own_kept = false, own_written = false;
    std::string planted;
} in_editor;

// In the editor on the sample, with a write of this copy's own in flight in the track
// folder: one save, then the program's own exit.
void save_and_quit()
{
    if (++frames_seen != 5)
        return;
    whole_file w;
    const bool open = whole_file_open("@tracks/sample/lastlap.bvdemo", &w) == 1 && vfs_puts(w.f, "half") >= 0 &&
                      vfs_flush(w.f) == 0;
    editor_save();
    in_editor.status = editor_state.status_text ? editor_state.status_text : "";
    in_editor.planted_kept = bvtest::file_exists(in_editor.planted);
    const data_place& at = w.fresh.place;
    in_editor.own_kept = open && bvtest::file_exists(at.target.substr(0, at.target.size() - at.leaf.size()) + w.fresh.temp_leaf);
    in_editor.own_written = open && whole_file_close(&w, true) == 1;
    loop.quit = 1;
}

}  // namespace

// The editor's save sweeps the track's folder only while no other copy of the game
// runs, and never a write of this copy's own still under way: with another copy
// holding the running lock, the leftover-named file of its write in flight stays;
// alone, a killed write's leftover goes. Either way this copy's own recording in the
// track folder, in flight across the save, is kept and placed.
TEST(Startup, TheEditorsSaveSweepsNoWriteInFlight)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    for (const bool other_copy : {true, false}) {
        TempDir home;
        bvtest::in_fresh_process([&] {
            bvtest::Problems p;
            const std::string user = home / "xdg/Brovanta";
            in_editor.planted = user + "/tracks/sample/decals.tmp-0123456789ab";
            bvtest::write_leftover(in_editor.planted, "another copy's write in flight");
            // A stranger's archive naming the bundled track's decals: none of them is saved
            // into the player's copy of the track.
            std::string theirs;
            for (int i = 0; i < 3; ++i)
                theirs += "[123.25 45" + std::to_string(i) + ".75] 0.5 4.0 0.5 @decals/start_line.png\n";
            bvtest::write_file(user + "/pack.saf", bvtest::saf_bytes({{"tracks/sample/decals", theirs}}));
            bvtest::write_file(user + "/config", "video_mode=Windowed\nxres=320\nyres=240\ntrack=tracks/sample\n");
            const int other = open((user + "/running.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (other_copy)
                p.check(flock(other, LOCK_SH) == 0, "the other copy's lock");
            start_in_process(home);
            loop_io.frame_observer = save_and_quit;
            view_install();
            front_end_install();
            editor_install();
            const char* argv[] = {"brovanta", "--editor", "--track", "tracks/sample", nullptr};
            const std::string what = other_copy ? "another copy running: " : "alone: ";
            p.check(brovanta_main(4, const_cast<char**>(argv)) == 0, what + "the run failed");
            p.same(in_editor.status, "Saved!", what + "the save");
            p.check(!bvtest::has(bvtest::read_file(user + "/tracks/sample/decals"), "123.25"),
                    what + "an archive's decals saved into the bundled track");
            p.check(in_editor.planted_kept == other_copy, what + (other_copy ? "its write in flight swept" : "a leftover kept"));
            p.check(in_editor.own_kept, what + "this copy's own write in flight swept");
            p.check(in_editor.own_written && bvtest::read_file(user + "/tracks/sample/lastlap.bvdemo") == "half",
                    what + "this copy's own recording lost");
            return p.text;
        });
    }
}

namespace {

// The bundled sample's files as an archive brings them under another name, spelt
// "<top>/ridge/...", with a title and a stranger's time trial records of its own.
std::string ridge_pack(const std::string& top)
{
    const std::string bundled = bvtest::read_file(BV_BUILD_DIR "/game/tracks.saf");
    std::vector<std::pair<std::string, std::string>> entries;
    size_t at = 0, data = bundled.find("\n-\n") + 3;
    for (size_t end; (end = bundled.find('\n', at)) != std::string::npos && bundled.compare(at, 2, "-\n") != 0; at = end + 1) {
        const size_t space = bundled.find(' ', at);
        const size_t size = std::stoul(bundled.substr(at, space - at));
        const std::string name = bundled.substr(space + 1, end - space - 1);
        if (name.starts_with("tracks/sample/") && name != "tracks/sample/desc")
            entries.emplace_back(top + "/ridge/" + name.substr(14), bundled.substr(data, size));
        data += size;
    }
    entries.emplace_back(top + "/ridge/desc", "Ridge");
    entries.emplace_back(top + "/ridge/fastlap.bvdemo", "THEIR RECORD");
    entries.emplace_back(top + "/ridge/lastlap.bvdemo", "THEIR GHOST");
    return bvtest::saf_bytes(entries);
}

struct ridge_seen {
    std::string status, folder, title, failure;
    std::string listed;   // "<folder> <title>" of each listed track, one a line
    float raised = 0;
} ridge;

// In the editor on the track: one Raise stroke at its middle, a save, the program's exit.
void raise_save_and_quit()
{
    if (++frames_seen != 5)
        return;
    const terrain_state* t = editor_state.terrain;
    const float middle = float(t->size - 1) * t->cell / 2;
    editor_state.tool = 0;
    for (int tick = 0; tick < 20; ++tick)
        brush_stroke(middle, middle, middle, middle, 40.0f, 20.0f, 8.0f);
    ridge.raised = terrain_height_at(t, middle, middle);
    editor_save();
    ridge.status = editor_state.status_text ? editor_state.status_text : "";
    loop.quit = 1;
}

void note_ridge_and_quit()
{
    if (++frames_seen != 3)
        return;
    ridge.folder = track_folder ? track_folder : "(none)";
    ridge.title = track_title ? track_title : "(none)";
    ridge.failure = track_load_failure();
    ridge.listed.clear();
    for (int32_t k = 0; k < track_count; ++k)
        ridge.listed += std::string(track_list[k].folder) + " " + track_list[k].title + "\n";
    const float middle = float(track_terrain.size - 1) * track_terrain.cell / 2;
    ridge.raised = track_terrain.heights ? terrain_height_at(&track_terrain, middle, middle) : 0;
    loop.quit = 1;
}

}  // namespace

namespace {

// The folder a test's homes lie in, the same in the re-executed children, which find
// it through the environment variable.
std::string homes_for_children(const char* variable, const TempDir& temp)
{
    const char* given = getenv(variable);
    const std::string homes = given ? given : temp.path();
    setenv(variable, homes.c_str(), 1);
    return homes;
}

// The build's packing tool run as the README runs it, in the folder cwd, its
// environment holding kToolMark, which an archive of the tool's own environment
// would show. A tool that waits on a pipe is ended by run_process's bound.
constexpr const char* kToolMark = "THE-TOOL'S-OWN-ENVIRONMENT";
struct pack_run {
    bvtest::ProcessResult r;
    bool refused() const { return r.status > 0 && r.status < 128; }
    bool packed() const { return r.status == 0 && r.err.empty(); }
    std::string ended() const { return "status " + std::to_string(r.status) + ", said: " + r.err; }
};
pack_run run_pack(const std::string& cwd, const std::string& folder, const std::string& archive)
{
    return {bvtest::run_process(
        {"/bin/sh", "-c", "cd \"$0\" && exec " BV_BUILD_DIR "/tools/saf_pack \"$1\" \"$2\"", cwd, folder, archive},
        {{"BV_PACK_MARK", kToolMark}})};
}

bool stands(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The program started as a player starts it, over the built game, in home.
void start_at_home(const std::string& home)
{
    setenv("XDG_DATA_HOME", (home + "/xdg").c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("BV_HOME", BV_BUILD_DIR "/game", 1);
    unsetenv("QORL_OPTIONS");
    shutdown_pause_seconds = 0;
    view_install();
    front_end_install();
}

}  // namespace

// A track that an archive brings, spelt "tracks/" or "Tracks/", beside the player's
// lap that an earlier version's time trial left in the user folder's "tracks/ridge":
// the track loads. Edited with one Raise stroke and saved, the next start loads it
// whole from the user folder's "tracks/ridge", raised and titled as the archive titled
// it, though from then on the user folder's folder alone brings it; the player's lap
// is theirs still, and the stranger's records never became the player's.
TEST(Startup, AnEditOfATrackAnArchiveBringsKeepsTheTrackWhole)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    TempDir temp;
    const bool given = getenv("BV_RIDGE_HOME") != nullptr;
    const std::string homes = homes_for_children("BV_RIDGE_HOME", temp);
    for (const std::string top : {"tracks", "Tracks"}) {
        const std::string home = homes + "/" + top, user = home + "/xdg/Brovanta", what = top + ": ";
        if (!given) {
            bvtest::write_file(user + "/tracks/ridgepack.saf", ridge_pack(top));
            bvtest::write_file(user + "/tracks/ridge/lastlap.bvdemo", "MY LAP");
            bvtest::write_file(user + "/config", "video_mode=Windowed\nxres=320\nyres=240\n");
        }
        const auto start = [&home] { start_at_home(home); };
        bvtest::in_fresh_process([&] {
            bvtest::Problems p;
            start();
            loop_io.frame_observer = note_ridge_and_quit;
            const char* argv[] = {"brovanta", "--track", "tracks/ridge", nullptr};
            p.check(brovanta_main(3, const_cast<char**>(argv)) == 0, what + "the first run failed");
            p.same(ridge.folder + " " + ridge.title + " " + ridge.failure, "tracks/ridge Ridge ",
                   what + "the track beside the player's lap");
            return p.text;
        });
        bvtest::in_fresh_process([&] {
            bvtest::Problems p;
            start();
            loop_io.frame_observer = raise_save_and_quit;
            editor_install();
            const char* argv[] = {"brovanta", "--editor", "--track", "tracks/ridge", nullptr};
            p.check(brovanta_main(4, const_cast<char**>(argv)) == 0, what + "the editor's run failed");
            p.same(ridge.status, "Saved!", what + "the save");
            bvtest::write_file(home + "/raised", std::to_string(ridge.raised));
            return p.text;
        });
        bvtest::in_fresh_process([&] {
            bvtest::Problems p;
            start();
            loop_io.frame_observer = note_ridge_and_quit;
            const char* argv[] = {"brovanta", "--track", "tracks/ridge", nullptr};
            p.check(brovanta_main(3, const_cast<char**>(argv)) == 0, what + "the next run failed");
            p.same(ridge.folder + " " + ridge.title + " " + ridge.failure, "tracks/ridge Ridge ", what + "the next start's track");
            const float raised = std::stof("0" + bvtest::read_file(home + "/raised"));
            p.check(raised != 0 && std::fabs(ridge.raised - raised) < 0.01f,
                    what + "the stroke: " + std::to_string(ridge.raised) + " against " + std::to_string(raised));
            p.check(bvtest::file_exists(user + "/tracks/ridge/tileinfo") && !bvtest::file_exists(user + "/Tracks"),
                    what + "the track's own files in the user folder's tracks/ridge");
            vfs_file* record = nullptr;
            p.check(vfs_open_players(&record, "@tracks/ridge/fastlap.bvdemo") == at_name::nothing &&
                        bvtest::read_file(user + "/tracks/ridge/lastlap.bvdemo") == "MY LAP",
                    what + "the stranger's record taken for the player's, or the player's lap lost");
            if (record)
                vfs_close(record);
            return p.text;
        });
    }
    unsetenv("BV_RIDGE_HOME");
}

// The README's way to share a track, followed as a new player would: the bundled sample
// edited with one Raise stroke and saved in the editor, its folder in the user folder
// copied to "share/tracks/" and packed by the build's packing tool. Under the track's
// own name the tool refuses it (a friend's game would keep its own sample and race
// that); copied as "share/tracks/myvalley" with a title of its own, as the README
// shows, it packs, and so does a copy spelt "Tracks/theirvalley", and with both
// archives in a friend's "tracks" the friend's game lists each by its own title and
// loads the edit. A folder holding only the files an edit writes (as an earlier
// version's save left it) is refused with one line, and nothing written.
TEST(Startup, ATrackSharedByTheReadmesStepsLoadsForAFriend)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    TempDir temp;
    const bool given = getenv("BV_SHARE_HOME") != nullptr;
    const std::string homes = homes_for_children("BV_SHARE_HOME", temp);
    const std::string mine = homes + "/mine", friends = homes + "/friend";
    for (const std::string& home : {mine, friends})
        if (!given)
            bvtest::write_file(home + "/xdg/Brovanta/config", "video_mode=Windowed\nxres=320\nyres=240\n");
    bvtest::in_fresh_process([&] {
        bvtest::Problems p;
        start_at_home(mine);
        loop_io.frame_observer = raise_save_and_quit;
        editor_install();
        const char* argv[] = {"brovanta", "--editor", "--track", "tracks/sample", nullptr};
        p.check(brovanta_main(4, const_cast<char**>(argv)) == 0, "the editor's run failed");
        p.same(ridge.status, "Saved!", "the save");
        bvtest::write_file(homes + "/raised", std::to_string(ridge.raised));
        return p.text;
    });
    const std::string share = homes + "/share", saved = mine + "/xdg/Brovanta/tracks/sample";
    const auto shell = [&](const std::string& command) {
        EXPECT_EQ(std::system(("cd '" + homes + "' && " + command).c_str()), 0) << command;
    };
    shell("mkdir -p share/tracks && cp -r '" + saved + "' share/tracks/");
    const pack_run own = run_pack(homes, "share", "sample.saf");
    EXPECT_TRUE(own.refused()) << own.ended();
    EXPECT_EQ(own.r.err, "saf_pack: tracks/sample is a track of the game's own: a friend's game keeps its own track "
                        "of that name and leaves this one out; to share it, copy it under a name of your own and "
                        "give its desc a title of its own; nothing written\n");
    EXPECT_FALSE(stands(homes + "/sample.saf"));
    // The copy the refusal asks for, as the README makes it; "Tracks" spelt so packs too.
    std::filesystem::remove_all(share + "/tracks/sample");
    shell("mkdir -p share/tracks && cp -r '" + saved + "' share/tracks/myvalley");
    shell("echo \"My Valley\" > share/tracks/myvalley/desc");
    shell("mkdir -p theirs/Tracks && cp -r '" + saved + "' theirs/Tracks/theirvalley");
    shell("echo \"Their Valley\" > theirs/Tracks/theirvalley/desc");
    for (const auto& [folder, archive] : {std::pair{"share", "myvalley.saf"}, std::pair{"theirs", "theirvalley.saf"}}) {
        const pack_run packed = run_pack(homes, folder, archive);
        EXPECT_TRUE(packed.packed()) << folder << ": " << packed.ended();
        bvtest::write_file(friends + "/xdg/Brovanta/tracks/" + archive, bvtest::read_file(homes + "/" + archive));
    }
    bvtest::in_fresh_process([&] {
        bvtest::Problems p;
        start_at_home(friends);
        loop_io.frame_observer = note_ridge_and_quit;
        const char* argv[] = {"brovanta", "--track", "tracks/myvalley", nullptr};
        p.check(brovanta_main(3, const_cast<char**>(argv)) == 0, "the friend's run failed");
        p.same(ridge.folder + " " + ridge.title + " " + ridge.failure, "tracks/myvalley My Valley ", "the friend's track");
        p.same(ridge.listed,
               "tracks/sample Brovanta Valley MX\ntracks/flat Flat Test Ground\ntracks/myvalley My Valley\n"
               "tracks/theirvalley Their Valley\n",
               "the friend's list");
        const float raised = std::stof("0" + bvtest::read_file(homes + "/raised"));
        p.check(raised != 0 && std::fabs(ridge.raised - raised) < 0.01f,
                "the stroke: " + std::to_string(ridge.raised) + " against " + std::to_string(raised));
        return p.text;
    });
    // What an earlier version's save left: the files the edit writes, without the tile list.
    std::filesystem::remove(share + "/tracks/myvalley/tileinfo");
    const pack_run partial = run_pack(homes, "share", "partial.saf");
    EXPECT_TRUE(partial.refused()) << partial.ended();
    EXPECT_EQ(partial.r.err,
              "saf_pack: tracks/myvalley is no whole track: it has no tile list (tileinfo or texturelist); nothing "
              "written\n");
    EXPECT_FALSE(stands(homes + "/partial.saf"));
    unsetenv("BV_SHARE_HOME");
}

// The packing tool run as a player runs it on a share folder holding a whole track
// ("tracks/pk", its heights and tile list packed) as "cp -r" copies a stranger's tar
// unpacked into the user folder, links and all: a link to a secret file by its whole
// path, one climbing out by "..", one to the process's environment, a link to a whole
// track elsewhere, the folder given itself a link, a pipe, a hard link to a file of the
// player's. Each is refused with one line naming it, without waiting on the pipe, and
// no archive is written; without them the archive holds the track's bytes and nothing
// else, one line says so, and the archive and its folder are flushed before the tool
// ends. An archive written inside the folder given is never packed into the next. The
// track folder given itself holds no track; a track named as one of the game's own is
// refused, the name compared as the track list compares it. The archive replaces a link
// at its name, never the file the link names, and a failed write leaves no temporary.
// The tool holds a run of a file's bytes at a time, and a file past what a game reads
// is refused unread.
TEST(Startup, ThePackingToolPacksOnlyWhatLiesInTheFolderGiven)
{
    TempDir temp;
    const std::string home = temp.path(), share = home + "/share";
    const std::string secret = "MY OWN SECRET";
    bvtest::write_file(home + "/secret.txt", secret);
    bvtest::write_file(home + "/pk/terrain.hf.gz", "HEIGHTS");
    bvtest::write_file(home + "/pk/tileinfo.gz", "TILES");
    bvtest::write_file(home + "/pk/tiles/dirt.png", "PNG");
    bvtest::write_file(home + "/elsewhere/terrain.hf", "THEIR HEIGHTS");
    bvtest::write_file(home + "/elsewhere/tileinfo", "THEIR TILES");
    const auto fresh_share = [&](const std::string& track) {
        std::filesystem::remove_all(share);
        std::filesystem::remove(home + "/out.saf");
        bvtest::make_dirs(std::filesystem::path(share + "/" + track).parent_path());
        EXPECT_EQ(std::system(("cp -r '" + home + "/pk' '" + share + "/" + track + "'").c_str()), 0);
    };
    const std::string tail = " is a link: the tool follows none, and packs only what lies in the folder given; "
                             "nothing written\n";
    struct odd_case {
        std::string at, to, folder, line;
        bool hard = false;
    };
    const odd_case cases[] = {
        {"tracks/pk/notes", home + "/secret.txt", "share", "saf_pack: tracks/pk/notes" + tail},
        {"tracks/pk/tiles/rel", "../../../../secret.txt", "share", "saf_pack: tracks/pk/tiles/rel" + tail},
        {"tracks/pk/env", "/proc/self/environ", "share", "saf_pack: tracks/pk/env" + tail},
        {"tracks/pk2", home + "/elsewhere", "share", "saf_pack: tracks/pk2" + tail},
        {"", "", "given", "saf_pack: given" + tail},
        {"tracks/pk/ff", "", "share",
         "saf_pack: tracks/pk/ff is not a file but a pipe, a device or a socket; nothing written\n"},
        {"tracks/pk/notes", home + "/secret.txt", "share",
         "saf_pack: tracks/pk/notes has other names on the disk (hard links), so it may be a file from outside the "
         "folder: put a copy of it in its place first (cp); nothing written\n",
         true},
    };
    for (const odd_case& c : cases) {
        fresh_share("tracks/pk");
        std::filesystem::remove(home + "/given");
        if (c.folder == "given")
            std::filesystem::create_directory_symlink(share, home + "/given");
        else if (c.hard)
            std::filesystem::create_hard_link(c.to, share + "/" + c.at);
        else if (!c.to.empty())
            std::filesystem::create_symlink(c.to, share + "/" + c.at);
        else
            EXPECT_EQ(mkfifo((share + "/" + c.at).c_str(), 0600), 0);
        const pack_run run = run_pack(home, c.folder, "out.saf");
        EXPECT_TRUE(run.refused()) << c.at << ": " << run.ended();
        EXPECT_EQ(run.r.err, c.line);
        EXPECT_FALSE(stands(home + "/out.saf")) << c.at;
        const std::string archive = bvtest::read_file(home + "/out.saf");
        EXPECT_TRUE(!bvtest::has(archive, secret) && !bvtest::has(archive, "THEIR") &&
                    !bvtest::has(archive, kToolMark))
            << c.at << " packed what it names";
    }
    // Without them; the archive's name a link to a file of the player's.
    fresh_share("tracks/pk");
    bvtest::write_file(home + "/mine", "MINE");
    std::filesystem::create_symlink(home + "/mine", home + "/out.saf");
    const pack_run clean = run_pack(home, "share", "out.saf");
    EXPECT_TRUE(clean.packed()) << clean.ended();
    const std::string packed =
        "7 tracks/pk/terrain.hf.gz\n5 tracks/pk/tileinfo.gz\n3 tracks/pk/tiles/dirt.png\n-\nHEIGHTSTILESPNG";
    EXPECT_EQ(bvtest::read_file(home + "/out.saf"), packed);
    EXPECT_EQ(clean.r.out, "saf_pack: packed 1 track, 3 files, " + std::to_string(packed.size()) + " bytes into out.saf\n");
    EXPECT_FALSE(std::filesystem::is_symlink(home + "/out.saf"));
    EXPECT_EQ(bvtest::read_file(home + "/mine"), "MINE");
    // "Saved" means on the disk: the archive, then its folder once it is renamed in.
    std::filesystem::remove(home + "/out.saf");
    const bvtest::ChildCost flushed = bvtest::run_measured([&] {
        const long before = os_flushes_made().barriers;
        std::string folder = share, archive = home + "/out.saf";
        char* argv[] = {const_cast<char*>("saf_pack"), folder.data(), archive.data(), nullptr};
        return saf_pack_main(3, argv) == 0 ? int(os_flushes_made().barriers - before) : -1;
    });
    EXPECT_EQ(flushed.result, 2) << "flushes of a packing run (-1: it failed)";
    EXPECT_EQ(bvtest::read_file(home + "/out.saf"), packed);
    // Written inside the folder given, twice: the first archive is never packed into the next.
    for (int run = 0; run < 2; ++run) {
        const pack_run inside = run_pack(home, "share", "share/tracks/pk/pk.saf");
        EXPECT_TRUE(inside.packed()) << inside.ended();
        EXPECT_EQ(bvtest::read_file(share + "/tracks/pk/pk.saf"), packed) << "run " << run;
    }
    // The player's form of the command line, and nothing of the build's.
    const bvtest::ProcessResult usage = bvtest::run_process({BV_BUILD_DIR "/tools/saf_pack", "share"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err, "usage: saf_pack <folder> <archive.saf>\n");
    // A write that cannot be placed: the target a folder.
    bvtest::write_file(home + "/into/kept", "KEPT");
    const pack_run into = run_pack(home, "share", "into");
    EXPECT_EQ(into.r.err, "saf_pack: cannot write into (Is a directory); nothing written\n");
    std::string left;
    for (const auto& e : std::filesystem::directory_iterator(home))
        left += e.path().filename().string() + " ";
    EXPECT_EQ(left.find(".tmp-"), std::string::npos) << left;
    // A file of a few bytes on the disk that holds more than a game reads (a hole):
    // refused before a byte of it is read. (Its other side is an archive of 2 GiB.) One
    // of 200,000,000 bytes packs, the tool holding a run of its bytes at a time: the
    // peak of either run stays near the peak of the run on the small track.
    fresh_share("tracks/pk");
    const std::string hole = share + "/tracks/pk/hole";
    bvtest::write_file(hole, "");
    EXPECT_EQ(truncate(hole.c_str(), off_t(1) << 31), 0);
    const pack_run holed = run_pack(home, "share", "out.saf");
    EXPECT_EQ(holed.r.err, "saf_pack: tracks/pk/hole takes the archive past 2 GiB, more than a game reads; nothing "
                           "written\n");
    EXPECT_FALSE(stands(home + "/out.saf"));
    const long room_kib = 16 * 1024;
    EXPECT_LT(holed.r.peak_kib, clean.r.peak_kib + room_kib) << "KiB at the peak";
    EXPECT_EQ(truncate(hole.c_str(), 200000000), 0);
    const pack_run big = run_pack(home, "share", "out.saf");
    EXPECT_TRUE(big.packed()) << big.ended();
    EXPECT_EQ(std::filesystem::file_size(home + "/out.saf"), 200000000 + packed.size() + 25);
    EXPECT_LT(big.r.peak_kib, clean.r.peak_kib + room_kib) << "KiB at the peak";
    std::filesystem::remove(home + "/out.saf");
    std::filesystem::remove(hole);
    // The track folder given itself.
    const pack_run inner = run_pack(home, "share/tracks/pk", "out.saf");
    EXPECT_TRUE(inner.refused()) << inner.ended();
    EXPECT_EQ(inner.r.err, "saf_pack: share/tracks/pk holds no track: pack a folder that holds tracks/<name>/; "
                          "nothing written\n");
    // The game's own, "tracks" spelt any way and the track's name spelt so; another by
    // case, or a part of a name of the game's, is no game's own.
    for (const std::string track : {"Tracks/sample", "tracks/flat", "tracks/Sample", "tracks/sam"}) {
        fresh_share(track);
        const pack_run run = run_pack(home, "share", "out.saf");
        if (track == "tracks/Sample" || track == "tracks/sam")
            EXPECT_TRUE(run.packed()) << run.ended();
        else
            EXPECT_EQ(run.r.err, "saf_pack: " + track + " is a track of the game's own: a friend's game keeps its own "
                                "track of that name and leaves this one out; to share it, copy it under a name of "
                                "your own and give its desc a title of its own; nothing written\n");
    }
}

// What a friend's game would not list whole is refused as the player packs it, with one
// line naming the first such name, and nothing written: a name the game's listing
// refuses (a carriage return, a tab, a backslash, which other systems read as a
// folder), a killed save's leftover bearing the game's mark of a temporary, and a
// track past the names the game lists from one download: 10,000 files pack, and the
// game's own reader lists them all; 10,001 do not.
TEST(Startup, ThePackingToolRefusesWhatAFriendsGameWouldNotListWhole)
{
    TempDir temp;
    const std::string home = temp.path(), track = home + "/share/tracks/odd";
    bvtest::write_file(track + "/terrain.hf", "HEIGHTS");
    bvtest::write_file(track + "/tileinfo", "TILES");
    const struct {
        std::string leaf, line;
    } names[] = {
        {"note\rx", "tracks/odd/note?x is a name a friend's game refuses: it holds a control character"},
        {"note\tx", "tracks/odd/note?x is a name a friend's game refuses: it holds a control character"},
        {"note\\x", "tracks/odd/note\\x is a name a friend's game refuses: it holds a backslash, which other "
                     "systems read as a folder"},
        {"statues.tmp-0123456789ab", "tracks/odd/statues.tmp-0123456789ab is a name a friend's game refuses: it is "
                                     "named as the game's temporaries are"},
    };
    for (const auto& n : names) {
        bvtest::write_file(track + "/" + n.leaf, "ODD");
        const pack_run run = run_pack(home, "share", "odd.saf");
        EXPECT_TRUE(run.refused()) << run.ended();
        EXPECT_EQ(run.r.err, "saf_pack: " + n.line + "; nothing written\n");
        EXPECT_FALSE(stands(home + "/odd.saf"));
        std::filesystem::remove(track + "/" + n.leaf);
    }
    // Both sides of a download's names, the track's own two files among them.
    const int most = kListingBounds.download_names;
    ASSERT_EQ(most, 10000);
    char leaf[32];
    for (int k = 2; k < most; ++k) {
        snprintf(leaf, sizeof leaf, "/f%05d", k);
        bvtest::write_file(track + leaf, "");
    }
    const pack_run whole = run_pack(home, "share", "odd.saf");
    EXPECT_TRUE(whole.packed()) << whole.ended();
    growable_array entries{};
    ASSERT_TRUE(array_init(&entries, sizeof(file_index_entry)));
    std::string archive = home + "/odd.saf";
    EXPECT_EQ(read_archive_into(&entries, fopen(archive.c_str(), "rb"), archive.data(), 0, most), most);
    EXPECT_EQ(entries.count, most) << "entries the game lists";
    index_entries_drop(&entries, 0);
    array_free(&entries);
    std::filesystem::remove(archive);
    bvtest::write_file(track + "/g", "");
    const pack_run past = run_pack(home, "share", "odd.saf");
    EXPECT_EQ(past.r.err, "saf_pack: tracks/odd/tileinfo is one file past 10000, the most a friend's game lists "
                          "from one archive: it would leave the archive out; nothing written\n");
    EXPECT_FALSE(stands(archive));
}

// The eight files a track's digest reads ahead of its shapes, as a download of a few
// bytes unpacks them (sparse, 3 GiB each), started with "--track": each is refused in
// one line naming its reader's bound, nothing is read while scanning, and no track loads.
TEST(Startup, TheFilesOfATrackPastTheirReadersBoundsAreRefusedUnread)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    TempDir home;
    bvtest::in_fresh_process([&] {
        bvtest::Problems p;
        const uint32_t bounds[] = {kHeightsFileMax, kGray16PictureMax, kTextureListMax,     kTileMapMax,
                                   kTileInfoMax,    kFileToStringMax,  kTimingGatesFileMax, kStatuesFileMax};
        std::string lines;
        for (int i = 0; i < 8; ++i) {
            const std::string name = std::string("tracks/huge/") + kTrackHashFiles[i];
            bvtest::write_file(home / "xdg/Brovanta/" + name, "");
            p.check(truncate((home / "xdg/Brovanta/" + name).c_str(), off_t(3) << 30) == 0, name + " not made");
            lines += "Track hash: " + name + " refused: longer than " + std::to_string(bounds[i]) + " bytes\n";
        }
        bvtest::write_file(home / "xdg/Brovanta/config", "video_mode=Windowed\nxres=320\nyres=240\n");
        start_in_process(home);
        loop_io.frame_observer = [] { loop.quit = ++frames_seen == 5 ? 1 : loop.quit; };
        front_end_install();
        static front_door_table shown;
        static long long scanned = 0;   // bytes read between the start and the end of "Scanning"
        shown = front_door;
        front_door.progress_log_reset = [](const char* m) {
            shown.progress_log_reset(m), scanned -= strcmp(m, "Scanning") ? 0 : bvtest::bytes_read();
        };
        front_door.progress_done = [](const char* m) {
            scanned += strcmp(m, "Scanning") ? 0 : bvtest::bytes_read(), shown.progress_done(m);
        };
        const char* argv[] = {"brovanta", "--track", "tracks/huge", nullptr};
        ConsoleCapture console;
        p.check(brovanta_main(3, const_cast<char**>(argv)) == 0, "the run failed");
        std::istringstream log(console.text());
        std::string refused;
        for (std::string line; std::getline(log, line);)
            refused += line.find(" refused: longer than ") != std::string::npos ? line + "\n" : "";
        for (size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
            p.check(bvtest::has(refused, lines.substr(at, end + 1 - at)), "no line " + lines.substr(at, end - at));
        p.check(refused.size() == lines.size(), "the refusals:\n" + refused);
        p.check(scanned < 65536, std::to_string(scanned) + " bytes read while scanning");
        p.same(track_load_failure(), "Can't load track 'tracks/huge'", "the load");
        return p.text;
    });
}

// A downloaded archive whose header declares a size the index cannot hold, or one not
// followed by its space, before a whole track: the track is not loaded, and the log
// names the archive and its bad line.
TEST(Startup, AnArchivesBadSizeRefusesItsTrackWithALineNamingIt)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    for (const std::string bad : {"4611686018427387904 tracks/pack/statues", "0x10 tracks/pack/statues"}) {
        TempDir home;
        bvtest::in_fresh_process([&] {
            bvtest::Problems p;
            const std::string archive = home / "xdg/Brovanta/tracks/pack.saf";
            bvtest::write_file(archive, bad + "\n" +
                                            bvtest::saf_bytes({{"tracks/pack/terrain.hf",
                                                                bvtest::read_file(BV_BUILD_DIR "/base_staging/tracks/flat/terrain.hf")},
                                                               {"tracks/pack/desc", "Packed"}}));
            ConsoleCapture console;
            p.check(start_on_track(home, "tracks/pack"), bad + ": the run failed");
            p.same(load_seen, "Can't load track 'tracks/pack'", bad + ": the load");
            const std::string line = "Archive " + archive + " left out: its header's line 1 \"" + bad + "\": its size is " +
                                     (bad[1] == 'x' ? "not followed by one space" : "larger than 2147483647") + "\n";
            p.check(bvtest::has(console.text(), line), bad + ": no line " + line);
            p.check(bvtest::has(console.text(), "Can't open '@tracks/pack/terrain.hf'"), bad + ": no line for the load");
            return p.text;
        });
    }
}

// A pipe at a file of a player's track, the track started with "--track": the start
// does not wait on it, and the log names each such file and why in one line, however
// often the start and the load read it. Pipes at the heights or the tile list refuse
// the track; at its title or its statues the track loads without them.
TEST(Startup, APipeAtAnyFileOfATrackHasItsOneLine)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    const struct {
        std::vector<std::string> pipes;
        bool loads;
    } rows[] = {{{"terrain.hf"}, false}, {{"desc", "statues"}, true}, {{"desc", "tileinfo"}, false}};
    for (const auto& row : rows) {
        TempDir home;
        bvtest::in_fresh_process([&] {
            bvtest::Problems p;
            const std::string track = home / "xdg/Brovanta/tracks/evil/";
            for (const auto& file : std::filesystem::directory_iterator(BV_BUILD_DIR "/base_staging/tracks/flat"))
                bvtest::write_file(track + file.path().filename().string(), bvtest::read_file(file.path().string()));
            for (const std::string& name : row.pipes) {
                std::filesystem::remove(track + name);
                p.check(mkfifo((track + name).c_str(), 0600) == 0, "no pipe made at " + name);
            }
            ConsoleCapture console;
            alarm(240);   // a read that waits on a pipe ends the run with a signal
            p.check(start_on_track(home, "tracks/evil"), "the run failed");
            alarm(0);
            const std::string what = row.pipes[0] + ", " + row.pipes.back() + ": ";
            p.same(load_seen, row.loads ? "" : "Can't load track 'tracks/evil'", what + "the load");
            const std::string log = console.text();
            for (const std::string& name : row.pipes) {
                const std::string line = "Read of " + track + name + " refused: a pipe stands there\n";
                const size_t at = log.find(line);
                p.check(at != std::string::npos && log.find(line, at + 1) == std::string::npos,
                        what + "not one line " + line);
            }
            return p.text;
        });
    }
}
