// The log, the options and the clock, each run in a fresh process so the
// once-per-process decisions start clean.
#include "platform/qorl_log.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using bvtest::EnvChange;
using bvtest::TempDir;

namespace {

// "@" in commands, environment values and lines stands for a temporary folder.
std::string place(std::string text, const std::string& dir)
{
    // The search resumes just past the inserted folder, so an "@" inside the folder's own path is
    // never replaced again; e.g. "@/a@b" with dir "/t" becomes "/t/a@b" and then "/t/a/tb".
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + dir.size()))
        text.replace(at, 1, dir);
    return text;
}

// Builds the probe's argument list and environment with every "@" placed, then runs it as a child
// and returns its status and output.
bvtest::ProcessResult run_probe(const std::string& dir, const std::vector<std::string>& commands,
                                std::vector<EnvChange> env = {})
{
    // BV_BUILD_DIR must be a string literal, since it is joined to the probe's path at compile
    // time.
    std::vector<std::string> argv = {BV_BUILD_DIR "/tests/platform_probe"};
    for (const std::string& c : commands)
        argv.push_back(place(c, dir));
    // The env vector is taken by value, so placing folders here never changes the caller's rows.
    for (EnvChange& e : env)
        e.value = place(e.value, dir);
    // Any of the three variables the caller leaves out is still listed, with an empty value and
    // the third field set, so a value set in the test run's own environment does not decide the
    // probe's log or options.
    for (const char* name : {"QORL_LOGFILE", "QORL_LOGFILE_FLAGS", "QORL_OPTIONS"})
        if (std::none_of(env.begin(), env.end(), [&](const EnvChange& e) { return e.name == name; }))
            env.push_back({name, "", true});
    return bvtest::run_process(argv, env);
}

// The log's lines with their "[h:mm:ss.cc] " prefixes removed.
std::vector<std::string> log_lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::string text = bvtest::read_file(path);
    // end is clamped to the text's size, so a last line without "\n" is still taken; a trailing
    // "\n" adds no empty line because at then equals the size, and an empty file gives no lines.
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        size_t prefix = line.find("] ");
        // Only a line opening with "[" loses everything through its first "] "; e.g. "[1:02:05.50]
        // at" becomes "at". On an empty line, line[0] is the string's terminating null, which is
        // not "[".
        lines.push_back(line[0] == '[' && prefix != std::string::npos ? line.substr(prefix + 2) : line);
    }
    return lines;
}

}  // namespace

// Each row starts from a log.txt holding "old line" and compares the file's whole content, so a
// truncated file, an appended one and an untouched one are all told apart.
TEST(LogFile, TheFirstMessageOrTheEnvironmentDecidesTheFile)
{
    struct row {
        const char* what;
        std::vector<std::string> commands;
        std::vector<EnvChange> env;
        std::vector<std::string> lines;  // of @/log.txt, which held "old line"
    };
    const row rows[] = {
        {"an offer names the file and is not written", {"raw:QORL_LOGFILE=@/log.txt", "log:hi", "close", "log:late"},
         {}, {"Logfile \"@/log.txt\" opened", "QORL 0.31", "hi"}},
        {"the environment wins over an offer; >> appends", {"raw:QORL_LOGFILE=@/offered.txt", "log:kept"},
         {{"QORL_LOGFILE", ">>@/log.txt"}}, {"old line", "Logfile \"@/log.txt\" opened", "QORL 0.31", "kept"}},
        {"> truncates", {"log:one"}, {{"QORL_LOGFILE", ">@/log.txt"}}, {"Logfile \"@/log.txt\" opened", "QORL 0.31", "one"}},
        {"flags override the mode", {"log:two"}, {{"QORL_LOGFILE", "@/log.txt"}, {"QORL_LOGFILE_FLAGS", "a"}},
         {"old line", "Logfile \"@/log.txt\" opened", "QORL 0.31", "two"}},
        {"a first message without an offer turns the log off", {"log:early", "raw:QORL_LOGFILE=@/log.txt", "log:lost"},
         {}, {"old line"}},
    };
    for (const row& r : rows) {
        TempDir dir;
        bvtest::write_file(dir / "log.txt", "old line\n");
        ASSERT_EQ(run_probe(dir.path(), r.commands, r.env).status, 0) << r.what;
        std::vector<std::string> want;
        for (const std::string& line : r.lines)
            want.push_back(place(line, dir.path()));
        EXPECT_EQ(log_lines(dir / "log.txt"), want) << r.what;
        // Checked in every row: a file named only by an offer is never created, whether the
        // environment overrides it or the log is already off.
        EXPECT_FALSE(bvtest::file_exists(dir / "offered.txt")) << r.what;
    }
}

