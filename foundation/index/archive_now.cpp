#include "foundation/index/archive_now.h"

#include "foundation/door/data_read.h"
#include "foundation/door/search_folders.h"
#include "foundation/growable_array.h"
#include "foundation/index/archive_identity.h"
#include "foundation/index/index_entry.h"
#include "foundation/index/saf_archive.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// The entries the archive open in file holds now, read from its header.
bool read_anew(archive_now& now, const char* container)
{
    const int fd = fcntl(fileno(now.file), F_DUPFD_CLOEXEC, 0);
    FILE* header = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!header) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    growable_array entries{};
    array_init(&entries, sizeof(file_index_entry));
    std::string shown = container;
    archive_header whole;
    read_archive_into(&entries, header, shown.data(), 0, kListingBounds.archive_entries, &whole);
    const auto* all = static_cast<const file_index_entry*>(entries.items);
    for (int k = 0; whole.length > 0 && k < entries.count; ++k)
        now.entries.push_back({all[k].relative_name, all[k].offset, all[k].size});
    index_entries_drop(&entries, 0);
    array_free(&entries);
    now.read_anew = true;
    return whole.length > 0;
}

}  // namespace

at_name archive_now_open(const file_index_entry* entry, archive_now& now)
{
    now = archive_now{};
    at_name found = at_name::nothing;
    if (const char* relative = data_user_relative(entry->container_path))
        now.file = data_read_open(relative, 0, "rb", &found);
    else
        now.file = data_read_open_own(entry->container_path, "rb", &found);
    if (!now.file)
        return found == at_name::nothing ? found : at_name::unreadable;
    if (fstat(fileno(now.file), &now.looked) != 0 ||
        (archive_identity_check(entry->container_path, now.file) == archive_seen::changed &&
         !read_anew(now, entry->container_path))) {
        archive_now_close(now);
        return at_name::unreadable;
    }
    return at_name::file;
}

bool archive_now_unchanged(const archive_now& now)
{
    struct stat st;
    return now.file && fstat(fileno(now.file), &st) == 0 && st.st_dev == now.looked.st_dev &&
           st.st_ino == now.looked.st_ino && st.st_size == now.looked.st_size &&
           st.st_ctim.tv_sec == now.looked.st_ctim.tv_sec && st.st_ctim.tv_nsec == now.looked.st_ctim.tv_nsec;
}

void archive_now_close(archive_now& now)
{
    if (now.file)
        fclose(now.file);
    now.file = nullptr;
}
