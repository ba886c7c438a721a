/*
 * Frees the text owned by each entry from first on, then shortens the array to first entries.
 */
#include "foundation/index/index_entry.h"

#include "foundation/growable_array.h"
#include "foundation/memory.h"

void index_entries_drop(growable_array* entries, int first)
{
    auto* all = static_cast<file_index_entry*>(entries->items);
    for (int i = first; i < entries->count; ++i)
        mem_free(all[i].owned_text);
    entries->count = first;
}
