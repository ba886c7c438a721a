// The one loop over a folder's names, for the door and the index alike.
#pragma once
#include <functional>

#include <dirent.h>

// Hands each name of the folder open in fd ("." and ".." passed by) to take until it
// answers false. 0 when the folder was read, else why not (an errno), a failure part
// way through included. fd stays open and its position is not moved.
int folder_read(int fd, const std::function<bool(const dirent& entry)>& take);
