// A desktop's log-out (SIGTERM), Ctrl-C in a terminal (SIGINT) and the terminal's
// closing (SIGHUP) end the game as closing its window does: the handler only notes the
// request, and the main loop, on the main thread, ends on it and the exit work follows,
// the settings written.
#pragma once

// From now on those signals are noted, no longer ending the process on the spot.
void quit_signals_install();
// Each of them ends the process again, as it did before the install.
void quit_signals_remove();
// Whether one came since the install.
bool quit_signalled();
