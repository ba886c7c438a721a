// Packs a folder into a ".saf" archive and, for the base archive, writes a C++ header
// with the RIPEMD-160 digest of the archive's first 1 MiB, which the program checks at
// start-up. A player packs a track to share with the first two arguments alone: the
// folder holds "tracks/<name>/" and its files. The archive holds only what lies in
// the folder given and what a friend's game lists whole (pack/pack_walk.h), its tracks
// whole and none of the game's own (pack/pack_tracks.h); else nothing is written, and
// one line says why. The files are read as the archive is written (pack/pack_archive.h),
// which is written whole or not at all (pack/pack_output.h). One line says what it packed.
//
//   saf_pack <folder> <archive.saf> [<digest-header.h>]
#include "pack/pack_main.h"

int main(int argc, char** argv)
{
    return saf_pack_main(argc, argv);
}
