// Packs a folder into a ".saf" archive and, for the base archive, writes a C++ header
// with the RIPEMD-160 digest of the archive's first 1 MiB, which the program checks at
// start-up. A player packs a track to share with the first two arguments alone: the
// folder holds "tracks/<name>/" and its files. The archive holds only what lies in
// the folder given (pack/pack_walk.h), its tracks whole and none of the game's own
// (pack/pack_tracks.h); else nothing is written, and one line says why. Each output
// is written whole or not at all (pack/pack_output.h).
//
// Archive layout: header lines "<decimal size> <relative name>\n", one per file in
// byte order of the names, then a line "-\n", then the files' bytes back to back.
//
//   saf_pack <folder> <archive.saf> [<digest-header.h>]
#include "foundation/numbers/ripemd160.h"
#include "pack/pack_output.h"
#include "pack/pack_tracks.h"
#include "pack/pack_walk.h"

#include <algorithm>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: saf_pack <folder> <archive.saf> [<digest-header.h>]\n");
        return 2;
    }
    pack_contents pack;
    std::string refused = pack_walk(argv[1], pack);
    if (refused.empty())
        refused = pack_tracks_refusal(pack, argv[1], argc == 3);
    if (!refused.empty()) {
        fprintf(stderr, "%s\n", refused.c_str());
        return 1;
    }
    std::vector<packed_file>& files = pack.files;
    std::sort(files.begin(), files.end(),
              [](const packed_file& a, const packed_file& b) { return a.name < b.name; });

    std::string archive;
    for (const packed_file& f : files)
        archive += std::to_string(f.bytes.size()) + " " + f.name + "\n";
    archive += "-\n";
    for (packed_file& f : files) {
        archive += f.bytes;
        std::string().swap(f.bytes);
    }

    std::string written = pack_put(argv[2], archive);
    if (written.empty() && argc == 4) {
        ripemd160_ctx ctx;
        ripemd160_init(&ctx);
        ripemd160_update(&ctx, archive.data(), std::min<size_t>(archive.size(), 1048576));
        ripemd160_final(&ctx);
        char hex[41];
        ripemd160_to_hex(ctx.digest, hex);
        written = pack_put(argv[3],
                           "// Made by saf_pack from the bundled base data: the digest of zzzz.saf's first 1 MiB.\n"
                           "#pragma once\n"
                           "inline constexpr char base_archive_digest[] = \"" + std::string(hex) + "\";\n");
    }
    if (!written.empty()) {
        fprintf(stderr, "%s\n", written.c_str());
        return 1;
    }
    return 0;
}
