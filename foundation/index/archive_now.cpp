/*
 * Opens an index entry's archive as it stands now through the door's read step, checks it against
 * what the listing read, and when it changed reads its header again from the very file opened. The
 * fstat taken at open is what archive_now_unchanged compares against later, so use runs open, copy
 * entries, check unchanged, then close.
 */
#include "foundation/index/archive_now.h"

#include "foundation/door/data_read.h"
#include "foundation/door/search_folders.h"
#include "foundation/growable_array.h"
#include "foundation/index/archive_identity.h"
#include "foundation/index/index_entry.h"
#include "foundation/index/saf_archive.h"

#include <fcntl.h>
#include <unistd.h>

int archive_read_entries(FILE* file, const std::string& shown, int most, std::vector<archive_entry_now>* entries)
{
    const int fd = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
    // The header is read through a FILE of its own over a duplicated descriptor, so the caller's
    // FILE is not the one handed to read_archive_into.
    FILE* header = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!header) {
        if (fd >= 0)
            close(fd);
        return 0;
    }
    growable_array read{};
    array_init(&read, sizeof(file_index_entry));
    // A mutable copy, since read_archive_into takes a char*.
    std::string container = shown;
    archive_header whole;
    const int count = read_archive_into(&read, header, container.data(), 0, most, &whole);
    const auto* all = static_cast<const file_index_entry*>(read.items);
    for (int k = 0; entries && whole.length > 0 && k < read.count; ++k)
        entries->push_back({all[k].relative_name, all[k].offset, all[k].size});
    index_entries_drop(&read, 0);
    array_free(&read);
    // -1 only when entries were asked for and the header was not read whole; without entries the
    // count stands either way.
    return whole.length > 0 || !entries ? count : -1;
}

at_name archive_now_open(const file_index_entry* entry, archive_now& now)
{
    // Reset first, so a failed open leaves no file or entries from an earlier archive.
    now = archive_now{};
    at_name found = at_name::nothing;
    if (const char* relative = data_user_relative(entry->container_path))
        now.file = data_read_open(relative, 0, "rb", &found);
    else
        now.file = data_read_open_own(entry->container_path, "rb", &found);
    if (!now.file)
        return found == at_name::nothing ? found : at_name::unreadable;
    // This snapshot in looked is what archive_now_unchanged compares against.
    bool read = fstat(fileno(now.file), &now.looked) == 0;
    if (read && archive_identity_check(entry->container_path, now.file) == archive_seen::changed) {
        now.read_anew = true;
        read = archive_read_entries(now.file, entry->container_path, kListingBounds.archive_entries, &now.entries) >= 0;
    }
    if (!read) {
        archive_now_close(now);
        return at_name::unreadable;
    }
    return at_name::file;
}

bool archive_now_unchanged(const archive_now& now)
{
    struct stat st;
    // A closed archive counts as changed; the change time is compared down to the nanosecond.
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
