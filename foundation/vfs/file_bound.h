// A reader's bound on the bytes it takes of a file. A file the handle knows to be
// longer (a plain file, an archive entry) is refused before a byte of it is read; a
// gzip member, whose length is known only by inflating it, is refused once it has
// delivered one byte past the bound, and reading stops there. Either way the reader
// that named itself says so in one line:
//   "<reader>: <name> refused: longer than <bound> bytes"
#pragma once
#include "foundation/door/at_name.h"

#include <cstdint>

struct vfs_file;

// A bounded open answers file, nothing, unreadable (the door's line says why) or
// too_long (the reader's line): a file that stands there unread or past the bound is
// what the name holds, and no writer replaces it.
//
// file with *out open for reading, delivering at most bound + 1 bytes; too_long with
// the line, unless reader is null; *out null otherwise.
at_name vfs_open_bounded(vfs_file** out, const char* name, uint32_t bound, const char* reader);
// After reading f: 1, with the line unless reader is null, when f delivered more than
// bound bytes, so what it gave is to be refused too.
int vfs_bound_passed(const vfs_file* f, const char* name, uint32_t bound, const char* reader);
