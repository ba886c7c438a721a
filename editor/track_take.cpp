/*
 * Works out and copies the files a track's first save carries along from the track's download.
 * track_take_list asks candidates_of for every file the index lists for the track, with one
 * take_source per loose file and one per archive, each archive reopened as it stands. It then
 * drops records, names the save or the player already hold, and names that clash as file against
 * folder, leaving take.files and take.bytes. track_take_copy then feeds each file into the file
 * set through copy_entry (archive bytes at an offset) or copy_loose (a loose file read whole
 * within a byte budget). Either copy reports a change when the source differs after its last byte,
 * and the destructor closes the archives the sources opened.
 */
#include "editor/track_take.h"

#include "foundation/door/data_name.h"
#include "foundation/door/data_read.h"
#include "foundation/door/search_folders.h"
#include "foundation/door/download.h"
#include "foundation/door/file_set.h"
#include "foundation/door/track_held.h"
#include "foundation/front_door.h"
#include "foundation/index/file_index.h"
#include "foundation/index/index_downloads.h"
#include "foundation/os_paths.h"
#include "foundation/text/text_util.h"
#include "platform/qorl_log.h"
#include "race/track_records.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

// Null unless set; each copy calls it at most once per file, after the first block is written.
void (*track_take_midway)(const std::string& name) = nullptr;

