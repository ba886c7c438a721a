// What a pack is made of: everything that lies in the folder given, and nothing else.
// The walk goes one name at a time from open folders and never through a link, at any
// depth, the folder given included: a link anywhere refuses the whole pack, as does a
// pipe, a device or a socket, so that no byte from outside the folder (a player's own
// secret file, the tool's environment) can reach an archive the player sends. Each
// entry name is the path of names read from folders below the one given, joined by
// "/": it never begins with "/", never holds "..", and no part of it is empty.
#pragma once
#include <string>
#include <vector>

struct packed_file {
    std::string name;
    std::string bytes;
};

struct pack_contents {
    std::vector<packed_file> files;
    std::vector<std::string> folders;   // every folder below the one given, by entry name
};

// The largest archive the game reads: its header and its data within 2 GiB.
inline constexpr long long kPackArchiveMax = 2147483647;

// Reads folder whole into out. Empty on success; else one line naming the first thing
// refused (in byte order of names), and out is to be dropped.
std::string pack_walk(const std::string& folder, pack_contents& out);
