// The packing tool's run, from its command line to its exit status (saf_pack.cpp), kept
// apart from main so that a test can count what one run asks of the disk.
#pragma once

// Usage: saf_pack <folder> <archive.saf>. The build adds a third argument, the digest
// header it checks its base archive against, which a player never gives.
int saf_pack_main(int argc, char** argv);
