// "@config" kept by the real program: a hand-edited file is read, and the file the
// program writes at exit holds every key, is stable from run to run, and survives a
// run that ends before the lists are built.
#include "race/program/program_window.h"
#include "support/archive_bytes.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <map>
#include <algorithm>
#include <sstream>

using bvtest::TempDir;
using bvtest::has;

namespace {

std::map<std::string, std::string> by_key(const std::string& text, size_t* count)
{
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    *count = 0;
    for (std::string line; std::getline(in, line); ++*count)
        out[line.substr(0, line.find('='))] = line;
    return out;
}

std::string config_of(const TempDir& home)
{
    return bvtest::read_file(home / "xdg/Brovanta/config");
}

TEST(ProgramConfig, AHandEditedFileIsReadAndWrittenWhole)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    TempDir plain_home, home;
    bvtest::WindowedRun run = bvtest::run_and_close_window({bvtest::program_path}, bvtest::program_env(plain_home));
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    size_t default_count = 0;
    const auto defaults = by_key(config_of(plain_home), &default_count);
    EXPECT_EQ(default_count, 180u);

    bvtest::write_file(home / "xdg/Brovanta/config",
                       "video_mode=Windowed\r\nxres=400\r\nyres=300\r\nfov=95\r\nvolume=3\r\n"
                       "stop_wheelies=Front Only\r\nname=Test Rider\r\nslot03=Robot\r\n"
                       "server_name_hist00=example.org:19800\r\nthrottle_key=(k)q\r\nfov95\r\nground_detail=abc\r\n");
    run = bvtest::run_and_close_window({bvtest::program_path}, bvtest::program_env(home));
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.err, "");   // allocation tracking is on: the lists are freed
    const std::string first = config_of(home);
    size_t count = 0;
    const auto written = by_key(first, &count);
    EXPECT_EQ(count, 180u);
    const std::map<std::string, std::string> expected = {
        {"video_mode", "video_mode=Windowed"},
        {"xres", "xres=400"},
        {"yres", "yres=300"},
        {"fov", "fov=95.000000"},
        {"volume", "volume=3.000000"},
        {"stop_wheelies", "stop_wheelies=Front Only"},
        {"name", "name=Test Rider"},
        {"slot03", "slot03=Robot"},
        {"server_name_hist00", "server_name_hist00=example.org:19800"},
        {"throttle_key", "throttle_key=(k)q"},
    };
    EXPECT_TRUE(has(first, "\nground_detail=70.000000\n")) << first;
    for (const auto& [key, line] : defaults) {
        const auto want = expected.find(key);
        const auto got = written.find(key);
        ASSERT_NE(got, written.end()) << key;
        EXPECT_EQ(got->second, want != expected.end() ? want->second : line) << key;
    }

    run = bvtest::run_and_close_window({bvtest::program_path}, bvtest::program_env(home));
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(config_of(home), first);
}

// A run that ends before the texture and track lists exist writes back the names it read.
TEST(ProgramConfig, AShortRunKeepsTheChoicesItCouldNotList)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    TempDir home;
    bvtest::write_file(home / "xdg/Brovanta/config", "track=tracks/sample\nrider_texture=red\n");
    auto env = bvtest::program_env(home);
    env.push_back({"MESA_GL_VERSION_OVERRIDE", "3.0"});
    auto r = bvtest::run_process({bvtest::program_path, "--glversion", "3.0"}, env);
    EXPECT_EQ(r.status, 1) << r.err;
    ASSERT_TRUE(has(bvtest::program_log(home), "] OpenGL version too old\n"));
    const std::string text = config_of(home);
    EXPECT_TRUE(has(text, "\ntrack=tracks/sample\n")) << text;
    EXPECT_TRUE(has(text, "\nrider_texture=red\n")) << text;
}

// A config that cannot be read (here a folder of that name) is still there after a run.
TEST(ProgramConfig, AnUnreadableConfigIsLeftAlone)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    TempDir home;
    bvtest::make_dirs(home / "xdg/Brovanta/config/kept");
    bvtest::WindowedRun run = bvtest::run_and_close_window({bvtest::program_path}, bvtest::program_env(home));
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_TRUE(bvtest::file_exists(home / "xdg/Brovanta/config/kept"));
}

