#include "editor/track_take.h"

#include "foundation/door/data_name.h"
#include "foundation/door/download.h"
#include "foundation/door/track_held.h"
#include "foundation/front_door.h"
#include "foundation/index/file_index.h"
#include "foundation/index/index_downloads.h"
#include "foundation/text/text_util.h"
#include "platform/qorl_log.h"
#include "race/track_records.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// Names below a track compare without letter case, as the list takes them.
std::string key_of(const std::string& name)
{
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(tolower(c)); });
    return key;
}

// The file a name is read as: "x.gz" is "x" packed.
std::string file_key(const std::string& name)
{
    std::string key = key_of(name);
    if (key.size() > 3 && key.compare(key.size() - 3, 3, ".gz") == 0)
        key.resize(key.size() - 3);
    return key;
}

bool is_record(const std::string& rest)
{
    const std::string key = file_key(rest);
    return std::any_of(std::begin(kTrackRecordFiles), std::end(kTrackRecordFiles),
                       [&](const char* record) { return key == record; });
}

void refuse(const std::string& track, const char* why)
{
    char line[600];
    format_string(line, sizeof line, "Save of %s refused: %s", track.c_str(), why);
    console_print(line);
}

// What the track holds once a name lands: each file by the name it is read as, and the
// folders on the way to every name.
struct track_names_held {
    std::set<std::string> files, folders;
    void hold(const std::string& name)
    {
        if (!name.empty() && name.back() == '/') {
            folders.insert(key_of(name.substr(0, name.size() - 1)));
            return;
        }
        files.insert(file_key(name));
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            folders.insert(key_of(name.substr(0, slash)));
    }
    // A file at a name another file holds as a folder, or below one held as a file.
    bool clashes(const std::string& name) const
    {
        if (folders.count(key_of(name)) || folders.count(file_key(name)))
            return true;
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            if (files.count(key_of(name.substr(0, slash))))
                return true;
        return false;
    }
};

}  // namespace

track_take track_take_list(const std::string& track, const std::vector<std::string>& written)
{
    track_take take;
    const track_held held = data_user_holds_track(track);
    if (held == track_held::yes)
        return take;
    std::vector<std::string> players;
    const track_names looked =
        held == track_held::unknown ? track_names::unknown
                                    : data_user_track_names(track, players, size_t(kListingBounds.download_names));
    if (looked == track_names::unknown || looked == track_names::too_many) {
        char why[200];
        if (looked == track_names::too_many)
            format_string(why, sizeof why, "its folder in the user folder holds more than %d names",
                          kListingBounds.download_names);
        else
            format_string(why, sizeof why, "its folder in the user folder could not be looked at");
        refuse(track, why);
        take.refused = true;
        return take;
    }
    track_names_held names;
    for (const std::string& name : players)
        names.hold(name);
    for (const std::string& name : written)
        names.hold(name);
    int clashed = 0;
    std::string first_clash;
    for (int entry : file_index_track_files(track)) {
        const file_index_entry* e = file_index_get(entry);
        const std::string rest = e->relative_name + download_of(e->relative_name).key + 1;
        if (is_record(rest) || names.files.count(file_key(rest)))
            continue;
        if (names.clashes(rest)) {
            if (clashed++ == 0)
                first_clash = rest;
            continue;
        }
        names.hold(rest);
        if (take.files.empty())
            take.from = file_index_download(entry);
        take.files.push_back({"@" + track + "/" + rest, entry, e->size, data_track_heights_name(rest)});
        take.bytes += e->size;
    }
    if (clashed > 0)
        qorl_log("Save of %s: %d files the track's download brings left out, each at a name another file of the "
                 "track holds: %s first\n",
                 track.c_str(), clashed, data_name_shown(first_clash.c_str()).c_str());
    return take;
}
