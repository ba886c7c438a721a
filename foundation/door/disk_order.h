// How a file system keeps a save's renames behind the bytes they name, which decides
// how a file set (file_set.h) puts its files on the disk before "Saved!".
#pragma once

enum class disk_order {
    // A journal that writes a file's bytes out before it commits what names them (ext4
    // with its default ordered data), or no disk at all (tmpfs): each file's writing out
    // is begun, and the one barrier after the last rename puts every byte and name on
    // the disk.
    journal,
    // Other local file systems (xfs, btrfs, ext4 with data=writeback): each file's
    // writing out is begun, then waited for before the first rename, and the barrier
    // after the last rename puts the names on the disk.
    wait,
    // Where nothing orders a rename after the bytes (vfat, exfat, fuse, nfs, cifs): each
    // file is flushed whole, its size with it, before its rename, and each folder a
    // rename changed is flushed after.
    none,
};

// The order of the file system the open file or folder fd lies on; asked once per
// file system and run.
disk_order disk_order_of(int fd);
