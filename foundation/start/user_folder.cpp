/*
 * Shows the user data folder in the desktop's file browser: the folder is made first, trailing
 * slashes are trimmed, and xdg-open is handed it, with any failure told in one message box that
 * names why.
 */
#include "foundation/start/user_folder.h"

#include "foundation/door/search_folders.h"
#include "foundation/os_paths.h"
#include "platform/qorl_log.h"

#include <string>

bool open_user_folder()
{
    const char* folder = user_data_folder();
    if (!folder) {
        qorl_message_box("Problem opening the user folder", "neither XDG_DATA_HOME nor HOME names one\n");
        return false;
    }
    os_make_parent_folders(folder);
    std::string target = folder;
    // "/data/" becomes "/data", while a lone "/" is kept, since the loop stops at one character.
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    // xdg-open picks the user's file browser.
    const std::string why = os_spawn("xdg-open", target.c_str());
    if (why.empty())
        return true;
    qorl_message_box("Problem opening the user folder", "xdg-open %s, so %s is not shown\n", why.c_str(), target.c_str());
    return false;
}
