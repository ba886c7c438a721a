// The start's own steps: "--open-home", the data check, the process tuning.
#include <sys/resource.h>

#include "../fixtures.h"
#include "foundation/start/startup_check.h"
#include "foundation/start/tune_process.h"
#include "foundation/start/user_folder.h"
#include "foundation/os_paths.h"
#include "foundation/numbers/ripemd160.h"

namespace {

using namespace fixtures;

TEST(UserFolder, IsMadeAndHandedToXdgOpenWithoutAShell)
{
    in_fresh_folders([](Problems& p, const TempDir& user, const TempDir& bin) {
        setenv("XDG_DATA_HOME", (user / "deep/my share").c_str(), 1);  // a shell would split it
        // The script writes "argument count|first argument" to a .tmp file and then renames it to
        // .args, so a reader never sees a half-written file. A count of 1 together with the whole
        // path shows that the space in "my share" reached the program inside one argument.
        write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
        chmod((bin / "xdg-open").c_str(), 0755);
        setenv("PATH", (bin.path() + ":/usr/bin:/bin").c_str(), 1);
        p.check(open_user_folder(), "the folder was not shown");
        // The expected folder is XDG_DATA_HOME plus "Brovanta". open_user_folder has to create the
        // missing "deep" level as well as the final folder.
        std::string folder = user / "deep/my share/Brovanta";
        struct stat st;
        p.check(stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode), "the user folder was not made");
        // The expected text "1|" plus the folder means exactly one argument, holding the full path
        // including its space.
        p.same(bvtest::read_file_once(bin / "xdg-open.args", "1|" + folder), "1|" + folder, "xdg-open's arguments");
        // The user folder holds no xdg-open, so the search along PATH finds nothing and
        // open_user_folder must report failure.
        setenv("PATH", user.path().c_str(), 1);
        p.check(!open_user_folder(), "shown without an xdg-open anywhere");
    });
}

TEST(StartupCheck, OffersTheLogFirstAndChecksTheBaseArchivesFirstMebibyte)
{
    in_fresh_folders([](Problems& p, const TempDir& user, const TempDir& game) {
        // The user folder "not/yet" does not exist yet, so opening the log has to create it along
        // with Brovanta/lastlog.txt.
        use_folders(user / "not/yet", game.path());
        // With both log variables unset, the log falls back to its default place inside the user
        // folder, which the check on lastlog.txt relies on.
        unsetenv("QORL_LOGFILE");
        unsetenv("QORL_LOGFILE_FLAGS");
        // The archive holds one 1,200,000-byte entry, so it is longer than the 1,048,576 bytes
        // (one mebibyte) the digest covers.
        std::string archive = saf_bytes({{"base.bin", random_bytes(1200000, 9)}});
        ripemd160_ctx ctx;
        ripemd160_init(&ctx);
        ripemd160_update(&ctx, archive.data(), 1048576);
        ripemd160_final(&ctx);
        char digest[41];
        ripemd160_to_hex(ctx.digest, digest);
        // Byte 1,100,000 lies past the first 1,048,576 bytes. Inverting it changes the file but
        // must not change a check that hashes only the first mebibyte.
        archive[1100000] = static_cast<char>(~archive[1100000]);  // past the checked part
        write_file(game / "zzzz.saf", archive);

        set_base_archive_digest(digest);
        // startup_check_data returns 1 when the stored digest matches the archive's first
        // mebibyte.
        p.check(startup_check_data() == 1, "the right digest did not match");
        std::string log_path = user / "not/yet/Brovanta/lastlog.txt";
        p.check(read_file(log_path).find("Logfile \"" + log_path + "\" opened") != std::string::npos,
                "the log did not open in the user folder");
        // One hex digit is changed: a '0' becomes '1' and anything else becomes '0', so the digest
        // always differs from the right one.
        digest[5] = digest[5] == '0' ? '1' : '0';
        set_base_archive_digest(digest);
        p.check(startup_check_data() == 0, "a wrong digest matched");
    });
}

TEST(WorkingSet, RangeFollowsTheMachinesMemory)
{
    // Each case gives a machine's total memory and the expected result with its minimum and
    // maximum. 503316480 is 480 MiB and 2113929216 is 2016 MiB. For 1536 MiB the expected range is
    // 1024 to 1504 MiB. Anything below 64 MiB must fail and leave both outputs at 0.
    const uint64_t MiB = 1 << 20;
    const struct { uint64_t total; int result; uint32_t min, max; } cases[] = {
        {8192 * MiB, 1, 1073741824u, 2113929216u}, {1536 * MiB, 1, 1024 * MiB, 1504 * MiB},
        {512 * MiB, 1, 503316480u, 503316480u},    {64 * MiB, 1, 32 * MiB, 32 * MiB},
        {64 * MiB - 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t min = 0, max = 0;
        // The total is streamed into the failure message so a failing row can be identified.
        EXPECT_EQ(working_set_range(c.total, &min, &max), c.result) << c.total;
        EXPECT_TRUE(min == c.min && max == c.max) << c.total << ": " << min << " - " << max;
    }
}

TEST(WorkingSet, TuningLogsOnlyWhatReallyHappened)
{
    in_fresh_folders([](Problems& p, const TempDir& dir, const TempDir&) {
        // The log goes to a file in the temporary folder so its lines can be searched after
        // tuning.
        setenv("QORL_LOGFILE", (dir / "log.txt").c_str(), 1);
        int nice_before = getpriority(PRIO_PROCESS, 0);
        tune_process();
        int nice_after = getpriority(PRIO_PROCESS, 0);
        std::string log = read_file(dir / "log.txt");
        uint32_t min = 0, max = 0;
        // The expected range is recomputed from the same total memory, so the range line can be
        // matched exactly whatever machine runs the test.
        working_set_range(os_total_memory(), &min, &max);
        p.check(log.find("Setting working set range to " + std::to_string(min) + " - " + std::to_string(max)) !=
                    std::string::npos, "no range line");
        // Only the range line may appear; a line claiming the working set was updated would report
        // something the check here does not accept.
        p.check(log.find("Working set successfully updated") == std::string::npos, "claims a working-set update");
        bool claims_high = log.find("Priority successfully set to high\n") != std::string::npos;
        // Exactly one of the two priority outcomes must be logged, never both and never neither.
        p.check(claims_high != (log.find("Priority set failed\n") != std::string::npos), "one priority outcome");
        // "high" may be claimed only if the nice value really ended at -10 or lower and did not
        // rise. Without the privilege to lower it, the failure line is the true one.
        p.check(claims_high == (nice_after <= -10 && nice_after <= nice_before), "the priority line is untrue");
    });
}

}  // namespace
