// Whether an archive still holds the bytes the index listed in it, answered here
// alone. The index keeps each archive entry as a path, an offset and a size, read once
// from the archive's header at the start; an archive updated while the game runs
// (moved over by another file, written over in place, cut short, removed) would give
// other bytes at those offsets. So the listing keeps what the archive was when it read
// the header (device, inode, size, change time, taken from the very file it read), and
// every open of one of its entries, the program's own archives' too, checks the file it
// opened against that. A changed archive is unreadable for the rest of the run, for
// every reader alike, with one line naming it the first time; the next start lists it
// again. Loose files are opened by their names each time and need no such check.
#pragma once
#include <cstdio>

// Keeps what file is: the archive whose header the listing is about to read, for the
// entries that will share container_path (the pointer, as the index holds it). False
// when the file could not be looked at: nothing of it may then be listed.
bool archive_identity_keep(const char* container_path, FILE* file);

// Whether file, opened for an entry of the archive at container_path, is that archive
// as it was listed; null when nothing stands at its path any more. False, with the
// line the first time for that archive, when it changed or was never listed.
bool archive_identity_holds(const char* container_path, FILE* file);

// Forgets every archive, as the index is freed.
void archive_identity_forget();
