// An archive of the index opened as it stands now, for a reader that takes many of its
// entries at once and must never mix two versions of it (the editor's save, which
// takes a download's track along). It is opened once, through the door's read step as
// the index's own reads open it, and checked against what the listing read
// (archive_identity.h): as listed, its entries are the index's; replaced or written
// over since, its header is read again from the very file opened, and its entries are
// what it holds now. A copy of an entry is checked after its last byte as well: a
// change of the file while it was read (its size, its inode, its change time) means
// the bytes copied may be of neither version.
#pragma once
#include "foundation/door/at_name.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

struct file_index_entry;

struct archive_entry_now {
    std::string name;   // as the index names it ("tracks/x/desc")
    int64_t offset = 0;
    int64_t size = 0;
};

struct archive_now {
    FILE* file = nullptr;
    bool read_anew = false;                   // it changed since the start
    std::vector<archive_entry_now> entries;   // read anew: every entry it holds now
    struct stat looked {};                    // the file as it was checked
};

// The entries the archive open in file holds now, read from its header as the listing
// reads it (shown names it in lines), at most most of them: into entries when given and
// the header was read whole. How many were read, as read_archive_into counts them.
int archive_read_entries(FILE* file, const std::string& shown, int most, std::vector<archive_entry_now>* entries);

// Opens the archive that index entry lies in: file when it opened (and a header read
// anew, when it was, was read whole), nothing when nothing stands at its path, else
// unreadable (a line said why).
at_name archive_now_open(const file_index_entry* entry, archive_now& now);
// Whether the archive is still the file it was when opened and checked.
bool archive_now_unchanged(const archive_now& now);
void archive_now_close(archive_now& now);
