// What a pack is made of: everything that lies in the folder given, and nothing else.
// The walk goes one name at a time from open folders and never through a link, at any
// depth, the folder given included: a link anywhere refuses the whole pack, as does a
// pipe, a device or a socket, or a file with other names on the disk (a hard link may
// be a player's own secret file, from anywhere on that disk), so that no byte from
// outside the folder can reach an archive the player sends. Each entry name is the path
// of names read from folders below the one given, joined by "/", and must be a name a
// friend's game lists (door/data_name.h): never one bearing the game's mark of a
// temporary, a control character or "\\". A friend's game lists at most one download's
// names from one archive (index/index_entry.h), and reads no archive past 2 GiB; each
// is looked at by the files' sizes before a byte of them is read. The walk only looks:
// the files are read as the archive is written (pack_archive.h).
#pragma once
#include <string>
#include <vector>

#include <sys/types.h>

struct packed_file {
    std::string name;
    long long size = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

struct pack_contents {
    std::vector<packed_file> files;
    std::vector<std::string> folders;   // every folder below the one given, by entry name
    dev_t device = 0;                   // the folder given, as the walk found it
    ino_t inode = 0;
    long long archive_bytes = 0;        // the archive's size, header and data
};

// The name the archive is written under (pack_output.h), which no walk packs, though it
// lie in the folder given: its folder and its name there. Nothing is passed by when
// that folder is not there yet.
struct pack_output_name {
    bool found = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string leaf;
};

// The largest archive the game reads: its header and its data within 2 GiB.
inline constexpr long long kPackArchiveMax = 2147483647;

// Looks at folder whole, into out. Empty on success; else one line naming the first
// thing refused (in the walk's order: each folder's names in byte order), and out is to
// be dropped.
std::string pack_walk(const std::string& folder, const pack_output_name& output, pack_contents& out);
