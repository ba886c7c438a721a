// Packs a folder into a ".saf" archive and, for the base archive, writes a C++ header
// with the RIPEMD-160 digest of the archive's first 1 MiB, which the program checks at
// start-up. A player packs a track to share with the first two arguments alone: the
// folder holds "tracks/<name>/" and its files. Every track folder in it must hold a
// whole track, its heights ("terrain.hf") and its tile list ("tileinfo" or the older
// "texturelist"), each also packed (".gz") and in any letter case, as the game reads
// them; a player's pack must hold one. Else nothing is written, and one line says
// what is missing: a folder a save left only the edited files in would not load.
//
// Archive layout: header lines "<decimal size> <relative name>\n", one per file in
// byte order of the names, then a line "-\n", then the files' bytes back to back.
//
//   saf_pack <folder> <archive.saf> [<digest-header.h>]
#include "foundation/numbers/ripemd160.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct packed_file {
    std::string name;
    std::string bytes;
};

bool read_whole(const fs::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes the file only when its bytes change, so dependants are not rebuilt needlessly.
bool write_if_changed(const fs::path& path, const std::string& bytes)
{
    std::string old;
    if (read_whole(path, old) && old == bytes)
        return true;
    if (!path.parent_path().empty())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// One line naming what is missing, for the first track folder that is no whole track;
// empty when each is whole, and (with need_one) there is one.
std::string missing_track_files(const fs::path& folder, bool need_one)
{
    const auto named = [](const std::string& name, std::initializer_list<const char*> wanted) {
        return std::any_of(wanted.begin(), wanted.end(), [&](const char* w) {
            return strcasecmp(name.c_str(), w) == 0 || strcasecmp(name.c_str(), (std::string(w) + ".gz").c_str()) == 0;
        });
    };
    int tracks = 0;
    std::error_code error;
    for (const auto& top : fs::directory_iterator(folder, error)) {
        if (!top.is_directory() || strcasecmp(top.path().filename().c_str(), "tracks") != 0)
            continue;
        for (const auto& track : fs::directory_iterator(top.path(), error)) {
            if (!track.is_directory())
                continue;
            ++tracks;
            bool heights = false, tiles = false;
            for (const auto& file : fs::directory_iterator(track.path(), error)) {
                const std::string name = file.path().filename().string();
                heights = heights || named(name, {"terrain.hf"});
                tiles = tiles || named(name, {"tileinfo", "texturelist"});
            }
            const std::string shown = fs::relative(track.path(), folder).generic_string();
            if (!heights || !tiles)
                return "saf_pack: " + shown + " is no whole track: it has no " +
                       (heights ? "tile list (tileinfo or texturelist)" : "heights (terrain.hf)") + "; nothing written";
        }
    }
    if (need_one && tracks == 0)
        return "saf_pack: " + folder.string() + " holds no track: pack a folder that holds tracks/<name>/; nothing written";
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: saf_pack <folder> <archive.saf> [<digest-header.h>]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    if (const std::string missing = missing_track_files(folder, argc == 3); !missing.empty()) {
        fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }

    std::vector<packed_file> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        packed_file f;
        f.name = fs::relative(entry.path(), folder).generic_string();
        if (f.name.find('\n') != std::string::npos || f.name.size() > 1000) {
            fprintf(stderr, "saf_pack: unusable file name %s\n", f.name.c_str());
            return 1;
        }
        if (!read_whole(entry.path(), f.bytes)) {
            fprintf(stderr, "saf_pack: cannot read %s\n", entry.path().c_str());
            return 1;
        }
        files.push_back(std::move(f));
    }
    std::sort(files.begin(), files.end(),
              [](const packed_file& a, const packed_file& b) { return a.name < b.name; });

    std::string archive;
    for (const packed_file& f : files)
        archive += std::to_string(f.bytes.size()) + " " + f.name + "\n";
    archive += "-\n";
    for (const packed_file& f : files)
        archive += f.bytes;

    ripemd160_ctx ctx;
    ripemd160_init(&ctx);
    ripemd160_update(&ctx, archive.data(), std::min<size_t>(archive.size(), 1048576));
    ripemd160_final(&ctx);
    char hex[41];
    ripemd160_to_hex(ctx.digest, hex);

    std::string header =
        "// Made by saf_pack from the bundled base data: the digest of zzzz.saf's first 1 MiB.\n"
        "#pragma once\n"
        "inline constexpr char base_archive_digest[] = \"" + std::string(hex) + "\";\n";

    if (!write_if_changed(argv[2], archive) || (argc == 4 && !write_if_changed(argv[3], header))) {
        fprintf(stderr, "saf_pack: cannot write the outputs\n");
        return 1;
    }
    return 0;
}
