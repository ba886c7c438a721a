/*
 * Refuses a walk's name when the door's name check rejects it or its length past the search folder
 * exceeds kDataNameMax. Only the first kWalkRefusalsTold refusals of a walk are logged, then one
 * line says more went.
 */
#include "foundation/index/listing_refusals.h"

#include "foundation/door/data_name.h"
#include "platform/qorl_log.h"

#include <algorithm>

void walk_tell_refused(listing_walk& l, const std::string& dir, const std::string& name, const char* why)
{
    // The count grows on every refusal, so the summary line is logged once, on the ninth.
    if (++l.names_refused <= kWalkRefusalsTold)
        qorl_log("Listing skipped %s/%s: %s\n", walk_shown(dir), data_name_shown(name.c_str()).c_str(), why);
    else if (l.names_refused == kWalkRefusalsTold + 1)
        qorl_log("Listing skipped more names it refused\n");
}

const char* walk_name_refusal(const listing_walk& l, const std::string& dir, const std::string& name)
{
    // The min keeps the subtraction from wrapping when top_length exceeds dir plus its slash. For
    // example, dir of 10, name of 5 and top_length of 4 give 12.
    const size_t below = dir.size() + 1 + name.size() - std::min(dir.size() + 1, l.top_length);
    return below + 1 > kDataNameMax ? "its data name is longer than 255 characters"
                                    : data_name_check(name.c_str(), nullptr);
}

bool walk_name_refused(listing_walk& l, const std::string& dir, const std::string& name)
{
    const char* why = walk_name_refusal(l, dir, name);
    if (!why)
        return false;
    walk_tell_refused(l, dir, name, why);
    return true;
}
