#include "foundation/index/archive_identity.h"

#include "foundation/door/data_name.h"
#include "foundation/front_door.h"
#include "foundation/text/text_util.h"

#include <unordered_map>

#include <sys/stat.h>

namespace {

struct identity {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec changed;
    bool told = false;
};

// By the path text the archive's entries share.
std::unordered_map<const char*, identity> archives;

bool looked(FILE* file, identity& id)
{
    struct stat st;
    if (!file || fstat(fileno(file), &st) != 0)
        return false;
    id = {st.st_dev, st.st_ino, st.st_size, st.st_ctim};
    return true;
}

bool same(const identity& a, const identity& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.changed.tv_sec == b.changed.tv_sec &&
           a.changed.tv_nsec == b.changed.tv_nsec;
}

}  // namespace

bool archive_identity_keep(const char* container_path, FILE* file)
{
    identity id;
    if (!looked(file, id))
        return false;
    archives[container_path] = id;
    return true;
}

bool archive_identity_holds(const char* container_path, FILE* file)
{
    const auto kept = archives.find(container_path);
    identity now;
    if (kept != archives.end() && looked(file, now) && same(kept->second, now))
        return true;
    identity& said = kept != archives.end() ? kept->second : archives[container_path];
    if (!said.told) {
        said.told = true;
        char line[700];
        format_string(line, sizeof line, "Archive %s changed since the start; the game reads it again at the next start",
                      data_name_shown(container_path).c_str());
        console_print(line);
    }
    return false;
}

void archive_identity_forget()
{
    archives = {};
}
