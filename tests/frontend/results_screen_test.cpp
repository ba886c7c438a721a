// The results table's texts, the penalty lines and the statistics overlay over a
// table of riders.
#include "foundation/front_door.h"
#include "frontend/front_end.h"
#include "frontend/message_line.h"
#include "frontend/results_screen.h"
#include "race/program/main_loop.h"
#include "race/net/net_client.h"
#include "race/net/net_connection.h"
#include "race/race_results.h"
#include "race/race_state.h"
#include "sim/race_clock.h"
#include "terrain/timing_gates.h"
#include "view/view_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace {

// Fake rider for one slot, read by the view callbacks below: finished flag, laps done, positions
// passed, the tick at each passed position, lap times by lap number, and race number.
struct rider {
    int finished;
    int32_t laps;
    int32_t passed;
    // Position to tick; a position with no entry reads as -1 through the view.
    std::map<int32_t, int32_t> gates;
    std::map<int32_t, double> lap_times;
    const char* number;
};
// Keyed by slot; the callbacks other than the first use operator[], so asking about an unknown
// slot inserts a zeroed rider with a null number.
std::map<int32_t, rider> riders;
// Copied out by the velocity callback; the speed test sets it and zeroes it again afterwards.
float velocity[3] = {};

// A results_rider_view whose callbacks each answer one question about a slot from riders; every
// rider reports rider_kind_bot, and the nullptr entries are callbacks left unset.
const results_rider_view table = {
    [](int32_t slot) { return int(riders.count(slot)); },
    [](int32_t) { return int32_t(rider_kind_bot); },
    [](int32_t slot) { return riders[slot].passed; },
    [](int32_t slot, int32_t p) {
        auto& g = riders[slot].gates;
        // Checked with count first so that a miss returns -1 instead of inserting a zero tick.
        return g.count(p) ? g[p] : -1;
    },
    [](int32_t slot) { return riders[slot].laps; },
    [](int32_t slot, int32_t lap) {
        auto& t = riders[slot].lap_times;
        // A lap with no recorded time gives 0.0.
        return t.count(lap) ? t[lap] : 0.0;
    },
    [](int32_t slot) { return riders[slot].finished; },
    [](int32_t slot) { return riders[slot].number; },
    [](int32_t) { return "bike"; },
    nullptr, nullptr, nullptr,
    [](int32_t, float out[3]) {
        for (int i = 0; i < 3; ++i)
            out[i] = velocity[i];
    },
    nullptr, nullptr,
};

// Installs the fake table as results_riders for each test and puts the previous view back in
// TearDown.
class Results : public testing::Test {
protected:
    void SetUp() override
    {
        // Saved before being replaced so that TearDown can restore it.
        saved = results_riders;
        results_riders = table;
        riders.clear();
        // Both orders are emptied so no rows leak in from an earlier test.
        running_order.count = final_order.count = 0;
        race.results_written = 0;
        // Race time counts from tick 1000; with 10 positions per lap, 2 laps make the 20 positions
        // below.
        race.gate_drop_tick = 1000;
        timing_gates.firstlap_length = 10;
        timing_gates.normallap_length = 10;
        // Three riders over 2 laps (20 positions); the third has not finished.
        riders[4] = {1, 2, 20, {{19, 9000}}, {{1, 30.0}, {2, 28.5}}, "12"};
        // Reaches position 19 at 9256, 256 ticks after rider 4, which at 128 ticks a second is the
        // 2.000 s gap checked later.
        riders[7] = {1, 2, 20, {{19, 9256}}, {{1, 31.0}, {2, 29.0}}, "5"};
        riders[9] = {0, 1, 14, {{13, 8000}}, {{1, 33.0}}, "77"};
        // Rows are slot, positions passed, tick at the last one: the two finishers first by tick,
        // then rider 9 with fewer positions.
        running_order.count = 3;
        running_order.rows[0] = {4, 20, 9000};
        running_order.rows[1] = {7, 20, 9256};
        running_order.rows[2] = {9, 14, 8000};
    }
    // Clears the shared race globals so that the next test starts from an empty table.
    void TearDown() override
    {
        results_riders = saved;
        running_order.count = final_order.count = 0;
        race.results_written = 0;
        timing_gates.firstlap_length = timing_gates.normallap_length = 0;
    }
    results_rider_view saved{};
};

}  // namespace

