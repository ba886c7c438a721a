// The timing-gates file: a full file read and written back, the start-gate statues,
// the clamps of the lap lists, each way a file fails, a start gate of 160 and more
// slots, and the long-file marker.
#include "support/archive_bytes.h"
#include "support/console_capture.h"
#include "track_files.h"
#include "track_object_stubs.h"

#include "foundation/vfs/vfs.h"
#include "support/test_support.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Returns only what the console log gained after offset start, so a check sees the lines of its
// own step and not those of earlier tests.
std::string log_since(size_t start)
{
    return bvtest::console_log_text().substr(start);
}

// The line-table hooks are swapped for counters. The lambdas capture nothing, so the counts they
// write are static members. TearDown clears both hooks so no later test calls these lambdas.
class TimingGates : public ::testing::Test {
protected:
    TrackObjectStubs stubs;
    size_t log_start = bvtest::console_log_text().size();
    static inline int tables_made = 0, tables_freed = 0;
    static inline int32_t table_counts[2];

    void SetUp() override
    {
        // Static counters outlive each test, so they are zeroed here before every test.
        tables_made = tables_freed = 0;
        timing_gates_alloc_line_tables = [](int32_t first, int32_t normal) {
            ++tables_made;
            table_counts[0] = first;
            table_counts[1] = normal;
            // Returning 1 reports the tables as made, so the reader goes on as if the allocation
            // succeeded.
            return 1;
        };
        timing_gates_free_line_tables = [] { ++tables_freed; };
    }
    void TearDown() override
    {
        timing_gates_alloc_line_tables = nullptr;
        timing_gates_free_line_tables = nullptr;
    }

    // Puts text at the track root and reads it from there; the result lands in the global
    // timing_gates.
    static void read(const std::string& text)
    {
        bvtest::write_file(trackfiles::root() + "/timing_gates", text);
        timing_gates_read((trackfiles::root() + "/timing_gates").c_str());
    }
    // Writes the current global state through timing_gates_write_to into a separate .out file,
    // expects success, and returns the bytes written.
    static std::string written()
    {
        const std::string path = trackfiles::root() + "/timing_gates.out";
        vfs_file* f = vfs_open(path.c_str(), "wb");
        EXPECT_EQ(timing_gates_write_to(f), 1);
        vfs_close(f);
        return bvtest::read_file(path);
    }
};

// Four checkpoints at the corners of a 100 by 100 square in x and z, each direction a quarter turn
// from the one before.
const char* const kFourGates = "checkpoints:\n"
                               "30 [0 0 0] [1 0 0]\n"
                               "30 [100 0 0] [0 0 1]\n"
                               "30 [100 0 100] [-1 0 0]\n"
                               "30 [0 0 100] [0 0 -1]\n";

