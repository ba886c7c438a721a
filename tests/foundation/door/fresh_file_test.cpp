// Writes into a folder strangers filled, and the checked end of every write.
#include "../fixtures.h"
#include "foundation/door/door_faults.h"
#include "foundation/door/file_set.h"
#include "foundation/door/fresh_file.h"
#include "foundation/door/game_stamp.h"
#include "foundation/door/set_record.h"
#include "foundation/door/temp_mark.h"
#include "foundation/door/whole_file.h"
#include "support/file_size_limit.h"

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>

namespace {

using namespace fixtures;

bool plain_file(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::set<std::string> names_in(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

int write_text(vfs_file* f, void* text)
{
    return vfs_puts(f, static_cast<const char*>(text)) >= 0 ? 1 : 0;
}

// A downloaded track folder may hold a link, a dangling link or a FIFO at any name the
// game writes: each is replaced by a new file and never opened (a FIFO opened for
// writing would wait for ever; the alarm turns that into a failure). A failed write
// changes nothing and leaves no temporary; nothing at an existing name is ever created.
TEST(FreshFile, ReplacesWhatStandsAtTheNameAndNeverWritesThroughIt)
{
    alarm(120);
    TempDir dir, outside;
    const std::string track = dir / "track";
    write_file(outside / "kept", "outside bytes");
    write_file(track + "/plain", "old bytes");
    ASSERT_EQ(symlink((outside / "kept").c_str(), (track + "/linked").c_str()), 0);
    ASSERT_EQ(symlink((outside / "none").c_str(), (track + "/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((track + "/pipe").c_str(), 0600), 0);
    const std::set<std::string> names{"plain", "linked", "dangling", "pipe"};
    for (const std::string name : {"linked", "dangling", "pipe", "plain"}) {
        EXPECT_EQ(fresh_file_write((track + "/" + name).c_str(), write_text, const_cast<char*>("new")), 1) << name;
        EXPECT_TRUE(plain_file(track + "/" + name)) << name;
        EXPECT_EQ(read_file(track + "/" + name), "new") << name;
    }
    EXPECT_EQ(read_file(outside / "kept"), "outside bytes");
    EXPECT_FALSE(bvtest::file_exists(outside / "none"));

    ASSERT_EQ(symlink((outside / "kept").c_str(), (track + "/relinked").c_str()), 0);
    auto refuse = [](vfs_file* f, void*) {
        vfs_puts(f, "half");
        return 0;
    };
    EXPECT_EQ(fresh_file_write((track + "/plain").c_str(), refuse, nullptr), 0);
    EXPECT_EQ(fresh_file_write((track + "/relinked").c_str(), refuse, nullptr), 0);
    EXPECT_EQ(read_file(track + "/plain"), "new");
    EXPECT_EQ(read_file(outside / "kept"), "outside bytes");
    std::set<std::string> now = names;
    now.insert("relinked");
    EXPECT_EQ(names_in(track), now) << "no temporary left behind";

    // A recording stands at its name at once and writes the new file.
    fresh_file recording;
    vfs_file* f = fresh_file_open((track + "/relinked").c_str(), &recording) ? fresh_file_take_name(&recording) : nullptr;
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(plain_file(track + "/relinked"));
    vfs_puts(f, "lap");
    EXPECT_EQ(vfs_close(f), 0);
    EXPECT_EQ(read_file(track + "/relinked"), "lap");
    EXPECT_EQ(read_file(outside / "kept"), "outside bytes");
    EXPECT_EQ(names_in(track), now);

    // A sealed temporary waits for its placing (a file set seals every file before it
    // places any): a sweep meanwhile passes it by.
    fresh_file sealed;
    ASSERT_EQ(fresh_file_open((track + "/plain").c_str(), &sealed), 1);
    vfs_puts(sealed.f, "sealed");
    ASSERT_EQ(fresh_file_seal(&sealed, true), 1);
    const int folder = open(track.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(temp_mark_sweep(folder, sealed.temp_leaf.c_str()), swept::held) << "a sealed temporary swept";
    close(folder);
    EXPECT_EQ(fresh_file_place(&sealed), 1);
    EXPECT_EQ(read_file(track + "/plain"), "sealed");
    EXPECT_EQ(names_in(track), now);

    alarm(0);
}

// The end of the safe write and of the whole-file write, each step failing in turn: a
// disk that cannot hold the bytes, a flush or a close the library reports failed with
// the bytes all there (the finish's seam for that one stream), and a rename the folder
// refuses (a folder stands at the name). Each write says it failed, the old file keeps
// its bytes, and no temporary stays; a fault set for one stream spares the others.
TEST(SafeWriteEnds, AFailedFlushCloseOrRenameFailsTheWrite)
{
    TempDir dir;
    const std::string track = dir / "track";
    using write_fn = int (*)(const char*, int (*)(vfs_file*, void*), void*);
    const std::pair<const char*, write_fn> writers[] = {{"fresh", fresh_file_write}, {"whole", whole_file_write}};
    // none with the file size limit below stands for a full disk.
    auto arm = [](vfs_file* f, void* what) {
        door_set_faults(under_kernel({.finish_stream = f, .finish = *static_cast<finish_fault*>(what)}));
        return vfs_puts(f, "new bytes") >= 0 ? 1 : 0;
    };
    for (const auto& [label, write] : writers) {
        const std::string plain = track + "/" + label;
        write_file(plain, "old");
        for (finish_fault kind : {finish_fault::none, finish_fault::flush, finish_fault::close}) {
            const std::string what = std::string(label) + " fault " + std::to_string(int(kind));
            {
                std::optional<bvtest::FileSizeLimit> full;
                if (kind == finish_fault::none)
                    full.emplace(4);
                EXPECT_EQ(write(plain.c_str(), arm, &kind), 0) << what;
            }
            EXPECT_FALSE(door_faults_now().finish_stream) << what << ": the fault met its stream";
            EXPECT_EQ(read_file(plain), "old") << what;
        }
        finish_fault none = finish_fault::none;   // no limit set: nothing fails
        EXPECT_EQ(write(plain.c_str(), arm, &none), 1) << label;
        EXPECT_EQ(read_file(plain), "new bytes") << label;
        // A fault set for another stream leaves this one alone.
        vfs_file* other = vfs_open((dir / "other").c_str(), "wb");
        ASSERT_NE(other, nullptr);
        door_set_faults(under_kernel({.finish_stream = other, .finish = finish_fault::close}));
        EXPECT_EQ(write(plain.c_str(), [](vfs_file* f, void*) { return vfs_puts(f, "newer") >= 0 ? 1 : 0; },
                        nullptr),
                  1)
            << label;
        EXPECT_TRUE(door_faults_now().finish_stream) << label;
        EXPECT_EQ(file_finish(other, true, to_disk::no), 0) << label << ": the stream it was set for";
        EXPECT_EQ(read_file(plain), "newer") << label;

        const std::string blocked = track + "/" + label + "-folder";
        write_file(blocked + "/inside", "kept");
        EXPECT_EQ(write(blocked.c_str(), arm, &none), 0) << label << ": the rename is refused";
        EXPECT_EQ(read_file(blocked + "/inside"), "kept") << label;
    }
    std::set<std::string> names;
    for (const auto& [label, write] : writers)
        names.insert({label, std::string(label) + "-folder"});
    EXPECT_EQ(names_in(track), names) << "no temporary left behind";
}

}  // namespace

// What a file set leaves when the game stops (file_set.h), within bounds a stranger's
// copy of it cannot pass: a staging folder goes with everything in it, up to its count of
// names and as deep as a save writes, a link in it going itself and never what it names,
// and past either bound it stays; a record of a save cut short is settled up to its
// bytes and its entries, and past either stays with one line.
TEST(FreshFile, ASetsLeftoversGoWithinTheirBounds)
{
    TempDir dir;
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    write_file(dir / "outside", "OUTSIDE");
    const std::string marked = "t.tmp-0123456789ab", top = dir / marked;
    for (const size_t names : {kMarkedFolderNamesMax, kMarkedFolderNamesMax + 1}) {
        // The link and the nested folder count among the names.
        bvtest::make_dirs(top + "/in");
        ASSERT_EQ(symlink((dir / "outside").c_str(), (top + "/link").c_str()), 0);
        for (size_t k = 2; k < names; ++k)
            write_file(top + "/in/" + std::to_string(k), "");
        const bool gone = temp_mark_remove_folder(folder, marked.c_str());
        EXPECT_EQ(gone, names == kMarkedFolderNamesMax) << names << " names";
        EXPECT_EQ(std::filesystem::exists(top), names != kMarkedFolderNamesMax) << names << " names";
        EXPECT_EQ(read_file(dir / "outside"), "OUTSIDE");
        std::filesystem::remove_all(top);
    }
    for (const int depth : {kTrackFolderDepth, kTrackFolderDepth + 1}) {
        std::string inner = top;
        for (int k = 0; k < depth; ++k)
            inner += "/d";
        write_file(inner + "/file", "");
        EXPECT_EQ(temp_mark_remove_folder(folder, marked.c_str()), depth == kTrackFolderDepth)
            << depth << " folders deep";
        std::filesystem::remove_all(top);
    }

    close(folder);

    // The log is decided by its first line: the records are settled in a process of their own.
    in_fresh_process([] {
        Problems p;
        TempDir dir;
        LogFile log;
        const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const std::string header = "brovanta file set 1\n";
        // Entries of files that are not there, each line as long as a save writes one:
        // settling them takes nothing. One byte more is a record no save writes.
        const auto files_of = [&](size_t more) {
            std::string text = header;
            const std::string aside = std::string(kTempLeafMax - kTempMarkLength, 'a') + ".tmp-0123456789ab";
            for (size_t k = 0; k < kSetRecordEntriesMax; ++k) {
                std::string name = std::to_string(k);
                name += std::string(kDataNameMax - 1 - name.size(), 'n');
                text += "f\t18446744073709551615\t" + name + "\t" + aside + "\n";
            }
            return text.insert(header.size(), more, 'x');
        };
        const auto entries_of = [&](size_t entries) {
            std::string text = header;
            for (size_t k = 0; k < entries; ++k)
                text += "d\tn\n";
            return text;
        };
        const struct {
            std::string text;
            bool settled;
            const char* why;
        } records[] = {
            {files_of(0), true, ""},
            {files_of(1), false, "it is longer than any record a save writes"},
            {entries_of(kSetRecordEntriesMax), true, ""},
            {entries_of(kSetRecordEntriesMax + 1), false, "it holds more entries than a save places"},
        };
        p.same(std::to_string(files_of(0).size()), std::to_string(kSetRecordBytesMax), "the longest record");
        for (const auto& r : records) {
            const std::string what = std::to_string(r.text.size()) + " bytes: ";
            write_file(dir / kSetRecordLeaf, r.text);
            game_stamp_put(folder, kSetRecordLeaf);
            const size_t said = log.text().size();
            p.check((set_record_settle(folder, dir.path()) == record_settled::settled) == r.settled, what + "settled");
            p.check(std::filesystem::exists(dir / kSetRecordLeaf) != r.settled, what + "the record removed");
            const std::string line = "Track folder " + dir.path() + ": the record of a save cut short left as it is: ";
            p.check((log.text().find(line + r.why + "\n", said) != std::string::npos) != r.settled,
                    what + "the line:\n" + log.text().substr(said, 300));
            std::filesystem::remove(dir / kSetRecordLeaf);
        }
        close(folder);
        return p.text;
    });
}

// The use a file set's header shows, as written there: the set lands its one file.
TEST(FileSet, TheUsageItsHeaderShowsLandsTheFile)
{
    fixtures::in_fresh_folders([](Problems& p, const TempDir& user, const TempDir&) {
        file_set* set = file_set_begin("tracks/t");
        fresh_file w;
        if (file_set_open(set, "@tracks/t/statues", &w))
            file_set_add(set, &w, vfs_puts(w.f, "statue a.jm\n") >= 0);
        const bool saved = file_set_commit(set) == 1;   // the set is gone after a commit or an abandon
        p.check(saved, "the set did not land");
        p.same(read_file(user / "Brovanta/tracks/t/statues"), "statue a.jm\n", "the file");
    });
}