TEST_F(Results, UnofficialThenFinal)
{
    // results_written is still 0, so the running order is shown and unfinished rider 9 is left
    // out.
    results_table_text t = results_table_texts();
    EXPECT_EQ(t.title, "Unofficial Results");
    ASSERT_EQ(t.rows.size(), 2u);   // only the finished riders
    EXPECT_EQ(t.total, "");

    // Copying the running order into the final order and setting results_written switches to the
    // full final table.
    final_order = running_order;
    race.results_written = 1;
    t = results_table_texts();
    EXPECT_EQ(t.title, "Final Results");
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0].place, "1");
    EXPECT_EQ(t.rows[0].number, " 12");
    EXPECT_EQ(t.rows[0].lap, "L2");
    EXPECT_EQ(t.rows[0].gap, "  0.000");   // the leader
    EXPECT_EQ(t.rows[1].gap, "  2.000");
    // The better of 30.0 and 28.5, set on lap 2.
    EXPECT_EQ(t.rows[0].best, "0:28.500");
    EXPECT_EQ(t.rows[0].best_lap, "(2)");
    // One lap is no best lap: nothing shown, where "0:00.000 (0)" once stood.
    EXPECT_EQ(t.rows[2].lap, "L1");
    EXPECT_EQ(t.rows[2].best, "");
    EXPECT_EQ(t.rows[2].best_lap, "");
    // The leader's finish tick 9000 less the gate drop 1000 is 8000 ticks, 62.5 s.
    EXPECT_EQ(t.total, "Total Race Time: 1:02.500");
    EXPECT_TRUE(t.penalties.empty());
}

TEST_F(Results, NoTableBeforeTheLeaderFinishes)
{
    // Without a finished leader no table is produced, shown by an empty title.
    riders[4].finished = 0;
    EXPECT_EQ(results_table_texts().title, "");
}

TEST_F(Results, PenaltyLines)
{
    // The second rider lost a lap and 40 s; the third only 2.5 s.
    final_order = running_order;
    // Rider 7 is credited 10 positions instead of 20, one lap lost, and 40 × 128 ticks later, 40
    // s.
    final_order.rows[1] = {7, 10, 9256 + 40 * 128};
    // 320 ticks is 2.5 s, with no positions lost.
    final_order.rows[2] = {9, 14, 8000 + 320};
    race.results_written = 1;
    const results_table_text t = results_table_texts();
    ASSERT_EQ(t.penalties.size(), 2u);
    // The race number is padded to three characters.
    EXPECT_EQ(t.penalties[0], "  5 penalized 1 lap 40.00 seconds for cutting track");
    EXPECT_EQ(t.penalties[1], " 77 penalized 2.50 seconds for cutting track");
}