TEST_F(TimingGates, AFullFileIsReadAndWrittenBackTheSame)
{
    const std::string file = "startinggate:\n"
                             "[10.000000 0.500000 -5.000000] -1.570796\n"
                             "[10.000000 0.500000 0.000000] -1.570796 @gate.jm @gate.png null\n"
                             "checkpoints:\n"
                             "25.000000 [0.000000 1.000000 0.000000] [1.000000 0.000000 0.000000]\n"
                             "25.000000 [100.000000 2.000000 0.000000] [0.000000 0.000000 1.000000]\n"
                             "25.000000 [100.000000 0.000000 100.000000] [-1.000000 0.000000 0.000000]\n"
                             "25.000000 [0.000000 0.000000 100.000000] [0.000000 0.000000 -1.000000]\n"
                             "firstlap:\n0 1 2 3 100000 \nnormallap:\n1 2 3 0 \n";
    stubs.shapes.insert("@startgate.shp");
    read(file);
    const timing_gates_state& g = timing_gates;
    ASSERT_EQ(g.start_slot_count, 2);
    ASSERT_EQ(g.checkpoint_count, 4);
    // Firstlap has five entries, but 100000 carries the flag, so only 4 are counted. That gives 4
    // + 4 = 8 segments with normallap, and line tables sized 4 and 4.
    EXPECT_EQ(g.firstlap_length, 5);
    EXPECT_EQ(g.firstlap_counted, 4);
    EXPECT_EQ(g.normallap_counted, 4);
    EXPECT_EQ(g.segment_count, 8);
    EXPECT_EQ(tables_made, 1);
    EXPECT_EQ(table_counts[0], 4);
    EXPECT_EQ(table_counts[1], 4);
    EXPECT_EQ(tables_freed, 1);

    // Each slot has its start gate 3 ft ahead: a slot of yaw -pi/2 faces +x.
    const statue* gate = statue_at(g.start_slot_statue[0]);
    EXPECT_NEAR(gate->x, 13.0f, 1e-5);
    EXPECT_NEAR(gate->z, -5.0f, 1e-5);
    // The slot names no files, so it takes the default names, and its shape is found because the
    // stubs hold "@startgate.shp".
    EXPECT_STREQ(gate->model_file, "@startgate.jm");
    EXPECT_STREQ(gate->texture_file, "@startgate.ppm");
    EXPECT_STREQ(gate->shape_file, "@startgate.shp");
    EXPECT_NE(gate->shape, nullptr);
    // The second slot names its own model and texture and "null" for its shape, so it keeps no
    // shape file.
    const statue* own = statue_at(g.start_slot_statue[1]);
    EXPECT_STREQ(own->texture_file, "@gate.png");
    EXPECT_EQ(own->shape_file, nullptr);

    // The default start gate is written without names, the other with "null".
    EXPECT_EQ(written(), file);
    // Entries are indexed firstlap first, then normallap repeating. Index 4 is firstlap's last
    // entry, 100000, and index 5 is normallap's first, 1. Index 5 + 4*7 + 3 = 36 is normallap's
    // entry 3, 0, seven laps on. A negative index gives -1.
    EXPECT_EQ(timing_gates_entry_at(4), 100000);
    EXPECT_EQ(timing_gates_entry_at(5), 1);
    EXPECT_EQ(timing_gates_entry_at(5 + 4 * 7 + 3), 0);
    EXPECT_EQ(timing_gates_entry_at(-1), -1);
}

TEST_F(TimingGates, YawsWrapAndLapEntriesAreClampedToTheCheckpoints)
{
    // A slot at infinity is no slot: it would put a bike there.
    read(std::string("startinggate:\n[0 0 0] 4.0\n[1e999 0 0] 0\n[0 0 0] -7\n") + kFourGates +
         "firstlap: -5 1 9 200007 3\nnormallap: 1 2 3 100002 0\n");
    // Yaws are wrapped by whole turns: 4.0 becomes about -2.283, and -7 becomes about -0.717.
    // Because the infinite slot is dropped, the -7 slot is slot 1.
    EXPECT_NEAR(timing_gates.start_slot_yaw[0], 4.0f - 2 * float(M_PI), 1e-5);
    ASSERT_EQ(timing_gates.start_slot_count, 2);
    EXPECT_NEAR(timing_gates.start_slot_yaw[1], -7.0f + 2 * float(M_PI), 1e-5);
    const int32_t* first = firstlap_entries();
    // Out-of-range gates clamp into 0..3: -5 becomes 0 and 9 becomes 3. For 200007 the 100000 flag
    // is kept and 7 clamps to 3. Of the five entries, only that flagged one goes uncounted.
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[2], 3);
    EXPECT_EQ(first[3], 100003);   // flagged gate 7 of 4 becomes flagged gate 3
    EXPECT_EQ(timing_gates.firstlap_counted, 4);
    EXPECT_EQ(normallap_entries()[3], 100002);
    EXPECT_EQ(timing_gates.segment_count, 8);
}

