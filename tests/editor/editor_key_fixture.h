// The editor tests' fixture over a small terrain: the editor opened on it, keys pressed
// as the player presses them, and the files a save leaves in a folder.
#pragma once
#include "editor/editor_keys.h"
#include "editor/editor_state.h"
#include "editor/editor_widgets.h"
#include "platform/qorl_window.h"
#include "race/program/controls.h"
#include "support/test_support.h"
#include "terrain/billboards.h"
#include "terrain/statues.h"
#include "terrain/terrain_state.h"
#include "editor/editor_commands.h"

#include <dirent.h>
#include <map>
#include <string>

namespace edtest {

struct key_fixture {
    terrain_state terrain{};
    qorl_window window;
    key_fixture()
    {
        menu_keys = {300, 301, 302, 303, 304, 305, 306, 307, 400, 401, 308, 309, 310};
        terrain_init(&terrain);
        terrain_alloc(&terrain, 2, 8.0f, 0.0f, 10.0f);
        terrain.tile_count = 1;
        window.width = 640;
        window.height = 480;
        statues_reset();
        billboards_reset();
        editor_init(&window, &terrain);
        editor_widget_rects_clear();
    }
    ~key_fixture()
    {
        editor_free();
        statues_free();
        billboards_free();
        terrain_free(&terrain);
    }
    // The pointer over world point (x, z).
    void point_at(float x, float z)
    {
        const float per_pixel = editor_view_width() / 480.0f;
        window.pointer_x = 320 + int((x - editor_state.view_x) / per_pixel);
        window.pointer_y = 240 + int((z - editor_state.view_z) / per_pixel);
    }
    static void press(int code)
    {
        editor_key(code, 1);
        if (code >= 256)
            editor_key(code, 0);
    }
};

inline std::map<std::string, std::string> folder_files(const std::string& folder)
{
    std::map<std::string, std::string> files;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                files[e->d_name] = bvtest::read_file(folder + "/" + e->d_name);
        closedir(d);
    }
    return files;
}

}  // namespace edtest
