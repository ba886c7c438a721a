/*
 * Bounds the bytes a named file may deliver: vfs_open_bounded refuses a handle whose known
 * remaining length already passes the bound and otherwise caps reading at bound + 1, and
 * vfs_bound_passed checks after reading whether that extra byte came. Both tell a refusal through
 * say_refused.
 */
#include "foundation/vfs/file_bound.h"

#include "foundation/front_door.h"
#include "foundation/handle/vfs_file.h"
#include "foundation/text/text_util.h"
#include "foundation/vfs/capped_read.h"
#include "foundation/vfs/vfs.h"

namespace {

void say_refused(const char* name, uint32_t bound, const char* reader)
{
    if (!reader)
        return;
    // The name shown is cut at 900 characters and loses a leading "@".
    char line[1100];
    format_string(line, sizeof line, "%s: %.900s refused: longer than %lu bytes", reader, name[0] == '@' ? name + 1 : name,
                  static_cast<unsigned long>(bound));
    console_print(line);
}

}  // namespace

at_name vfs_open_bounded(vfs_file** out, const char* name, uint32_t bound, const char* reader)
{
    *out = nullptr;
    at_name found = at_name::nothing;
    vfs_file* f = vfs_open_read(name, &found);
    if (!f)
        return found == at_name::nothing ? at_name::nothing : at_name::unreadable;
    if (vfs_known_left(f) > int64_t(bound)) {
        vfs_close(f);
        say_refused(name, bound, reader);
        return at_name::too_long;
    }
    // One byte past the bound tells a file at it from a longer one.
    vfs_cap_rest(f, bound + 1);
    *out = f;
    return at_name::file;
}

int vfs_bound_passed(const vfs_file* f, const char* name, uint32_t bound, const char* reader)
{
    // With bound 100 the cap lets position reach 101: 100 passes, 101 means the file was longer.
    if (f->position <= bound)
        return 0;
    say_refused(name, bound, reader);
    return 1;
}
