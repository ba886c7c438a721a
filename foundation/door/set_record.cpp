#include "foundation/door/set_record.h"

#include "foundation/door/data_name.h"
#include "foundation/door/data_place.h"
#include "foundation/door/data_write.h"
#include "foundation/door/game_stamp.h"
#include "foundation/door/temp_mark.h"
#include "foundation/door/track_held.h"
#include "foundation/os_paths.h"
#include "platform/qorl_log.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kHeader = "brovanta file set 1\n";

// One line of a record; false when it is none a set writes.
bool parse_entry(const std::string& line, set_record_entry& e)
{
    const size_t tab = line.find('\t');
    if (tab == std::string::npos)
        return false;
    const std::string kind = line.substr(0, tab);
    std::string rest = line.substr(tab + 1);
    std::string normal;
    auto name_ok = [&](const std::string& name) {
        return !name.empty() && !data_name_check(name.c_str(), &normal) && normal == name && name[0] != '@';
    };
    if (kind == "d") {
        e.folder = true;
        e.below = rest;
        return name_ok(e.below);
    }
    const size_t second = rest.find('\t');
    const size_t third = second == std::string::npos ? second : rest.find('\t', second + 1);
    if (kind != "f" || third == std::string::npos)
        return false;
    // Decimal digits alone, within 64 bits.
    const std::string inode = rest.substr(0, second);
    const auto [end, error] = std::from_chars(inode.data(), inode.data() + inode.size(), e.inode);
    if (inode.empty() || error != std::errc() || end != inode.data() + inode.size())
        return false;
    e.below = rest.substr(second + 1, third - second - 1);
    e.aside = rest.substr(third + 1);
    return name_ok(e.below) && (e.aside.empty() || (temp_mark_is(e.aside.c_str()) && !strchr(e.aside.c_str(), '/')));
}

// The record's entries; empty why when it was read whole.
std::vector<set_record_entry> parse(const std::string& bytes, const char*& why)
{
    std::vector<set_record_entry> entries;
    why = nullptr;
    if (bytes.compare(0, strlen(kHeader), kHeader) != 0) {
        why = "it does not begin as a record";
        return {};
    }
    for (size_t at = strlen(kHeader); at < bytes.size();) {
        const size_t end = bytes.find('\n', at);
        set_record_entry e;
        why = end == std::string::npos                          ? "its last line is cut short"
              : entries.size() >= kSetRecordEntriesMax           ? "it holds more entries than a save places"
              : !parse_entry(bytes.substr(at, end - at), e)       ? "a line of it is no entry"
                                                                 : nullptr;
        if (why)
            return {};
        entries.push_back(std::move(e));
        at = end + 1;
    }
    return entries;
}

// The entry's name in its folder, opened by a walk from the track's folder through no
// link and making nothing; false when that walk ends short.
bool walk_to(int dir, const std::string& shown, const std::string& below, data_place& place)
{
    return data_place_open_below(dir, shown, below, place, true, true, false);
}

// Takes one entry back: a file only while its name holds the very file the set placed
// (a kept old file then goes back over it; where the file was not placed, the old file
// stands at its name and its second name goes), a folder only while it is empty.
void take_back(int dir, const std::string& shown, const set_record_entry& e)
{
    data_place place;
    if (!walk_to(dir, shown, e.below, place))
        return;
    struct stat st;
    const char* leaf = place.leaf.c_str();
    if (e.folder) {
        unlinkat(place.folder, leaf, AT_REMOVEDIR);
    } else if (fstatat(place.folder, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
               uint64_t(st.st_ino) == e.inode) {
        if (e.aside.empty() || renameat(place.folder, e.aside.c_str(), place.folder, leaf) != 0)
            unlinkat(place.folder, leaf, 0);
    } else if (!e.aside.empty()) {
        unlinkat(place.folder, e.aside.c_str(), 0);
    }
    data_place_close(place);
}

// Once the save landed, its kept old files go.
void drop_aside(int dir, const std::string& shown, const set_record_entry& e)
{
    data_place place;
    if (!e.folder && !e.aside.empty() && walk_to(dir, shown, e.below, place))
        unlinkat(place.folder, e.aside.c_str(), 0);
    data_place_close(place);
}

}  // namespace