// A one-lap race of four: the rider crossing second ("5") skipped positions 3 and 4,
// and the penalty of what that saved puts it third. Every gap of the final table is
// the difference of the penalised ticks of the rows shown above each other; the HUD
// still reads the running order.
TEST_F(Results, AfterAPenaltyReordersTheFieldEachGapIsBetweenTheShownRows)
{
    race.time_limit_ticks = 0;
    riders.clear();
    // Gives position p the tick 1000 + (p+1)(finish-1000)/10, so finishing at 2000 puts position 0
    // at 1100 and position 9 at 2000.
    auto ride = [](int32_t slot, const char* number, int32_t finish) {
        rider& r = riders[slot] = {1, 1, 10, {}, {}, number};
        for (int32_t p = 0; p < 10; ++p)
            r.gates[p] = 1000 + (p + 1) * (finish - 1000) / 10;
        return &r;
    };
    ride(4, "12", 2000);
    ride(9, "77", 2300);
    ride(2, "3", 3000);
    // Through positions 2..5 in 70 ticks, where the others took 430 on average.
    rider* cutter = ride(7, "5", 2100);
    cutter->gates = {{0, 1110}, {1, 1220}, {2, 1330}, {5, 1400}, {6, 1575}, {7, 1750}, {8, 1925}, {9, 2100}};
    // Builds the running order and the final order from the fake riders.
    race_results_compute();
    ASSERT_TRUE(race_results_final());
    ASSERT_EQ(final_order.count, 4);
    // On the road the cutter's 2100 is second only to 2000.
    ASSERT_EQ(running_order.rows[1].slot, 7);
    ASSERT_EQ(final_order.rows[2].slot, 7) << "the penalty should put the cutter third";

    const results_table_text t = results_table_texts();
    ASSERT_EQ(t.rows.size(), 4u);
    ASSERT_EQ(t.penalties.size(), 1u);
    // 3.81 s is about 488 ticks, taking the cutter from 2100 to 2588.
    EXPECT_EQ(t.penalties[0], "  5 penalized 3.81 seconds for cutting track");
    EXPECT_EQ(t.rows[0].gap, "  0.000");
    for (size_t i = 1; i < 4; ++i) {
        const order_row &ahead = final_order.rows[i - 1], &row = final_order.rows[i];
        EXPECT_EQ(t.rows[i].slot, row.slot);
        char expected[32];
        // Each gap is the tick difference to the row shown above, in seconds, printed to width 7
        // with three decimals.
        std::snprintf(expected, sizeof expected, "%7.3f", (row.tick - ahead.tick) / 128.0);
        EXPECT_EQ(t.rows[i].gap, expected) << "row " << i + 1 << ", rider " << t.rows[i].number;
    }
    // 2588 - 2300 = 288 ticks = 2.25 s.
    EXPECT_EQ(t.rows[2].gap, "  2.250");   // 2588 - 2300: the cutter behind "77"
    // Read from the running order: 2100 - 2000 ticks.
    EXPECT_EQ(rider_gap(0, 1), 100);       // "5" second on the road
}

// The overlay's switches are the settings' own; every case starts with all off.
class Overlay : public Results {
protected:
    // Saves the settings, turns the four overlay switches off, empties the message log, shows spam
    // and keeps 5 message lines.
    void SetUp() override
    {
        Results::SetUp();
        saved_settings = plain_values;
        plain_values.draw_fps = plain_values.draw_time = plain_values.draw_ping = plain_values.draw_speed = 0;
        message_log_clear();
        message_log.hide_spam = 0;
        message_lines = 5;
    }
    void TearDown() override
    {
        plain_values = saved_settings;
        render_stats = {};
        setup.sticky_dab = 0;
        loop.sticky_dab_on = 0;
        message_log_clear();
        Results::TearDown();
    }
    plain_settings saved_settings{};
};

TEST_F(Overlay, FrameRateTimeAndMessages)
{
    plain_values.draw_fps = plain_values.draw_time = 1;
    // A largest step of 0.05 s reads as 20 frames per second.
    loop.largest_step = 0.05;
    // 65 × 128 + 64 ticks after the gate drop at 1000 is 65.5 s, shown as 1:05.5.
    current_tick = 1000 + 65 * 128 + 64;
    console_print("one");
    console_print("two");
    std::vector<std::string> lines = results_overlay_lines(4);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "FPS - 20");
    EXPECT_EQ(lines[1], "Time - 1:05.5 ");
    EXPECT_EQ(lines[2], "one");   // oldest first
    EXPECT_EQ(lines[3], "two");
    // Reading the overlay resets the step records, so the next read shows 0 FPS.
    EXPECT_EQ(loop.largest_step, 0.0);
    EXPECT_EQ(loop.smallest_step, 1.0);
    EXPECT_EQ(results_overlay_lines(4)[0], "FPS - 0");   // nothing recorded since
    // Before the gate drops the race time stays 0.
    current_tick = 10;
    EXPECT_EQ(results_overlay_lines(4)[1], "Time - 0:00.0 ");
}

