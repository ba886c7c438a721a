// What stands at a name, one answer at every floor: the door's read step (its look and
// its open, with the reason its line gave), the opening by name over the search
// folders and the index (which tells a reader only file, nothing or unreadable), a
// reader's bound on the bytes it takes, and the load's record of the files it read,
// which every writer of them asks (door/read_record.h). Only nothing lets a reader go on
// as if no file were there (take its defaults, read another copy of the name); what
// stands there and is not read whole is what the name holds, and no writer replaces it.
#pragma once

enum class at_name {
    file,         // a regular file: looked at, opened, or read whole
    nothing,      // nothing stands there: the name, or a folder on its way, is missing
    link_out,     // a link that leads out of its download, past 40 links, or to no file
    not_a_file,   // a pipe, a device, a socket: never opened
    folder,
    unreadable,   // the look or the read failed for any other cause (a folder that may
                  // not be read, a disk error, no descriptors left, a ".gz" file that
                  // does not inflate), or the file changed while it was opened
    too_long,     // longer than its reader takes
};
