// The tool's outputs, written whole or not at all: the bytes go to a fresh temporary
// beside the target (named with the game's mark, door/temp_mark.h), made where nothing
// stood, pushed to disk and renamed over whatever stands at the target (a link itself,
// never what it names). On any failure the temporary is removed and the target stays
// as it was. A path names its folder as the player gave it, links and all.
#pragma once
#include "pack_walk.h"

#include <string>

// Where path's output lands, for the walk to pass by.
pack_output_name pack_output_name_of(const std::string& path);

// One output written as it comes, a run of bytes at a time.
class pack_output {
public:
    explicit pack_output(std::string path) : path_(std::move(path)) {}
    // A write never placed leaves no temporary.
    ~pack_output();
    pack_output(const pack_output&) = delete;
    pack_output& operator=(const pack_output&) = delete;

    // Makes the temporary; empty on success, else one line naming the path and why not.
    std::string open();
    // Adds bytes; a failure is told by place.
    void write(const char* bytes, size_t n);
    // Puts what was written in place of the target; empty on success, else one line.
    // A file there already holding those bytes is left alone, so that what the build
    // makes of it is not made again.
    std::string place();

private:
    std::string failed(int error) const;
    void drop();

    std::string path_;
    std::string leaf_, temp_;
    int dir_ = -1;
    int fd_ = -1;
    int error_ = 0;
};

// A short output written whole: empty when path holds bytes; else one line.
std::string pack_put(const std::string& path, const std::string& bytes);