TEST_F(TimingGates, EachBrokenFileKeepsItsSlotsButNoLaps)
{
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"[0 0 0] 0\ncheckpoints:\n", "Error reading starting gate\n"},
        {"startinggate:\n[0 0 0] 0\nbanana\ncheckpoints:\n", "Error reading starting gate\n"},
        {"startinggate:\n[0 0 0] 0\n", "Error reading starting gate\n"},
        {"startinggate:\n[0 0 0] 0\ncheckpoints:\n30 [0 0 0] [1 0 0]\nnormallap: 0 0 0\n",
         "Error reading checkpoints\n"},
        {"checkpoints:\n30 [0 0 0] [1 0 0]\nfirstlap: 0 0 0\n", "Error reading firstlap\n"},
        {"checkpoints:\n30 [0 0 0] [1 0 0]\nfirstlap: 100000 100000 100000\nnormallap: 0 0 0\n",
         "Timing gate error: lap length must be at least 3\n"},
        {"checkpoints:\nfirstlap: 0 0 0\nnormallap: 0 0 0\n", "Timing gate error: lap length must be at least 3\n"},
        {"checkpoints:\n30 [0 0 0] [1 0 0]\nfirstlap: 0 0\nnormallap: 0 0 0\n",
         "Timing gate error: lap length must be at least 3\n"},
    };
    for (const auto& c : cases) {
        const size_t start = bvtest::console_log_text().size();
        // Clears the statues so each case's slots are counted from none.
        statues_reset();
        read(c.file);
        EXPECT_NE(log_since(start).find(c.message), std::string::npos) << c.file;
        EXPECT_EQ(timing_gates.checkpoint_count, 0) << c.file;
        EXPECT_EQ(timing_gates.firstlap_length, 0) << c.file;
        EXPECT_EQ(timing_gates.segment_count, 0) << c.file;
        // Slots read before the failure stay: only the files that open with "startinggate:" keep
        // their one slot.
        EXPECT_EQ(timing_gates.start_slot_count, std::string(c.file).starts_with("startinggate:") ? 1 : 0)
            << c.file;
    }
    // No failing file ever reaches the line tables.
    EXPECT_EQ(tables_made, 0);

    // A missing file is no error: everything is empty and nothing is logged.
    const size_t start = bvtest::console_log_text().size();
    timing_gates_read((trackfiles::root() + "/no_such_gates").c_str());
    EXPECT_EQ(log_since(start), "");
    EXPECT_EQ(timing_gates.start_slot_count, 0);
}

TEST_F(TimingGates, AFullStartGateKeepsTheCheckpointsThatFollowIt)
{
    // With 159, 160 and 170 slots, the count stops at kMaxStartSlots. The checkpoints after the
    // extra slots are still read. Segments are 9: all five firstlap entries count, plus
    // normallap's 4.
    for (int slots : {159, 160, 170}) {
        statues_reset();
        std::string file = "startinggate:\n";
        for (int i = 0; i < slots; ++i)
            file += "[" + std::to_string(i) + " 0 0] 0\n";
        read(file + kFourGates + "firstlap: 0 1 2 3 0\nnormallap: 1 2 3 0\n");
        EXPECT_EQ(timing_gates.start_slot_count, std::min(slots, kMaxStartSlots)) << slots;
        EXPECT_EQ(statue_count(), std::min(slots, kMaxStartSlots)) << slots;
        EXPECT_EQ(timing_gates.checkpoint_count, 4) << slots;
        EXPECT_EQ(timing_gates.segment_count, 9) << slots;
    }
    // And what is written with 160 slots reads back whole.
    const std::string text = written();
    statues_reset();
    read(text);
    EXPECT_EQ(timing_gates.start_slot_count, 160);
    EXPECT_EQ(timing_gates.checkpoint_count, 4);
}

