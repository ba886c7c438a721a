// The record a save cut short leaves in a track's folder (door/set_record.h), as a
// stranger's archive unpacked into the user folder may plant it: the sweep of the
// folder reads it and takes back what it names, and never leaves the folder.
#include "support/fuzz_support.h"

#include "foundation/index/leftover_sweep.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start();
    std::filesystem::remove_all(fuzz::plain_path("tracks/t"));
    fuzz::put("tracks/t/desc", "TITLE");
    fuzz::put("tracks/t/sub/x", "X");
    fuzz::put("tracks/t/desc.tmp-0123456789aa", "OLD TITLE");
    fuzz::put("tracks/t/set-record.tmp-000000000000.tmp-0123456789ab", data, size);
    leftover_sweep_folder("@tracks/t");
    return 0;
}
