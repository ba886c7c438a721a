#include "foundation/vfs/vfs.h"

#include "foundation/door/backups.h"
#include "foundation/door/data_name.h"
#include "foundation/door/data_place.h"
#include "foundation/door/data_read.h"
#include "foundation/door/data_write.h"
#include "foundation/door/search_folders.h"
#include "foundation/handle/gzip_stream.h"
#include "foundation/index/archive_identity.h"
#include "foundation/index/file_index.h"
#include "foundation/index/index_downloads.h"
#include "foundation/memory.h"
#include "foundation/os_paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>


namespace {

constexpr size_t kVariantPathMax = 1023;

bool is_write_mode(const char* mode)
{
    return !strchr(mode, 'r') || strchr(mode, '+');
}

// The container is open and positioned at the data; makes it a gzip handle.
bool begin_gzip(vfs_file* f)
{
    if (vfs_gzip_begin(f))
        return true;
    fclose(f->file);
    f->file = nullptr;
    return false;
}

// A data name is written to a fresh file of ours that at once takes the name's place,
// so the handle writes nothing that stood there before. A path the player named
// outside the user folder stands as it is.
bool open_plain_write(vfs_file* f, const char* name, const char* mode)
{
    if (name[0] == '/' && !data_in_user_folder(name)) {
        if (strlen(name) <= kMakeFoldersPathMax)
            os_make_parent_folders(name);
        f->file = open_with_backup(name, mode);
        return f->file != nullptr;
    }
    // A "~" mode keeps the old file first, in the folder walked to: when that fails
    // nothing is opened and the file stays as it was.
    data_place place;
    std::string temp;
    if (data_place_open(name, place) && (f->file = data_place_temp(place, temp)) &&
        ((mode[0] == '~' && !backup_in_folder(place.folder, place.leaf)) || !data_place_rename(place, temp))) {
        fclose(f->file);
        f->file = nullptr;
        data_place_unlink(place, temp);
    }
    data_place_close(place);
    return f->file != nullptr;
}

// What the read step found, as a reader above the door hears it.
at_name heard(at_name found)
{
    return found == at_name::file || found == at_name::nothing ? found : at_name::unreadable;
}

// The file, else "<file>.gz": in a search folder (folder >= 0) through the read step,
// the ".gz" spelling with the same checks; else a path of the program's own. Only
// nothing there lets a search go on to another copy; a ".gz" file whose header is
// bad stands there all the same, unread.
at_name open_plain_read(vfs_file* f, const std::string& name, const char* mode, int folder)
{
    if (name.size() + 3 > kVariantPathMax)
        return at_name::nothing;
    at_name found = at_name::nothing;
    auto open = [&](const std::string& n) {
        return folder >= 0 ? data_read_open(n, folder, mode, &found) : data_read_open_own(n.c_str(), mode, &found);
    };
    if ((f->file = open(name)))
        return at_name::file;
    if (found != at_name::nothing || !(f->file = open(name + ".gz")))
        return heard(found);
    return begin_gzip(f) ? at_name::file : at_name::unreadable;
}

// Every index entry of this name, best first: lower priority number first, and on equal
// numbers the plain entry before the ".gz" one.
std::vector<std::pair<int, bool>> index_candidates(const char* name)
{
    std::vector<std::pair<int, bool>> found;
    auto add_group = [&](const char* key, bool packed) {
        for (int i = file_index_find(key); i >= 0; ++i) {
            const file_index_entry* e = file_index_get(i);
            if (!e || file_index_compare_names(e->relative_name, key) != 0)
                break;
            found.emplace_back(i, packed);
        }
    };
    add_group(name, false);
    add_group((std::string(name) + ".gz").c_str(), true);
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return file_index_get(a.first)->priority < file_index_get(b.first)->priority;
    });
    return found;
}

at_name open_index_entry(vfs_file* f, const file_index_entry* entry, bool packed)
{
    // A loose file (its priority is its search folder's index) goes through the read
    // step as a name looked up there would, and so does an archive in the user folder,
    // as the name it has there.
    const bool loose = entry->priority < search_folder_count();
    at_name found = at_name::nothing;
    FILE* file = nullptr;
    if (loose)
        file = data_read_open(entry->relative_name, entry->priority, "rb", &found);
    else if (const char* relative = data_user_relative(entry->container_path))
        file = data_read_open(relative, 0, "rb", &found);
    else
        file = data_read_open_own(entry->container_path, "rb", &found);
    // An archive's offsets hold only in the archive as listed: one gone from its path
    // changed too.
    if (!loose && (file || found == at_name::nothing) && !archive_identity_holds(entry->container_path, file)) {
        if (file)
            fclose(file);
        return at_name::unreadable;
    }
    if (!file)
        return heard(found);
    if (fseek(file, entry->offset, SEEK_SET) != 0) {
        fclose(file);
        return at_name::unreadable;
    }
    f->file = file;
    f->base_offset = static_cast<uint32_t>(entry->offset);
    f->size_limit = static_cast<uint32_t>(entry->size);
    return !packed || begin_gzip(f) ? at_name::file : at_name::unreadable;
}

