// The ".saf" archive header reader.
//
// Layout, from byte 0:
//   "<size> <name>\n"   one line per entry, at most 1022 characters before the "\n";
//                       size is a decimal integer (leading spaces and a sign as strtol
//                       reads them), 0 to 2147483647, then exactly one space; name is
//                       the rest of the line ("/" separated)
//   "-\n"               ends the header
//   entry data          back to back in header order, no padding
// Entry k starts at the header length (every line above with its "\n", the "-" line
// included) plus the sizes of entries 0..k-1, and every entry ends by byte 2147483647
// (the index keeps offsets and sizes in 32 signed bits). Anything else makes the
// archive malformed: it contributes no entries at all, with one line naming it and its
// first bad header line. An entry whose name the name check refuses (one that climbs
// out with "..", say) is left out on its own: its bytes still lie between the others,
// and the rest of the archive stands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct growable_array;

// Appends the entries of the ".saf" archive open in file (closed here), whose path
// container_path the entries then share; a malformed archive adds nothing (with its
// line), and neither does one naming more than max_entries (the caller's line). The entries read (max_entries + 1 when there
// were too many), counted also when they could not be kept.
// What a header read whole was: its bytes' count and a digest of them, so that a later
// read can tell the same header (and so the same offsets) from another.
struct archive_header {
    int64_t length = 0;   // 0 when the header was not read whole
    uint64_t digest = 0;
};
int read_archive_into(growable_array* entries, FILE* file, char* container_path, int priority, int max_entries,
                      archive_header* header = nullptr);
// The digest archive_header keeps, of n more bytes after what digest already covers
// (start with archive_header{}.digest's own start, kArchiveDigestStart).
inline constexpr uint64_t kArchiveDigestStart = 14695981039346656037ull;
uint64_t archive_header_digest(uint64_t digest, const char* bytes, size_t n);