namespace {

// Names below a track compare without letter case, as the list takes them.
std::string key_of(const std::string& name)
{
    std::string key = name;
    // The cast to unsigned char keeps tolower's argument in range for bytes above 127.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(tolower(c)); });
    return key;
}

// The file a name is read as: "x.gz" is "x" packed.
std::string file_key(const std::string& name)
{
    std::string key = key_of(name);
    // "Sky.PNG.gz" gives "sky.png"; a name that is only ".gz" keeps its three letters.
    if (key.size() > 3 && key.compare(key.size() - 3, 3, ".gz") == 0)
        key.resize(key.size() - 3);
    return key;
}

// True when rest, without letter case and ".gz", is one of kTrackRecordFiles; the list never takes
// these.
bool is_record(const std::string& rest)
{
    const std::string key = file_key(rest);
    return std::any_of(std::begin(kTrackRecordFiles), std::end(kTrackRecordFiles),
                       [&](const char* record) { return key == record; });
}

// Prints one console line and marks the take refused; each caller returns right after.
void refuse(track_take& take, const std::string& track, const std::string& why)
{
    char line[900];
    format_string(line, sizeof line, "Save of %s refused: %s", track.c_str(), why.c_str());
    console_print(line);
    take.refused = true;
}

// What the track holds once a name lands: each file by the name it is read as, and the
// folders on the way to every name.
struct track_names_held {
    // files holds read-as keys; folders holds every lowercased prefix that ends before a slash.
    std::set<std::string> files, folders;
    void hold(const std::string& name)
    {
        // A trailing "/" names the folder itself: "zz/" holds "zz" as a folder and no file.
        if (!name.empty() && name.back() == '/') {
            folders.insert(key_of(name.substr(0, name.size() - 1)));
            return;
        }
        files.insert(file_key(name));
        // "a/b/c" holds the folders "a" and "a/b".
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            folders.insert(key_of(name.substr(0, slash)));
    }
    // A file at a name another file holds as a folder, or below one held as a file.
    bool clashes(const std::string& name) const
    {
        // With "zz/x" held, "zz" and "zz.gz" clash; with "zz" held as a file, the loop below makes
        // "zz/x" clash.
        if (folders.count(key_of(name)) || folders.count(file_key(name)))
            return true;
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            if (files.count(key_of(name.substr(0, slash))))
                return true;
        return false;
    }
};

// A file the track's download brings: its name below the track, and where its bytes lie.
struct candidate {
    std::string rest;
    // Index into take.sources.
    size_t source;
    int64_t offset, size;
};

// The download's files of the track, each archive among them opened as it stands: an
// archive changed since the start gives what it holds now. False (with a line) when an
// archive of the track can no longer be read, or no longer brings the track.
bool candidates_of(track_take& take, const std::string& track, std::vector<candidate>& found)
{
    std::map<const char*, size_t> archives;
    for (const int i : file_index_track_files(track)) {
        const file_index_entry* e = file_index_get(i);
        const std::string rest = e->relative_name + download_of(e->relative_name).key + 1;
        // A priority at or past the search folder count marks an entry that lies inside an
        // archive.
        const bool archive = e->priority >= search_folder_count();
        if (!archive) {
            take.sources.push_back(std::make_unique<take_source>());
            take.sources.back()->entry = e;
            take.sources.back()->download = file_index_download(i);
            // A loose file gets its own source, offset 0 and the size the index lists.
            found.push_back({rest, take.sources.size() - 1, 0, e->size});
            continue;
        }
        // Only the first entry of an archive opens it; later entries reuse the index that is
        // stored here.
        auto [at, fresh] = archives.try_emplace(e->container_path, take.sources.size());
        if (fresh) {
            take.sources.push_back(std::make_unique<take_source>());
            take_source& s = *take.sources.back();
            s.entry = e;
            s.archive = true;
            s.download = file_index_download(i);
            const std::string shown = data_name_shown(e->container_path);
            // Anything but file ends the whole list: nothing means the archive no longer brings
            // the track, any other answer means it could not be read.
            const at_name opened = archive_now_open(e, s.now);
            if (opened != at_name::file) {
                refuse(take, track,
                       shown + (opened == at_name::nothing ? " no longer brings the track; the edit is still open"
                                                           : " could not be read; the edit is still open"));
                return false;
            }
            // An archive read anew gives all of the track's entries at once, from its current
            // listing; the index's own entries for it are then skipped below.
            if (s.now.read_anew) {
                size_t brought = 0;
                for (const archive_entry_now& now : s.now.entries)
                    if (download_of(now.name.c_str()).track() == track) {
                        // Drops "tracks/x/" so rest is the name below the track.
                        found.push_back({now.name.substr(track.size() + 1), at->second, now.offset, now.size});
                        ++brought;
                    }
                if (brought == 0) {
                    refuse(take, track, shown + " no longer brings the track; the edit is still open");
                    return false;
                }
                qorl_log("Archive %s changed since the start: the save of %s takes the track's files from it as it "
                         "stands now\n",
                         shown.c_str(), track.c_str());
            }
        }
        // An unchanged archive uses the index's offset and size for this entry.
        if (!take.sources[at->second]->now.read_anew)
            found.push_back({rest, at->second, e->offset, e->size});
    }
    return true;
}

// An archive's entry, its bytes at their offset, and the archive still the file it was.
bool copy_entry(const take_source& s, const taken_file& f, int to, bool& changed)
{
    char block[65536];
    const int from = fileno(s.now.file);
    for (int64_t at = 0; at < f.size;) {
        // pread reads at an explicit offset, so the archive's shared file position is never moved;
        // a zero read before f.size bytes fails the copy.
        const ssize_t got = pread(from, block, size_t(std::min<int64_t>(f.size - at, sizeof block)), off_t(f.offset + at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !os_write_all(to, block, size_t(got)))
            return false;
        if (at == 0 && track_take_midway)
            track_take_midway(f.name);
        at += got;
    }
    // Only reached once every byte is written, so changed speaks of the whole entry.
    changed = !archive_now_unchanged(s.now);
    return !changed;
}

// A loose file whole as it stands, within the bytes left: looked at before its first
// byte and after its last.
bool copy_loose(const take_source& s, int to, int64_t& left, bool& changed, bool& too_big)
{
    // Opened by the index entry's name and priority; the file's identity is taken before any byte.
    FILE* file = data_read_open(s.entry->relative_name, s.entry->priority, "rb");
    struct stat before, after;
    if (!file || fstat(fileno(file), &before) != 0) {
        if (file)
            fclose(file);
        return false;
    }
    char block[65536];
    int64_t copied = 0;
    bool ok = true;
    for (;;) {
        const ssize_t got = read(fileno(file), block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        // A zero read is the end of the file and counts as success; any other error fails the
        // copy.
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (copied == 0 && track_take_midway)
            track_take_midway(s.entry->relative_name);
        copied += got;
        // The block is counted before it is written, so a block that would pass left is never
        // written and too_big is set.
        if (copied > left) {
            too_big = true;
            ok = false;
            break;
        }
        if (!os_write_all(to, block, size_t(got))) {
            ok = false;
            break;
        }
    }
    // A different inode, size or change time between the two looks, or a size other than the bytes
    // read, counts as changed; this is only asked after a full read.
    changed = ok && (fstat(fileno(file), &after) != 0 || after.st_ino != before.st_ino ||
                     after.st_size != before.st_size || after.st_size != copied ||
                     after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec);
    fclose(file);
    // left falls by every byte read, even on a failed copy.
    left -= copied;
    return ok && !changed;
}

}  // namespace

track_take::~track_take()
{
    // Closes the archive held open by each source.
    for (auto& s : sources)
        archive_now_close(s->now);
}

void track_take_list(track_take& take, const std::string& track, const std::vector<std::string>& written,
                     const std::vector<std::string>& players)
{
    const track_held held = data_user_holds_track(track);
    // A track the user folder holds takes nothing, and the take is not refused.
    if (held == track_held::yes)
        return;
    if (held == track_held::unknown) {
        refuse(take, track, "its folder in the user folder could not be looked at");
        return;
    }
    std::vector<candidate> found;
    if (!candidates_of(take, track, found))
        return;
    // The player's and the save's names are held first, so a candidate at one of them is skipped
    // and one clashing with them is left out.
    track_names_held names;
    for (const std::string& name : players)
        names.hold(name);
    for (const std::string& name : written)
        names.hold(name);
    int clashed = 0;
    std::string first_clash;
    for (const candidate& c : found) {
        // A second candidate with the same key ("sky.png" after "Sky.png.gz") is skipped, since
        // the first one is already held.
        if (is_record(c.rest) || names.files.count(file_key(c.rest)))
            continue;
        if (names.clashes(c.rest)) {
            // Counts every clash, but keeps only the first name for the log line.
            if (clashed++ == 0)
                first_clash = c.rest;
            continue;
        }
        // Each taken name is held at once, so later candidates are checked against it.
        names.hold(c.rest);
        const take_source& s = *take.sources[c.source];
        if (take.files.empty())
            take.from = s.download;
        take.files.push_back({"@" + track + "/" + c.rest, c.source, c.offset, c.size});
        take.bytes += c.size;
    }
    if (clashed > 0)
        qorl_log("Save of %s: %d files the track's download brings left out, each at a name another file of the "
                 "track holds: %s first\n",
                 track.c_str(), clashed, data_name_shown(first_clash.c_str()).c_str());
}

take_copied track_take_copy(file_set* set, track_take& take, int64_t bytes_left)
{
    for (const taken_file& f : take.files) {
        // The track is read back from the name after its "@", for the lines below.
        const std::string track = download_of(f.name.c_str() + 1).track();
        const take_source& s = *take.sources[f.source];
        bool changed = false, too_big = false;
        const bool copied = file_set_take(set, f.name, [&](int fd) {
            return s.archive ? copy_entry(s, f, fd, changed) : copy_loose(s, fd, bytes_left, changed, too_big);
        });
        // Archive entries are charged their listed size once copied; loose files are charged
        // inside copy_loose as they are read.
        if (copied && s.archive)
            bytes_left -= f.size;
        // A change is returned before any failure line and without failing the set, so the caller
        // can drop the set and try once more.
        if (changed)
            return take_copied::changed;
        // bytes_left 100 and an entry of 150 leave -50, and the save is refused.
        if (!copied || bytes_left < 0 || too_big) {
            char line[1400];
            if (too_big || bytes_left < 0)
                format_string(line, sizeof line,
                              "Save of %s refused: with the files it takes along as they stand now it would write "
                              "past the bytes a save may write; nothing was written",
                              track.c_str());
            else
                format_string(line, sizeof line, "Save of %s refused: its file %s could not be copied from %s",
                              track.c_str(), data_name_shown(f.name.c_str()).c_str(),
                              data_name_shown(take.from.c_str()).c_str());
            console_print(line);
            file_set_fail(set);
            return take_copied::failed;
        }
    }
    return take_copied::whole;
}
