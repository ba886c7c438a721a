/*
 * Runs one pack: the walk, the track rules (a player's pack when there are two arguments, the
 * build's when there are three), then the archive written to a temporary and put in place. While
 * the archive is written, its first 1 MiB is hashed with RIPEMD-160. When a third argument is
 * given, a header holding that digest is then written there. Each step runs only if the ones
 * before it succeeded. It exits 2 on a wrong argument count, 1 with the first failure's line, and
 * 0 after printing the counts.
 */
#include "pack_main.h"

#include "foundation/numbers/ripemd160.h"
#include "pack_archive.h"
#include "pack_output.h"
#include "pack_tracks.h"
#include "pack_walk.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The start-up check reads the base archive's first 1 MiB.
constexpr size_t kDigested = 1048576;

// counted(1, "track") gives "1 track"; counted(3, "file") gives "3 files".
std::string counted(long long n, const char* what)
{
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string digest_header(const ripemd160_ctx& digest)
{
    // Forty hex digits for the 20-byte digest, plus the terminating NUL.
    char hex[41];
    ripemd160_to_hex(digest.digest, hex);
    return "// Made by saf_pack from the bundled base data: the digest of zzzz.saf's first 1 MiB.\n"
           "#pragma once\n"
           "inline constexpr char base_archive_digest[] = \"" +
           std::string(hex) + "\";\n";
}

}  // namespace

int saf_pack_main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: saf_pack <folder> <archive.saf>\n");
        return 2;
    }
    const std::string folder = argv[1], archive = argv[2];
    pack_contents pack;
    // The output's folder and name let the walk skip the archive itself when it lies inside the
    // folder packed.
    std::string failed = pack_walk(folder, pack_output_name_of(archive), pack);
    if (failed.empty())
        failed = pack_tracks_refusal(pack, folder, argc == 3);
    if (failed.empty()) {
        // The archive's header and file order follow this byte order of names.
        std::sort(pack.files.begin(), pack.files.end(),
                  [](const packed_file& a, const packed_file& b) { return a.name < b.name; });
        ripemd160_ctx digest;
        ripemd160_init(&digest);
        size_t digested = 0;
        const auto seen = [&](const char* bytes, size_t n) {
            // The digest stops at 1 MiB: with 1048000 bytes digested, a 4096-byte run adds only
            // 576, and later runs add 0.
            const size_t taken = std::min(n, kDigested - digested);
            ripemd160_update(&digest, bytes, taken);
            digested += taken;
        };
        pack_output out(archive);
        failed = out.open();
        if (failed.empty())
            failed = pack_archive_write(folder, pack, out, seen);
        if (failed.empty())
            failed = out.place();
        // The digest is finished even after a failure; the header is written only on success.
        ripemd160_final(&digest);
        if (failed.empty() && argc == 4)
            failed = pack_put(argv[3], digest_header(digest));
    }
    if (!failed.empty()) {
        fprintf(stderr, "%s\n", failed.c_str());
        return 1;
    }
    printf("saf_pack: packed %s, %s, %s into %s\n", counted(long(pack_tracks_of(pack).size()), "track").c_str(),
           counted(long(pack.files.size()), "file").c_str(), counted(pack.archive_bytes, "byte").c_str(),
           archive.c_str());
    return 0;
}
