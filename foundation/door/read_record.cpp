#include "foundation/door/read_record.h"

#include "foundation/door/data_name.h"
#include "foundation/door/data_read.h"
#include "foundation/door/search_folders.h"
#include "foundation/front_door.h"

#include <cstdio>
#include <map>

namespace {

// By each name's one spelling below its search folder; a plain path elsewhere as given.
std::map<std::string, at_name> reads;

bool relative_of(const std::string& name, std::string& relative)
{
    if (name.empty() || name[0] != '/')
        return data_name_relative(name.c_str(), &relative) == nullptr;
    if (const char* in_user = data_user_relative(name.c_str()))
        return data_name_check(in_user, &relative) == nullptr;
    relative = name;
    return true;
}

}  // namespace

void data_note_read(const std::string& name, at_name how)
{
    std::string relative;
    if (relative_of(name, relative))
        reads[relative] = how;
}

bool data_kept(at_name why)
{
    return why != at_name::file && why != at_name::nothing;
}

at_name data_write_keeps(const std::string& name)
{
    std::string relative;
    if (!relative_of(name, relative))
        return at_name::nothing;
    if (const auto read = reads.find(relative); read != reads.end())
        return read->second;
    if (!user_data_folder() || relative[0] == '/')
        return at_name::nothing;
    // What the write step replaces or refuses itself (a link, a folder, a pipe) is no
    // reader's to tell.
    const at_name seen = data_read_look(relative, 0);
    if (seen != at_name::file && seen != at_name::unreadable)
        return at_name::nothing;
    at_name found = at_name::nothing;
    if (FILE* file = data_read_open(relative, 0, "rb", &found))
        fclose(file);
    return found == at_name::unreadable ? found : at_name::nothing;
}

const char* data_kept_why(at_name why)
{
    return why == at_name::too_long ? "the lines its load left out are too long to be written back"
                                    : "its load could not read it";
}

bool data_write_refused(const std::string& name)
{
    std::string relative;
    const bool read = relative_of(name, relative) && reads.count(relative);
    const at_name why = data_write_keeps(name);
    if (!data_kept(why))
        return false;
    // A name no load read was looked at now, and the look's line said why.
    if (!read)
        return true;
    const std::string line = "'" + data_name_shown(name.c_str()) + "' is left as it was: " + data_kept_why(why);
    console_print(line.c_str());
    return true;
}

void data_forget_reads()
{
    reads.clear();
}
