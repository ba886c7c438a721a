// The editor's save tests' own fixture: the heights a load gives, a file system that
// refuses hard links, what stands below a folder, and a download's track in the user
// folder's "tracks/pack.saf" over the editor's "tracks/t", saved first over the player's
// folder or over none.
#pragma once
#include "editor_key_fixture.h"
#include "editor_test_folder.h"
#include "foundation/door/file_set_faults.h"
#include "foundation/index/file_index.h"
#include "foundation/vfs/vfs.h"
#include "support/fresh_process.h"
#include "support/archive_bytes.h"
#include "support/test_support.h"
#include "terrain/statues.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_state.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace edtest {

// The heights a load of the track folder gives and their digest (none when it fails).
struct loaded {
    std::vector<float> heights;
    std::string digest;
    bool operator==(const loaded&) const = default;
};

// A file system without hard links, as FAT or a share without Unix extensions.
inline int refused_with = EPERM;

inline int refuse_links(int, const char*, int, const char*)
{
    errno = refused_with;
    return -1;
}

inline loaded load_heights()
{
    terrain_state t{};
    terrain_init(&t);
    uint8_t digest[20];
    loaded l;
    if (terrain_read_heights(&t, "tracks/t", digest) == 1) {
        l.heights.assign(t.heights, t.heights + size_t(t.size) * size_t(t.size));
        l.digest.assign(reinterpret_cast<const char*>(digest), sizeof digest);
    }
    terrain_free(&t);
    return l;
}

inline void put_files(const std::string& folder, const std::map<std::string, std::string>& files)
{
    std::filesystem::remove_all(folder);
    bvtest::make_dirs(folder);
    for (const auto& [name, bytes] : files)
        bvtest::write_file(folder + "/" + name, bytes);
}


// Every file below folder, by its name there.
inline std::map<std::string, std::string> files_below(const std::string& folder)
{
    std::map<std::string, std::string> files;
    if (std::filesystem::is_directory(folder))
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            if (e.is_regular_file())
                files[std::filesystem::relative(e.path(), folder).generic_string()] = bvtest::read_file(e.path());
    return files;
}

inline std::string read_name(const char* name)
{
    at_name found;
    vfs_file* f = vfs_open_read(name, &found);
    std::string bytes;
    for (char block[256]; f;) {
        const int n = vfs_read(f, block, sizeof block);
        if (n <= 0)
            break;
        bytes.append(block, size_t(n));
    }
    if (f)
        vfs_close(f);
    return f ? bytes : "(none)";
}

// How many names the listing reads below folder: every file and folder in it.
inline size_t names_below(const std::string& folder)
{
    size_t names = 0;
    if (std::filesystem::is_directory(folder))
        for ([[maybe_unused]] const auto& e : std::filesystem::recursive_directory_iterator(folder))
            ++names;
    return names;
}

// The names bearing the game's mark below folder, files and folders: what a save left.
inline std::vector<std::string> marked_below(const std::string& folder)
{
    const std::regex mark(".*\\.tmp-[0-9a-f]{12}");
    std::vector<std::string> found;
    if (std::filesystem::is_directory(folder))
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            if (std::regex_match(e.path().filename().string(), mark))
                found.push_back(std::filesystem::relative(e.path(), folder).generic_string());
    return found;
}

// A download's track in the user folder's "tracks/pack.saf" over the editor's "tracks/t",
// and what the editor's save meets there: the player's files, or no folder at all.
struct first_save {
    key_fixture& f;
    std::string user, folder, archive;
    std::vector<std::pair<std::string, std::string>> pack;
    std::map<std::string, std::string> players;   // the player's folder, when there is one
    bool folder_first = true;

    first_save(key_fixture& fixture, const bvtest::TempDir& root)
        : f(fixture), user(root / "user/Brovanta"), folder(user + "/tracks/t"), archive(user + "/tracks/pack.saf")
    {
    }
    // The pack: the ground and objects of a save of the editor's track, and more files.
    void make_pack(const std::map<std::string, std::string>& more)
    {
        create_statue(10, 1, 10, 0.5f, nullptr, "a.png", nullptr);
        key_fixture::press('s');
        pack.clear();
        for (const auto& [name, bytes] : files_below(folder))
            pack.emplace_back("tracks/t/" + name, bytes);
        for (const auto& [name, bytes] : more)
            pack.emplace_back("tracks/t/" + name, bytes);
        write_pack();
    }
    void write_pack() const { bvtest::write_file(archive, bvtest::saf_bytes(pack)); }
    // The next start: a fresh index, whose listing sweeps and settles.
    static void start_again()
    {
        vfs_shutdown();
        file_index_build(kListingBounds, true);
    }
    // The user folder as the save finds it.
    void before()
    {
        std::filesystem::remove_all(folder);
        if (folder_first)
            for (const auto& [name, bytes] : players)
                bvtest::write_file(folder + "/" + name, bytes);
        start_again();
    }
    std::map<std::string, std::string> as_before() const
    {
        return folder_first ? players : std::map<std::string, std::string>{};
    }
    std::string save(const file_set_faults& faults = {})
    {
        file_set_test_faults(faults);
        f.terrain.change_flags = 7;
        key_fixture::press('s');
        file_set_test_faults({});
        return status();
    }
    // The save left nothing but what was there: the player's files, or no folder.
    bool left_as_before() const
    {
        return files_below(folder) == as_before() && std::filesystem::exists(folder) == folder_first &&
               marked_below(user + "/tracks").empty();
    }
};

// A scenario over the editor's track with its first-save fixture, in a process of its own.
inline void in_first_save(const std::function<void(bvtest::Problems&, first_save&, bvtest::TempDir&)>& scenario)
{
    in_track_folder([&](bvtest::TempDir& root) {
        bvtest::Problems p;
        key_fixture f;
        first_save s(f, root);
        scenario(p, s, root);
        return p.text;
    });
}

}  // namespace edtest
