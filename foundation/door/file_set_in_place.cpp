// A set's landing over a track the user folder holds, and for files outside any track
// (file_set.h): each old file is kept aside (in the staging folder, or beside a file
// outside the track), each new file renamed over its target, and the barrier puts the
// renames on the disk. Whenever the game stops each name holds its old file or its new
// one; the staging folder, kept files and all, goes at the next start.
#include "foundation/door/file_set_commit.h"

int land_in_place(commit& c)
{
    file_set* set = c.set;
    const int aside_in = set->stage;
    std::vector<std::string> folders;
    if (aside_in >= 0 && (!c.open_root() || !c.folders_to_make(folders)))
        return c.end(false);
    if (!c.keep_old_files(aside_in, false) || !c.make_folders(folders) || !c.place_all() || !c.barrier())
        return c.failed(aside_in);
    return c.end(true);
}