// The index fallback. A loose file removed since the index was built no longer hides
// the entries behind it; one that stands there but is not read hides them still.
// program_only passes over every entry but those the program brought.
at_name open_from_index(vfs_file* f, const char* name, bool program_only = false)
{
    for (const auto& [index, packed] : index_candidates(name)) {
        if (program_only && !file_index_program_own(index))
            continue;
        const at_name found = open_index_entry(f, file_index_get(index), packed);
        if (found != at_name::file)
            vfs_reset(f);
        if (found != at_name::nothing)
            return found;
    }
    return at_name::nothing;
}

// A read by name: a plain path of the program's own (or one the player named) stands
// as it is; a data name (with "@" or without), or a path in the user folder read as
// the name it spells there, only leads down from the search folders, each through the
// read step, then the index. Its callers tell where a refused name came from.
at_name read_into(vfs_file* f, const char* name, const char* mode)
{
    const char* in_user = name[0] == '/' ? data_user_relative(name) : nullptr;
    if (name[0] == '/' && !in_user)
        return open_plain_read(f, name, mode, -1);
    std::string relative;
    if (in_user ? data_name_check(in_user, &relative) : data_name_relative(name, &relative))
        return at_name::unreadable;
    for (int i = 0; data_search_dir(i); ++i) {
        // What stands at the name and is not read is what the name holds: no other
        // copy is read in its place. A path in the user folder has no other copy.
        const at_name found = open_plain_read(f, relative, mode, i);
        if (found != at_name::file)
            vfs_reset(f);
        if (found != at_name::nothing || in_user)
            return found;
    }
    return open_from_index(f, relative.c_str());
}

}  // namespace

vfs_file* vfs_open(const char* name, const char* mode)
{
    auto* f = static_cast<vfs_file*>(mem_alloc(sizeof(vfs_file)));
    if (!f)
        return nullptr;
    if (!vfs_open_into(f, name, mode)) {
        mem_free(f);
        return nullptr;
    }
    return f;
}

vfs_file* vfs_open_read(const char* name, at_name* found, const char* mode)
{
    *found = at_name::unreadable;
    auto* f = static_cast<vfs_file*>(mem_alloc(sizeof(vfs_file)));
    if (!f)
        return nullptr;
    vfs_reset(f);
    if ((*found = read_into(f, name, mode)) != at_name::file) {
        mem_free(f);
        return nullptr;
    }
    return f;
}

vfs_file* vfs_open_entry(int i)
{
    auto* f = static_cast<vfs_file*>(mem_alloc(sizeof(vfs_file)));
    if (!f)
        return nullptr;
    if (!vfs_open_entry_into(f, i)) {
        mem_free(f);
        return nullptr;
    }
    return f;
}

vfs_file* vfs_open_in_folder(const char* folder, const char* name, const char* mode)
{
    if (!folder || !name || !mode)
        return nullptr;
    const std::string path = std::string(folder) + "/" + name;
    return vfs_open(path.c_str(), mode);
}

int vfs_open_into(vfs_file* f, const char* name, const char* mode)
{
    vfs_reset(f);
    if (is_write_mode(mode))
        return open_plain_write(f, name, mode) ? 1 : 0;
    return read_into(f, name, mode) == at_name::file ? 1 : 0;
}

int vfs_open_entry_into(vfs_file* f, int i)
{
    vfs_reset(f);
    const file_index_entry* entry = file_index_get(i);
    if (entry && open_index_entry(f, entry, false) == at_name::file)
        return 1;
    vfs_reset(f);
    return 0;
}

at_name vfs_open_own(vfs_file** out, const char* name)
{
    *out = nullptr;
    std::string relative;
    if (!user_data_folder() || data_name_relative(name, &relative))
        return at_name::nothing;
    at_name found;
    FILE* file = data_read_open(relative, 0, "rb", &found);
    if (file && !(*out = vfs_adopt(file)))
        fclose(file);
    if (*out)
        return at_name::file;
    // A link the step does not follow is for a write to replace; anything else that
    // stands there, or a look that failed, is the player's to mend.
    return found == at_name::nothing || found == at_name::link_out ? at_name::nothing
                                                                          : at_name::unreadable;
}

at_name vfs_open_program(vfs_file** out, const char* name)
{
    *out = nullptr;
    std::string relative;
    if (data_name_relative(name, &relative))
        return at_name::nothing;
    auto* f = static_cast<vfs_file*>(mem_alloc(sizeof(vfs_file)));
    if (!f)
        return at_name::unreadable;
    vfs_reset(f);
    at_name found = at_name::nothing;
    for (int i = 0; found == at_name::nothing && data_search_dir(i); ++i) {
        if (search_folder_trusted(i) && (found = open_plain_read(f, relative, "rb", i)) != at_name::file)
            vfs_reset(f);
    }
    if (found == at_name::nothing)
        found = open_from_index(f, relative.c_str(), true);
    if (found == at_name::file)
        *out = f;
    else
        mem_free(f);
    return found;
}

at_name vfs_open_players(vfs_file** out, const char* name)
{
    const at_name own = vfs_open_own(out, name);
    return own == at_name::nothing ? vfs_open_program(out, name) : own;
}

int vfs_replace(const char* source, const char* target)
{
    data_place from, to;
    bool ok = data_place_open(source, from) && data_place_open(target, to);
    // renameat replaces the target in one step: if anything fails, the old file stays.
    ok = ok && renameat(from.folder, from.leaf.c_str(), to.folder, to.leaf.c_str()) == 0;
    data_place_close(from);
    data_place_close(to);
    return ok ? 1 : 0;
}
