// A file set's old files, kept under a second name while their new ones land, so that
// a failure, or a start settling a save cut short, can put each back in one step.
#pragma once
#include <string>

// A second name, aside in to_folder, for the entry from of from_folder (both open
// folders of one file system): a hard link, which makes the new name for the entry
// itself (a link stays a link) and never replaces what stands there; a copy, written
// out, where the file system refuses hard links (said once in the log, naming shown).
// aside: the name to give it, or empty for a fresh one of the game's mark for leaf.
// False with errno set, and aside empty, when neither could be made.
bool keep_aside(int from_folder, const std::string& from, int to_folder, const std::string& leaf, std::string& aside,
                const std::string& shown);
