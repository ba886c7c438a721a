// What tests make a file set (file_set.h) meet, all set in one call;
// file_set_test_faults({}) puts everything back. Nothing but a test sets them. A file
// system without hard links or without the no-replace rename is the door's own fault
// (door_faults.h).
#pragma once

struct file_set_faults {
    // The fail_file-th file (counting from 1) of every set fails at fail_stage: 0 its
    // open, 1 its writing, 2 its placing at the commit; 0 = none.
    int fail_file = 0;
    int fail_stage = 0;
    // Every commit stops after this many of its steps on the disk (keeping a file
    // aside, writing or removing the record, placing a file or the set's folder,
    // putting one back, removing a kept one), leaving everything as a killed game
    // would; -1 = never.
    int stop_after = -1;
    // Called as a commit begins, after every writer has walked to its folder.
    void (*at_commit)() = nullptr;
    // Called as a failed commit begins to put back what it placed.
    void (*at_put_back)() = nullptr;
    // The record of a recorded set is cut after this many of its bytes as it is written,
    // and the commit stops there, as a game killed while writing it; -1 = never.
    long record_cut = -1;
};
void file_set_test_faults(const file_set_faults& faults);
