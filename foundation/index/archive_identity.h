// Whether an archive still holds the bytes the index listed in it, answered here
// alone. The index keeps each archive entry as a path, an offset and a size, read once
// from the archive's header at the start; an archive updated while the game runs
// (moved over by another file, written over in place, cut short, removed) would give
// other bytes at those offsets. So the listing keeps what the archive was when it read
// the header (device, inode, size and change time, taken from the very file it read,
// and the header's length and digest), and every open of one of its entries, the
// program's own archives' too, checks the file it opened against that. A change of its
// times, mode, links or name alone changes no byte: where only the change time moved,
// the header is read again, and the same header means the listed offsets still hold.
// An archive changed otherwise is unreadable by its listed offsets for the rest of the
// run, for every reader alike, with one line naming it the first time; the next start
// lists it again, and the editor's save reads it anew as it stands
// (index/archive_now.h). Loose files are opened by their names each time and need no
// such check.
#pragma once
#include <cstdio>

struct archive_header;

// Keeps what file is: the archive whose header the listing is about to read, for the
// entries that will share container_path (the pointer, as the index holds it). False
// when the file could not be looked at: nothing of it may then be listed.
bool archive_identity_keep(const char* container_path, FILE* file);
// Its header, once the listing read it whole.
void archive_identity_header(const char* container_path, const archive_header& header);

enum class archive_seen {
    as_listed,   // the archive the listing read, its header and offsets as they were
    changed,     // another file, or another header, or nothing stands there
};
// What file, opened for an entry of the archive at container_path (null when nothing
// stands at its path any more), is against what the listing read. Says nothing.
archive_seen archive_identity_check(const char* container_path, FILE* file);

// Whether the listed offsets of the archive hold in file: as archive_identity_check,
// with the line the first time for that archive when they do not.
bool archive_identity_holds(const char* container_path, FILE* file);

// Forgets every archive, as the index is freed.
void archive_identity_forget();
