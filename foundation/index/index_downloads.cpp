/*
 * Answers questions about single file index entries, each looked up by number through
 * file_index_get, and about the entries a track brings. The questions are which download an entry
 * came in, whether it came with the program, and whether it is the player's own loose file. A
 * missing entry gives 0, false or an empty string. An entry whose owned text begins at its
 * container path is a loose file; any other is an archive's entry.
 */
#include "foundation/index/index_downloads.h"

#include "foundation/door/download.h"
#include "foundation/door/search_folders.h"
#include "foundation/index/file_index.h"

#include <cstring>

std::string file_index_download(int i)
{
    const file_index_entry* e = file_index_get(i);
    return e ? std::string(e->container_path, file_index_download_length(i)) : std::string();
}

size_t file_index_download_length(int i)
{
    const file_index_entry* e = file_index_get(i);
    if (!e)
        return 0;
    const char* path = e->container_path;
    if (e->owned_text == e->container_path) {
        // A loose file's container path ends with its relative name, so the difference is the
        // search folder's part. For example, "/u/tracks/t/a.x" (15) less "tracks/t/a.x" (12) is 3,
        // plus the key 8 of "tracks/t", gives 11: "/u/tracks/t".
        const size_t folder = strlen(path) - strlen(e->relative_name);
        return folder + download_of(e->relative_name).key;
    }
    // An archive's entries come in the download its entries are charged to: the track
    // folder it lies in, else the archive.
    const size_t folder = data_search_folder_length(path);
    return folder + download_of_entries(path + folder).size();
}

bool file_index_program_own(int i)
{
    const file_index_entry* e = file_index_get(i);
    if (!e)
        return false;
    // Priorities below the folder count are loose files' search folder indices; higher ones are
    // archives, judged by where the archive lies.
    if (e->priority < search_folder_count())
        return search_folder_trusted(e->priority);
    return !data_in_user_folder(e->container_path);
}

bool file_index_players_own(int i)
{
    const file_index_entry* e = file_index_get(i);
    // Only a loose file in an untrusted search folder can be the player's own.
    if (!e || e->owned_text != e->container_path || e->priority >= search_folder_count() ||
        search_folder_trusted(e->priority))
        return false;
    const download_name d = download_of(e->relative_name);
    return d.kind == download_kind::top_folder && download_is_game_folder(std::string(e->relative_name, d.key));
}

std::vector<int> file_index_track_files(const std::string& track)
{
    std::vector<int> entries;
    // The track's names stand together in the index's order, from its folder's own;
    // each name's entries best first.
    for (int i = file_index_first_in(track.c_str()); const file_index_entry* e = file_index_get(i); ++i) {
        if (download_of(e->relative_name).track() != track)
            break;
        // Loose files of an untrusted search folder 0 are passed by. An entry whose name equals
        // the last one kept is passed by too, so only the first entry of each name is returned.
        const bool players = e->priority == 0 && !search_folder_trusted(0);
        const bool named = !entries.empty() &&
                           file_index_compare_names(file_index_get(entries.back())->relative_name, e->relative_name) == 0;
        if (!players && !named)
            entries.push_back(i);
    }
    return entries;
}
