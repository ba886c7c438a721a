// "--open-home": the user data folder shown in the desktop's file browser.
#pragma once

// Makes the user folder with its parents and hands it to the file browser (xdg-open).
// False when there is no user folder, or the browser is missing or fails: one line then
// says so, naming the folder, on standard error. The log ("lastlog.txt") is left as the
// last game left it: the player opens the folder to send it.
bool open_user_folder();
