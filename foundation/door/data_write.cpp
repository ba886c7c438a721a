#include "foundation/door/data_write.h"

#include "foundation/door/data_place.h"
#include "foundation/door/door_faults.h"
#include "foundation/door/running_lock.h"
#include "foundation/door/temp_mark.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* data_place_temp(const data_place& place, std::string& temp_leaf)
{
    temp_leaf.clear();
    if (place.folder < 0)
        return nullptr;
    door_before_open(place.target.substr(0, place.target.size() - place.leaf.size()));
    // A copy that could not get the running lock asks again: without it, another
    // copy's sweep could take this temporary for a leftover.
    if (place.own && !running_lock_for_writing())
        return nullptr;
    std::string name;
    const int fd = temp_mark_make_file(place.folder, place.leaf, name);
    if (fd < 0)
        return nullptr;
    if (FILE* file = fdopen(fd, "wb")) {
        temp_leaf = name;
        return file;
    }
    close(fd);
    unlinkat(place.folder, name.c_str(), 0);
    return nullptr;
}

bool data_place_rename(const data_place& place, const std::string& temp_leaf)
{
    return place.folder >= 0 && !temp_leaf.empty() &&
           renameat(place.folder, temp_leaf.c_str(), place.folder, place.leaf.c_str()) == 0;
}

void data_place_unlink(const data_place& place, const std::string& temp_leaf)
{
    if (place.folder >= 0 && !temp_leaf.empty())
        unlinkat(place.folder, temp_leaf.c_str(), 0);
}


int data_place_link(int from_folder, const char* from, int to_folder, const char* to)
{
    if (door_faults_now().link)
        return door_faults_now().link(from_folder, from, to_folder, to);
    return linkat(from_folder, from, to_folder, to, 0);
}

bool data_links_refused(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == EXDEV || error == EMLINK || error == ENOSYS;
}

placed_new data_place_rename_new(int folder, const std::string& temp_leaf, const std::string& leaf)
{
    return data_place_rename_new(folder, temp_leaf, folder, leaf);
}

placed_new data_place_rename_new(int from_folder, const std::string& from, int to_folder, const std::string& to)
{
    const char* temp = from.c_str();
    const int answer = door_faults_now().rename_noreplace_answer;
    int error = answer;
    if (answer == 0) {
        if (renameat2(from_folder, temp, to_folder, to.c_str(), RENAME_NOREPLACE) == 0)
            return placed_new::placed;
        error = errno;
    }
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        if (data_place_link(from_folder, temp, to_folder, to.c_str()) == 0) {
            unlinkat(from_folder, temp, 0);
            return placed_new::placed;
        }
        error = errno;
        if (data_links_refused(error) && running_lock_for_writing()) {
            struct stat st;
            if (fstatat(to_folder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                return placed_new::taken;
            if (errno == ENOENT && renameat(from_folder, temp, to_folder, to.c_str()) == 0)
                return placed_new::placed;
            error = errno;
        }
    }
    errno = error;
    return error == EEXIST ? placed_new::taken : placed_new::failed;
}
