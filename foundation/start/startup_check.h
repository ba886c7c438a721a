// The start-up data check, the first step of the start: ask for the running lock, offer
// the log its file, and find a base archive whose first 1 MiB has the digest the program
// was built with.
#pragma once

// The log offered its file in the user folder ("lastlog.txt") when the running lock
// lets this copy keep one, as startup_check_data begins; nothing once the check has
// offered it. A run that ends before the check (a failed "--open-home") logs so too.
void startup_offer_log();

// 1 when some search folder holds the base archive "zzzz.saf" with that digest.
int startup_check_data();
// The digest of the base archive's first 1 MiB that startup_check_data accepts,
// 40 hex digits. The program sets it from the digest of its built archive.
void set_base_archive_digest(const char* hex40);