std::string set_record_bytes(const std::vector<set_record_entry>& entries)
{
    if (entries.size() > kSetRecordEntriesMax)
        return {};
    std::string bytes = kHeader;
    for (const set_record_entry& e : entries)
        bytes += e.folder ? "d\t" + e.below + "\n"
                          : "f\t" + std::to_string(e.inode) + "\t" + e.below + "\t" + e.aside + "\n";
    return bytes.size() <= kSetRecordBytesMax ? bytes : std::string();
}

bool set_record_write(int stage, int track_folder, const std::string& bytes, bool (*to_disk)(int fd), int* hold)
{
    *hold = -1;
    std::string temp;
    const int fd = temp_mark_make_file(stage, kSetRecordLeaf, temp);
    if (fd < 0)
        return false;
    // Stamped once its bytes are in: only the game's own write gives it that time.
    bool ok = !bytes.empty() && os_write_all(fd, bytes.data(), bytes.size()) && game_stamp_put(stage, temp) &&
              to_disk(fd);
    int error = ok ? 0 : errno ? errno : EIO;
    if (ok) {
        const placed_new placed = data_place_rename_new(stage, temp, track_folder, kSetRecordLeaf);
        ok = placed == placed_new::placed;
        error = placed == placed_new::taken ? EEXIST : errno;
    }
    if (ok) {
        *hold = fd;
        return true;
    }
    close(fd);
    unlinkat(stage, temp.c_str(), 0);
    errno = error;
    return false;
}

void set_record_remove(int track_folder, int hold)
{
    unlinkat(track_folder, kSetRecordLeaf, 0);
    if (hold >= 0)
        close(hold);
}

bool set_record_is(const char* name)
{
    return strcmp(name, kSetRecordLeaf) == 0;
}

record_settled set_record_settle(int dir, const std::string& shown)
{
    // One look: a name nobody stands at, or a file the game did not write, is no record.
    bool folder = false;
    const stamp_seen seen = game_stamp_seen(dir, kSetRecordLeaf, &folder);
    if (folder || (seen != stamp_seen::borne && seen != stamp_seen::no_stamps))
        return record_settled::none;
    const int fd = openat(dir, kSetRecordLeaf, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        return record_settled::none;
    }
    // A save under way holds its record.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return record_settled::left;
    }
    std::string bytes;
    const char* why = nullptr;
    if (size_t(st.st_size) > kSetRecordBytesMax)
        why = "it is longer than any record a save writes";
    else
        bytes.resize(size_t(st.st_size));
    errno = 0;
    if (!why && !os_read_exactly(fd, bytes.data(), bytes.size()))
        why = strerror(errno ? errno : EIO);
    std::vector<set_record_entry> entries;
    if (!why)
        entries = parse(bytes, why);
    const track_held heights = why ? track_held::unknown : data_heights_stand(dir);
    if (!why && heights == track_held::unknown)
        why = "the track's heights could not be looked at";
    if (why) {
        // Read again at the next sweep; nothing is taken back on a guess.
        qorl_log("Track folder %s: the record of a save cut short left as it is: %s\n",
                 data_name_shown(shown.c_str()).c_str(), why);
        close(fd);
        return record_settled::left;
    }
    if (heights == track_held::no) {
        for (size_t k = entries.size(); k-- > 0;)
            take_back(dir, shown, entries[k]);
        qorl_log("Track folder %s: a save cut short before the track's heights landed taken back (%zu names)\n",
                 data_name_shown(shown.c_str()).c_str(), entries.size());
    } else {
        for (const set_record_entry& e : entries)
            drop_aside(dir, shown, e);
    }
    unlinkat(dir, kSetRecordLeaf, 0);
    close(fd);
    return record_settled::settled;
}
