#include "foundation/index/listing_links.h"

#include "foundation/door/data_name.h"
#include "foundation/door/door_faults.h"
#include "foundation/door/open_beneath.h"
#include "foundation/index/listing_budget.h"
#include "foundation/index/listing_refusals.h"
#include "platform/qorl_log.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// name in dir, as a path beneath the download being listed.
std::string inside_download(const listing_walk& l, const std::string& dir, const std::string& name)
{
    return (dir.size() > l.dl->path.size() ? dir.substr(l.dl->path.size() + 1) + "/" : "") + name;
}

// Whether a link in the user folder leads where it may, st then what it leads to.
bool link_allowed(listing_walk& l, const std::string& dir, const std::string& name, struct stat& st)
{
    if (!l.dl) {
        walk_tell_refused(l, dir, name, "a link outside every download");
        return false;
    }
    const int fd = download_open_beneath(l.dl->fd, inside_download(l, dir, name), O_PATH);
    if (fd >= 0) {
        const bool seen = fstat(fd, &st) == 0;
        close(fd);
        if (seen)
            return true;
    }
    if (!l.dl->link_told)
        qorl_log("Listing skipped %s/%s: a link leading out of its download\n", walk_shown(dir),
                 data_name_shown(name.c_str()).c_str());
    l.dl->link_told = true;
    return false;
}

}  // namespace

bool walk_entry_stat(listing_walk& l, const std::string& dir, int fd, const std::string& name, struct stat& st,
                     bool& link, int* error)
{
    *error = 0;
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // A name gone since it was read is nothing; any other failure is the folder's.
        if (errno != ENOENT)
            *error = errno;
        return false;
    }
    link = S_ISLNK(st.st_mode);
    if (!link)
        return true;
    if (l.budget.trusted)
        return fstatat(fd, name.c_str(), &st, 0) == 0;
    return link_allowed(l, dir, name, st);
}

int walk_open_child(listing_walk& l, const std::string& dir, int fd, const std::string& name, bool link)
{
    door_before_open(dir + "/" + name);
    if (!link)
        return openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (l.budget.trusted || !l.dl)
        return openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return download_open_beneath(l.dl->fd, inside_download(l, dir, name), O_RDONLY | O_DIRECTORY);
}