TEST_F(Overlay, MessagesAcrossTheRingsEnd)
{
    // The write index has wrapped to 1: the shown lines are entries 997..999 and 0.
    message_log.write_index = 997;
    // Written to entries 997, 998, 999 and 0, leaving the write index at 1.
    for (const char* text : {"a", "b", "c", "d"})
        console_print(text);
    ASSERT_EQ(message_log.write_index, 1);
    EXPECT_EQ(results_overlay_lines(4), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(Overlay, SpeedInMilesPerHourOnlyWithARider)
{
    plain_values.draw_speed = 1;
    velocity[0] = 30;
    velocity[1] = 0;
    // The length of (30, 0, 40) is 50 ft/s; 50 × 3600 / 5280 gives 34.09 mph.
    velocity[2] = 40;   // 50 ft/s
    EXPECT_EQ(results_overlay_lines(4), (std::vector<std::string>{"Speed - 34.09"}));
    EXPECT_TRUE(results_overlay_lines(3).empty());   // an empty slot
    velocity[0] = velocity[2] = 0;
}

TEST_F(Overlay, RenderStatisticsKeepTheirMaxima)
{
    EXPECT_TRUE(results_overlay_lines(4).empty());
    // Starts a fresh record of the maxima shown beside each statistic.
    render_stats_restart();
    frame_stats.billboards_drawn = 40;
    frame_stats.texture_changes = 7;
    std::vector<std::string> lines = results_overlay_lines(4);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], "Billboards - 40 max=40");
    EXPECT_EQ(lines[4], "Texture Changes - 7 max=7");
    // Only the prefix is checked; the value after it is not.
    EXPECT_EQ(lines[6].rfind("Erode buffered - ", 0), 0u);
    frame_stats.billboards_drawn = 12;
    lines = results_overlay_lines(4);
    EXPECT_EQ(lines[2], "Billboards - 12 max=40");
    // "renderstats" again starts the maxima afresh.
    render_stats_restart();
    EXPECT_EQ(results_overlay_lines(4)[2], "Billboards - 12 max=12");
    frame_stats = {};
}

TEST_F(Overlay, DabbingWhileTheStickyDabIsEngaged)
{
    // Engaged alone is not enough; the sticky dab option must also be on.
    loop.sticky_dab_on = 1;
    EXPECT_TRUE(results_overlay_lines(4).empty());   // the option is off
    setup.sticky_dab = 1;
    EXPECT_EQ(results_overlay_lines(4), (std::vector<std::string>{"Dabbing!"}));
    loop.sticky_dab_on = 0;
    EXPECT_TRUE(results_overlay_lines(4).empty());
}

TEST_F(Overlay, PingOnlyWhenConnectedWithASlot)
{
    plain_values.draw_ping = 1;
    current_tick = 5000;
    // The server is 64 ticks ahead, 500 ms at 128 ticks a second; a ping of 16 ticks is 125 ms.
    net_server_tick = 5064;
    net_ping[3] = 16;
    // A socket of -1 counts as not connected, so no ping line.
    net_socket = -1;
    net_own_slot = 3;
    EXPECT_TRUE(results_overlay_lines(3).empty());
    net_socket = 5;
    EXPECT_EQ(results_overlay_lines(3)[0], "Ping - 125ms (500ms offset)");
    // Slot 160 gives no ping line even while connected.
    net_own_slot = 160;
    EXPECT_TRUE(results_overlay_lines(3).empty());
    net_socket = -1;
    net_ping[3] = 0;
}