TEST_F(TimingGates, LongListsAreMarkedAndReadEitherWay)
{
    std::string file = "checkpoints:\n";
    for (int i = 0; i < 255; ++i)
        file += "10 [" + std::to_string(i) + " 0 0] [1 0 0]\n";
    file += "firstlap: 0 1 2\nnormallap: 3 4 5\n";
    read(file);
    ASSERT_EQ(timing_gates.checkpoint_count, 255);
    const std::string text = written();
    // 255 checkpoints get a "version2" line ahead of "checkpoints:", and the reader takes that
    // form back. Segments are 3 + 3 = 6.
    EXPECT_TRUE(text.starts_with("version2\ncheckpoints:\n"));
    read(text);
    EXPECT_EQ(timing_gates.checkpoint_count, 255);
    EXPECT_EQ(timing_gates.segment_count, 6);

    read(std::string(kFourGates) + "firstlap: 0 1 2\nnormallap: 3 0 1\n");
    // Four checkpoints are written without the marker.
    EXPECT_TRUE(written().starts_with("checkpoints:\n"));
}

TEST_F(TimingGates, TheTrackFileIsWrittenIntoTheTrackFolder)
{
    read(std::string(kFourGates) + "firstlap: 0 1 2 3 0\nnormallap: 1 2 3 0\n");
    char* saved = track_folder;
    char folder[] = "tracks/gate_save";
    track_folder = folder;
    bvtest::make_dirs(trackfiles::path("tracks/gate_save"));
    // The file goes to track_folder + "/timing_gates". With no track folder, the call returns 0
    // and logs the failed open.
    EXPECT_EQ(write_timing_gates(nullptr), 1);
    EXPECT_EQ(trackfiles::get("tracks/gate_save/timing_gates"), written());
    track_folder = nullptr;
    const size_t start = bvtest::console_log_text().size();
    EXPECT_EQ(write_timing_gates(nullptr), 0);
    EXPECT_NE(log_since(start).find("Can't open 'timing_gates'"), std::string::npos);
    // Restored before folder, a local array, goes out of scope.
    track_folder = saved;
}

// A packed file's length is known only once it is read: one whose lap lists end past
// the bound (white space between their entries) is refused whole when the reading
// passes it, in one line, with no laps and no line tables, not kept with its lists cut
// short; one ending at the bound is read whole.
TEST_F(TimingGates, APackedFileWhoseListsEndPastTheBoundIsRefusedWhole)
{
    const std::string head = std::string(kFourGates) + "firstlap: 0 1 2 3\nnormallap: 1 2 3";
    const std::string tail = " 0 1\n";
    const std::string path = trackfiles::root() + "/timing_gates";
    const size_t bound = kTimingGatesFileMax;
    // Spaces pad normallap between "3" and " 0 1\n", so each file ends exactly at size. At the
    // bound, normallap reads as 1 2 3 0 1 (length 5) and segments are 4 + 5 = 9. One byte past the
    // bound, nothing is kept.
    for (const size_t size : {bound, bound + 1, bound + tail.size()}) {
        std::string text = head;
        text.resize(size - tail.size(), ' ');
        text += tail;
        // The plain file is removed so that only the gzip copy is there to read.
        std::remove(path.c_str());
        bvtest::write_file(path + ".gz", bvtest::gzip_bytes(text));
        // SetUp zeroes the counter once per test, so each size resets it here.
        tables_made = 0;
        // A fresh capture per size makes console.text() hold only this read's line.
        ConsoleCapture console;
        timing_gates_read(path.c_str());
        const bool fits = size == bound;
        EXPECT_EQ(timing_gates.checkpoint_count, fits ? 4 : 0) << size;
        EXPECT_EQ(timing_gates.normallap_length, fits ? 5 : 0) << size;
        EXPECT_EQ(timing_gates.segment_count, fits ? 9 : 0) << size;
        EXPECT_EQ(tables_made, fits ? 1 : 0) << size;
        EXPECT_EQ(console.text(), fits ? "" : "Timing gates: " + path + " refused: longer than 4194304 bytes\n") << size;
    }
    std::remove((path + ".gz").c_str());
}

}  // namespace
