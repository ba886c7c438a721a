#include "foundation/door/folder_read.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

int folder_read(int fd, const std::function<bool(const dirent& entry)>& take)
{
    const int listed = dup(fd);
    DIR* dir = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!dir) {
        const int error = errno;
        if (listed >= 0)
            close(listed);
        return error;
    }
    // The copy shares its place in the folder with fd: an earlier read left it at the end.
    rewinddir(dir);
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0 && !take(*entry)) {
            errno = 0;
            break;
        }
        errno = 0;
    }
    const int error = errno;
    closedir(dir);
    return error;
}