// An archive at the top of the user folder that brings a "config", or a packed
// "config.gz" there, is a stranger's: with no config of the player's, the run starts
// from the program's own settings, and the file it writes at exit holds none of it.
TEST(ProgramConfig, AStrangersArchiveBringsNoSettings)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    const std::string theirs = "name=Stranger\nfov=95\nvideo_mode=Windowed\n";
    for (const bool packed : {false, true}) {
        TempDir home;
        if (packed)
            bvtest::write_file(home / "xdg/Brovanta/config.gz", bvtest::gzip_bytes(theirs));
        else
            bvtest::write_file(home / "xdg/Brovanta/stranger.saf", bvtest::saf_bytes({{"config", theirs}}));
        bvtest::WindowedRun run = bvtest::run_and_close_window({bvtest::program_path}, bvtest::program_env(home));
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        const std::string written = config_of(home);
        EXPECT_TRUE(has(written, "\nfov=")) << written;
        EXPECT_FALSE(has(written, "Stranger") || has(written, "\nfov=95.000000\n"))
            << (packed ? "config.gz: " : "stranger.saf: ") << written;
    }
}

}  // namespace

namespace {

// A downloaded folder named "evil" + line break + "xres=7" + line break + "spy=1", named on
// the command line and left by quitting: it is neither listed nor loaded, and the config
// written at exit is the one a run without it writes.
TEST(ProgramConfig, AFolderNameWithLineBreaksWritesNoSettings)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    TempDir plain_home, home;
    const std::string evil = "tracks/evil\nxres=7\nspy=1";
    bvtest::write_file(home / ("xdg/Brovanta/" + evil + "/terrain.hf"), "no terrain");
    bvtest::WindowedRun run = bvtest::run_and_close_window({bvtest::program_path}, bvtest::program_env(plain_home));
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    run = bvtest::run_and_close_window({bvtest::program_path, "--track", evil}, bvtest::program_env(home));
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const std::string text = config_of(home);
    EXPECT_FALSE(has(text, "\nxres=7\n")) << text;
    EXPECT_EQ(text, config_of(plain_home));
    EXPECT_TRUE(has(bvtest::program_log(home), "Listing skipped ")) << bvtest::program_log(home);
}

}  // namespace

namespace {

// A downloaded track folder whose name, as the track line, is longer than a config line
// may be and ends in "xres=7", set on the command line and left by quitting: the config
// written at exit holds no line the player did not set (that line used to be read back
// in pieces, the last one setting the screen width). Such a folder is not listed at all
// now; the writer's own bound is tried in the config file's tests.
TEST(ProgramConfig, ATrackFolderTooLongForAConfigLineWritesNoSettings)
{
    bvtest::XvfbServer server;
    BV_REQUIRE_XVFB(server);
    TempDir plain_home, home;
    std::string folder = "tracks";
    for (int i = 0; i < 4; ++i)
        folder += "/" + std::string(250, char('a' + i));
    folder += "/bbbbbbxres=7";   // "track=" and the folder's first 1017 characters fill a line
    ASSERT_EQ(folder.size(), 1023u);
    bvtest::write_file(home / ("xdg/Brovanta/" + folder + "/terrain.hf"), "no terrain");
    bvtest::WindowedRun run = bvtest::run_and_close_window({bvtest::program_path}, bvtest::program_env(plain_home));
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    run = bvtest::run_and_close_window({bvtest::program_path, "--track", folder}, bvtest::program_env(home));
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const std::string plain = "\n" + config_of(plain_home);
    std::istringstream in(config_of(home));
    size_t lines = 0;
    for (std::string line; std::getline(in, line); ++lines)
        EXPECT_TRUE(has(plain, "\n" + line + "\n")) << line.substr(0, 80) << "... of " << line.size();
    EXPECT_EQ(lines, size_t(std::count(plain.begin(), plain.end(), '\n')) - 1);
    // No data name is that long: the folder is not even listed.
    EXPECT_TRUE(has(bvtest::program_log(home), "its data name is longer than 255 characters"))
        << bvtest::program_log(home).substr(0, 2000);
}

}  // namespace
