// What a killed write of the game leaves, made as the game makes it: a file bearing the
// game's stamp from its making (foundation/door/game_stamp.h), so that a sweep knows it
// as the game's; and a staging folder holding its stamped marker.
#pragma once
#include "foundation/door/game_stamp.h"
#include "foundation/door/temp_mark.h"
#include "support/test_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace bvtest {

inline void write_leftover(const std::string& path, const std::string& bytes)
{
    write_file(path, "");
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    game_stamp_made(fd);
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        throw std::runtime_error("write failed: " + path);
    close(fd);
}

inline void make_leftover_folder(const std::string& path)
{
    make_dirs(path);
    write_leftover(path + "/" + kTempFolderMarker, "");
}

}  // namespace bvtest
