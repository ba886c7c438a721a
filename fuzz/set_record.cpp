// The record a save cut short leaves in a track's folder (door/set_record.h), as the
// game wrote it, whatever its bytes: the sweep of the folder reads it and takes back
// what it names, and never leaves the folder. (A record without the game's stamp is
// never read at all: the stamp is given here so that every input is.)
#include "support/fuzz_support.h"

#include "foundation/door/game_stamp.h"
#include "foundation/door/set_record.h"
#include "foundation/index/leftover_sweep.h"

#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start();
    std::filesystem::remove_all(fuzz::plain_path("tracks/t"));
    fuzz::put("tracks/t/desc", "TITLE");
    fuzz::put("tracks/t/sub/x", "X");
    fuzz::put("tracks/t/desc.tmp-0123456789aa", "OLD TITLE");
    fuzz::put(std::string("tracks/t/") + kSetRecordLeaf, data, size);
    const int folder = open(fuzz::plain_path("tracks/t").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    game_stamp_put(folder, kSetRecordLeaf);
    close(folder);
    leftover_sweep_folder("@tracks/t");
    return 0;
}