// 3725500 ms is 1 h 2 min 5.50 s; 97205990 ms is 97200 s plus 5.99 s, so the hours go on to 27
// instead of wrapping at 24. A message starting with "\x13" must not be written to the file.
TEST(LogFile, PrefixCountsHoursPastADayAndScreenOnlyLinesAreSkipped)
{
    TempDir dir;
    auto r = run_probe(dir.path(), {"clock:3725500", "raw:QORL_LOGFILE=@/log.txt", "log:\x13screen only", "log:at",
                                    "clock:97205990", "log:later"});
    ASSERT_EQ(r.status, 0);
    std::string text = bvtest::read_file(dir / "log.txt");
    EXPECT_NE(text.find("[1:02:05.50] at\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[27:00:05.99] later\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("screen only"), std::string::npos);
}

// A sender of endless text (a server's chat) must not fill the disk through the log.
TEST(LogFile, StopsAtItsCapWithOneLineSayingSo)
{
    // Each flood line holds 1000 characters plus its prefix and newline, so cap/1000 lines alone
    // already pass the cap; the extra 100 make sure the cap is reached.
    const long lines = qorl_log_cap_bytes / 1000 + 100;
    for (const char* env : {"@/log.txt", ">>@/log.txt"}) {
        TempDir dir;
        bvtest::write_file(dir / "log.txt", std::string(size_t(qorl_log_cap_bytes / 2), 'o') + "\n");
        ASSERT_EQ(run_probe(dir.path(), {"log:first", "flood:" + std::to_string(lines), "log:after"},
                            {{"QORL_LOGFILE", env}}).status, 0) << env;
        const std::string text = bvtest::read_file(dir / "log.txt");
        EXPECT_LE(long(text.size()), qorl_log_cap_bytes) << env;
        // Within about one flood line of the cap: the writing stops only when the next line would
        // not fit.
        EXPECT_GT(long(text.size()), qorl_log_cap_bytes - 1100) << env;
        const std::vector<std::string> got = log_lines(dir / "log.txt");
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back() + "\n", qorl_log_full_line) << env;
        EXPECT_EQ(std::count(got.begin(), got.end(), std::string(1000, 'x')) > 4000, true) << env;
        // Once the closing line is written, later messages are dropped.
        EXPECT_EQ(text.find("after"), std::string::npos) << env;
    }

    // A long line coming when the log is nearly full: written whole while it leaves room
    // for the closing line, refused when the file held one byte more before it.
    const long prefix = long(sizeof "[0:00:00.00] " - 1);
    // sizeof counts the null terminator, hence the minus one; this needs qorl_log_full_line to be
    // an array, not a pointer.
    const long closing = prefix + long(sizeof qorl_log_full_line - 1);
    const std::string long_line(5000, 'y');
    TempDir measure;
    ASSERT_EQ(run_probe(measure.path(), {"clock:0", "log:z"}, {{"QORL_LOGFILE", ">@/log.txt"}}).status, 0);
    // The measured file holds the opening lines plus "[0:00:00.00] z\n", which is prefix + 2
    // bytes, so the difference is the opening lines' length.
    const long opening = long(bvtest::read_file(measure / "log.txt").size()) - (prefix + 2);
    for (const long extra : {0L, 1L}) {
        TempDir dir;  // the same length of path as measure's, so the same opening lines
        // With extra 0, the old content, the opening lines, the long line with its prefix and
        // newline, and the closing line add up to exactly the cap; with extra 1 they pass it by
        // one byte.
        const long before = qorl_log_cap_bytes - opening - (prefix + long(long_line.size()) + 1) - closing + extra;
        // before - 1 'o' characters and a newline make the file exactly before bytes long.
        bvtest::write_file(dir / "log.txt", std::string(size_t(before - 1), 'o') + "\n");
        ASSERT_EQ(run_probe(dir.path(), {"clock:0", "log:" + long_line, "log:after"},
                            {{"QORL_LOGFILE", ">>@/log.txt"}}).status, 0);
        const std::vector<std::string> got = log_lines(dir / "log.txt");
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got.back() + "\n", qorl_log_full_line) << extra;
        EXPECT_EQ(got[got.size() - 2] == long_line, extra == 0) << extra;
        // When the long line is refused, the file holds only the old content, the opening lines
        // and the closing line.
        EXPECT_EQ(long(bvtest::read_file(dir / "log.txt").size()),
                  extra == 0 ? qorl_log_cap_bytes : before + opening + closing) << extra;
    }
}

TEST(LogFile, PathsAndPercentSignsAreNeverFormats)
{
    TempDir dir;
    ASSERT_EQ(run_probe(dir.path(), {"raw:QORL_LOGFILE=@/100%s-%n.txt", "log:50% %s %n done"}).status, 0);
    // Both the file name and the message contain "%s" and "%n", and both must appear exactly as
    // given.
    EXPECT_EQ(log_lines(dir / "100%s-%n.txt").back(), "50% %s %n done");
}

TEST(LogFile, ErrorsAndMessageBoxesReachTheLogAndStandardError)
{
    TempDir dir;
    std::string long_text(1500, 'x');
    auto r = run_probe(dir.path(), {"raw:QORL_LOGFILE=@/log.txt", "error:no device", "box:Problem:" + long_text});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "no device\n");
    std::vector<std::string> lines = log_lines(dir / "log.txt");
    // lines[0] and lines[1] are the two opening lines, as in the first test's rows.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "Error: no device");
    // Of the 1500 x characters, 1023 remain after "Problem: ", in the log and on standard error
    // alike.
    EXPECT_EQ(lines[3], "Problem: " + std::string(1023, 'x'));
    EXPECT_EQ(r.err, "Problem: " + std::string(1023, 'x') + "\n");
}

TEST(Options, ReadItemsFromTheEnvironment)
{
    TempDir dir;
    auto r = run_probe(dir.path(),
                       {"raw:QORL_LOGFILE=@/log.txt", "int:sound-rate:22050", "int:sound-channels:16", "bool:threaded:0",
                        "bool:dsnd:1", "bool:gles:0", "int:glmajor:3", "int:glminor:1", "int:sound-mixahead:125",
                        "bool:xinput:1", "bool:dinput:0", "int:sound-bits:5"},
                       {{"QORL_OPTIONS", "[sound-rate:44100x][threaded:yes][dsnd:On][gles:off]"
                                         "[glmajor:x][sound-rate:8000][glminor:-2][xinput:no][dinput:Yes]"
                                         "[sound-mixahead:99999999999][sound-bits:x]"}});
    // In probe order: 44100 (the later 8000 is ignored), 16 (not set), 1 from "yes", 1 kept as
    // "On" is refused, 0 from "off", 3 kept, -2, the over-large number clamped to 2147483647, 0
    // from "no", 0 for "Yes", and 5 kept.
    ASSERT_EQ(r.status, 0);
    // The first item wins; bool words are exact; unrecognized values keep the default.
    EXPECT_EQ(r.out, "44100\n16\n1\n1\n0\n3\n-2\n2147483647\n0\n0\n5\n");
    std::string log = bvtest::read_file(dir / "log.txt");
    EXPECT_NE(log.find("unrecognized setting for dsnd\n"), std::string::npos);
    EXPECT_NE(log.find("unrecognized setting for glmajor\n"), std::string::npos);
    // "44100x" is not reported, so a number followed by other characters still counts as
    // recognized.
    EXPECT_EQ(log.find("unrecognized setting for sound-rate"), std::string::npos);
}

TEST(Clock, SplitsSixtyFourBitMillisecondsWithoutGoingNegative)
{
    // The variable is static so that the capture-free lambda, which can convert to a plain
    // function pointer, can still read it.
    static int64_t clock_value = 0;
    qorl_set_clock([] { return clock_value; });
    int32_t s = 0, us = 0;
    clock_value = 3725500;
    qorl_time(&s, &us);
    EXPECT_EQ(s, 3725);
    EXPECT_EQ(us, 500000);
    // 40 days is 3,456,000,000 ms, above the 2,147,483,647 an int32 holds, so the split has to be
    // done in 64 bits.
    clock_value = 40LL * 24 * 3600 * 1000 + 999;  // forty days of uptime
    qorl_time(&s, &us);
    EXPECT_EQ(s, 40 * 24 * 3600);
    EXPECT_EQ(us, 999000);
    // Puts back the default clock for anything that runs after this test.
    qorl_set_clock(nullptr);
}

// How late a sleep ends is the machine's business: a busy one wakes it when it likes,
// so no bound is put above it. A sleep that never ends (microseconds taken for
// milliseconds, a negative time taken for a huge one) meets the test run's own limit.
TEST(Clock, SleepNeverReturnsEarly)
{
    using clock = std::chrono::steady_clock;
    for (auto [s, us] : {std::pair{0, 0}, {0, 1500}, {0, 999999}, {-1, 0}}) {
        auto start = clock::now();
        qorl_sleep(s, us);
        auto waited = std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - start).count();
        // E.g. (0, 1500) gives 1500 µs; (-1, 0) gives -1000000, which is clamped to 0, so that
        // case only has to return.
        long long span = std::max(0LL, static_cast<long long>(s) * 1000000 + us);
        EXPECT_GE(waited, span) << s << "s " << us << "us";
    }
}
