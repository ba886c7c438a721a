// Demo playback: the header read into the rider tables, and the reading ahead that
// puts the recorded states into the riders' histories and dispatches the events.
// Everything read from the file is untrusted: counts, lengths and ticks are checked
// before they are used, and a damaged block ends the reading quietly.
#include "race/demo/demo.h"
#include "race/demo/demo_reader.h"
#include "race/track_records.h"

#include "foundation/intern.h"
#include "foundation/text/scan.h"
#include "foundation/text/text_util.h"
#include "foundation/vfs/vfs.h"
#include "foundation/front_door.h"
#include "race/race_riders.h"
#include "race/race_state.h"
#include "race/race_values.h"
#include "race/rider_history.h"
#include "sim/race_clock.h"
#include "terrain/ruts.h"
#include "terrain/track_list.h"

#include <algorithm>
#include <cstring>
#include <string>

// Shared by every function below: demo_playback_open fills it, demo_playback_read advances it
// block by block or frame by frame, and demo_playback_close drops its handle.
demo_reader_state demo_reader;

namespace {

constexpr int kLineSize = 1025;                 // 1024 characters and the terminator
constexpr int32_t kGateDropDefault = 1792;      // 14 s
// At most this many version-6 blocks are taken in one demo_playback_read call, even when the
// read-ahead tick still lags the clock.
constexpr int kBlocksPerRead = 128;
// Reading goes on while current_tick >= read_ahead_tick - kAheadV6. For example, with
// read_ahead_tick 100, tick 36 still reads and tick 35 stops.
constexpr int32_t kAheadV6 = 64;
constexpr int32_t kAheadFrames = 8;
// vfs_seek takes a uint32_t, so at_position and skip_to refuse any offset above this instead of
// letting it wrap.
constexpr int64_t kMaxOffset = 0x7ffffffe;      // the last offset a handle can seek to

demo_rider_entry riders[kDemoRiders];
// Maps a demo rider index to the race slot playing it; -1 means no slot, and read_states skips
// entries for such riders.
int32_t slot_map[kDemoRiders];
// Backs the pointers demo_rider_request returns; each one holds until the next request for the
// same index.
rider_request rider_requests[kDemoRiders];

// Reused buffers: nothing is allocated while reading.
char line[kLineSize];
// One byte more than the largest text kept, for the terminator read_block writes after it.
uint8_t payload[kDemoTextCap + 1];

// One header line, which must end in "\n" (a longer line arrives without it).
bool read_line(vfs_file* f)
{
    // A failed read and a line without "\n", such as a long one or a last line with no newline,
    // are both treated as cut short.
    if (!vfs_gets(f, line, kLineSize))
        return false;
    const size_t n = strlen(line);
    return n > 0 && line[n - 1] == '\n';
}

std::string without_line_end(const char* text)
{
    // Strips any run of trailing "\n" and "\r", so a "\r\n" line gives the same text as a "\n"
    // one.
    std::string s = text;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Texture names become file names at track reset: an absolute name, "..", a
// backslash or a control character makes the field empty.
const char* texture_field(const std::string& text)
{
    // An empty field also gives null, so a missing texture reads the same as a refused one.
    if (text.empty() || text[0] == '/' || text.find("..") != std::string::npos ||
        text.find('\\') != std::string::npos)
        return nullptr;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return nullptr;
    return intern_string(text.c_str());
}

bool read_rider(vfs_file* f, int version, demo_rider_entry* r)
{
    if (!read_line(f))
        return false;
    std::string fields[5];
    int k = 0;
    // Only the first four '|' split the line. For example, "a|b|c|d|e|f" puts "e|f" into
    // fields[4]. The loop stops at "\n", so that character is never part of a field.
    for (const char* p = line; *p && *p != '\n'; ++p) {
        if (*p == '|' && k < 4)
            ++k;
        else
            fields[k] += *p;
    }
    r->bike = intern_string(without_line_end(fields[0].c_str()).c_str());
    r->rider_texture = texture_field(fields[1]);
    r->bike_texture = texture_field(fields[2]);
    r->wheel_texture = texture_field(fields[3]);
    r->head_texture = texture_field(without_line_end(fields[4].c_str()));
    if (!read_line(f))
        return false;
    // Only the first three characters of the number line are kept.
    r->number = intern_string(without_line_end(line).substr(0, 3).c_str());
    // Versions 4 and 5 have just these two lines, so name stays as clear_tables left it.
    if (version < 6)
        return true;
    if (!read_line(f))
        return false;
    r->name = intern_string(without_line_end(line).c_str());
    // Lines up to and including the first empty one.
    do {
        if (!read_line(f))
            return false;
    } while (strcmp(line, "\n") != 0);
    return true;
}

struct demo_header {
    int version = 0, count = 0, limit = 0, laps = 0, gate_drop = kGateDropDefault;
};

// Null when the header is whole and usable, else why not.
const char* read_header(vfs_file* f, demo_header* h)
{
    if (!read_line(f))
        return "the first line is cut short";
    // Version, count and limit are required, and the version is checked before laps and gate drop
    // get their defaults. For example, "BV5 2 3840" gives laps 0 and gate drop 1792.
    const int got = scan_string(line, "BV%d %d %d %d %d", &h->version, &h->count, &h->limit, &h->laps,
                                &h->gate_drop);
    if (got < 3)
        return "the first line holds too few values";
    if (h->version < 4 || h->version > 6)
        return "unknown version";
    if (got < 4)
        h->laps = 0;
    if (got < 5)
        h->gate_drop = kGateDropDefault;
    if (h->count < 0 || h->count > kDemoRiders)
        return "rider count outside 0..160";
    if (!race_value_in_range(h->limit) || !race_value_in_range(h->laps) || !race_value_in_range(h->gate_drop))
        return "race length or gate drop out of range";
    if (!read_line(f))
        return "the track line is cut short";
    const std::string folder = without_line_end(line);
    if (!track_list_title(folder.c_str())) {
        // Static, so the reason outlives the call. A later refusal of the same kind overwrites it.
        static char why[1100];
        format_string(why, sizeof why, "its track %.900s is not installed", folder.c_str());
        return why;
    }
    // Set before the riders are read. demo_playback_open clears it again if the header then fails.
    demo_reader.track = intern_string(folder.c_str());
    for (int i = 0; i < h->count; ++i)
        if (!read_rider(f, h->version, &riders[i]))
            return "a rider entry is cut short";
    return nullptr;
}

// One line, on the console and in the log, for every demo that is not played.
void refuse(const std::string& path, const char* why)
{
    char text[1200];
    format_string(text, sizeof text, "Can't play demo %.900s: %s\n", path.c_str(), why);
    console_print(text);
}

void clear_tables()
{
    // Every entry is reset, not only the ones the last demo used, so demo_rider_slot gives -1 for
    // any index not yet mapped.
    for (int i = 0; i < kDemoRiders; ++i) {
        riders[i] = demo_rider_entry{};
        slot_map[i] = -1;
    }
    race.demo_rider_count = 0;
}

// The handle back at the reading position after a short read or a seek elsewhere.
bool at_position(vfs_file* f)
{
    // Once ended is set, nothing more is read until the demo is opened again.
    if (demo_reader.ended)
        return false;
    if (!demo_reader.reposition)
        return true;
    // Moves the handle back to position, which is the offset just past the last block or frame
    // taken whole.
    if (demo_reader.position > kMaxOffset || !vfs_seek(f, uint32_t(demo_reader.position)))
        return false;
    demo_reader.reposition = false;
    return true;
}

// Moves the handle to offset target (beyond bytes already taken), checking that
// the byte before it exists: a payload running past the end of the file fails.
bool skip_to(vfs_file* f, int64_t target, int64_t here)
{
    if (target == here)
        return true;
    // Reading the byte just before target shows the file really reaches target without reading the
    // skipped bytes. For example, a 50-byte body at offset 100 needs byte 149. On success the
    // handle is left exactly at target.
    if (target > kMaxOffset || !vfs_seek(f, uint32_t(target - 1)) || vfs_getc(f) < 0) {
        demo_reader.reposition = demo_reader.ended = true;
        return false;
    }
    return true;
}

bool read_exact(vfs_file* f, void* out, int n)
{
    if (vfs_read(f, out, n) == n)
        return true;
    // A short read leaves position at the start of the unfinished block and stops all further
    // reading.
    demo_reader.reposition = demo_reader.ended = true;
    return false;
}

void first_state_block(int32_t tick)
{
    // In a time trial the demo's ticks are shifted to start at the current tick. For example,
    // current 500 and first block tick 20 give an offset of 480, so a state at tick 30 lands at
    // 510. Otherwise the race clock jumps to the demo's own tick.
    demo_reader.first_block_tick = tick;
    if (race.time_trial_active)
        demo_reader.tick_offset = current_tick - tick;
    else
        demo_set_current_tick(tick);
}

// The entries of a state block, each into the history of the slot playing its rider.
bool read_states(vfs_file* f, uint32_t length)
{
    bool reported = false;
    uint8_t entry[kDemoEntrySize];
    // read_block passes only lengths that are whole multiples of kDemoEntrySize.
    for (uint32_t n = length / kDemoEntrySize; n > 0; --n) {
        if (!read_exact(f, entry, kDemoEntrySize))
            return false;
        // Byte 0 of an entry is the demo rider index and bytes 1 to 4 are its tick, followed by
        // the packed state. A bad index is skipped silently, while an unmapped rider is reported
        // once per block.
        const int index = entry[0];
        if (index >= kDemoRiders)
            continue;
        const int32_t slot = slot_map[index];
        if (slot < 0 || slot >= kDemoRiders) {
            if (!reported)
                console_print("add_state_to_history: slot out of range");
            reported = true;
            continue;
        }
        // The tick is read as signed, then offset in 64 bits so the sum cannot overflow before the
        // range check.
        const int64_t tick = int64_t(int32_t(demo_u32(entry + 1))) + demo_reader.tick_offset;
        if (!race_value_in_range(tick))
            continue;
        packed_rider_state s;
        memcpy(s.bytes, entry + 5, kPackedStateSize);
        add_state_to_history(slot, &s, int32_t(tick));
    }
    return true;
}

// One version-6 block at the reading position; false ends the reading.
bool read_block(vfs_file* f)
{
    uint8_t head[kDemoBlockHead];
    if (!read_exact(f, head, kDemoBlockHead))
        return false;
    const int64_t start = demo_reader.position;
    // Each length is stored XORed with the previous block's length, so blocks decode only in file
    // order. That is why demo_playback_open resets previous_length to 0.
    const uint32_t length = demo_u32(head) ^ demo_reader.previous_length;
    const int32_t tick = int32_t(demo_u32(head + 4));
    if (!race_value_in_range(tick)) {
        demo_reader.reposition = demo_reader.ended = true;
        return false;
    }
    const int64_t body = start + kDemoBlockHead, end = body + int64_t(length);
    const uint8_t type = head[8];
    // Chat and script blocks longer than kDemoTextCap are cut to it, and the rest of their body is
    // skipped. Erode and deformation blocks over the cap fall through to the plain skip.
    const uint32_t kept = length < uint32_t(kDemoTextCap) ? length : uint32_t(kDemoTextCap);
    // A states block with a partial entry or an oversized body is skipped like an unknown type.
    if (type == demo_block_states && length % kDemoEntrySize == 0 && length <= kDemoStatesMax) {
        if (demo_reader.first_block_tick == -1)
            first_state_block(tick);
        if (!read_states(f, length))
            return false;
    } else if (type == demo_block_chat || type == demo_block_script ||
               ((type == demo_block_erode || type == demo_block_deformation) && length <= uint32_t(kDemoTextCap))) {
        // A deformation is applied only if it starts past the last one applied, so a block met
        // again is not applied twice.
        const bool apply = type != demo_block_deformation || demo_reader.deformation_position < start;
        if (apply) {
            if (!read_exact(f, payload, int(kept)) || !skip_to(f, end, body + kept))
                return false;
            payload[kept] = 0;
            int amount = 0;
            if (type == demo_block_chat)
                console_print(reinterpret_cast<const char*>(payload));
            else if (type == demo_block_script)
                demo_later_hooks.script_message(reinterpret_cast<const char*>(payload));
            else if (type == demo_block_erode &&
                     scan_string(reinterpret_cast<const char*>(payload), "erode %d", &amount) == 1)
                track_terrain.erosion_amount = amount;
            else if (type == demo_block_deformation) {
                // length equals kept here, because longer deformation blocks never reach this
                // branch.
                erosion_apply_message(&track_terrain, payload, int32_t(length));
                demo_reader.deformation_position = start;
            }
        } else if (!skip_to(f, end, body)) {
            return false;
        }
    } else if (!skip_to(f, end, body)) {
        return false;
    }
    // Updated only after the whole block was taken, so the next head decodes against this length.
    demo_reader.previous_length = length;
    demo_reader.position = end;
    // The read-ahead tick does not move until the first states block has fixed the offset. It is
    // clamped to INT32_MAX so the cast cannot wrap.
    if (demo_reader.first_block_tick != -1)
        demo_reader.read_ahead_tick = int32_t(std::min<int64_t>(int64_t(tick) + demo_reader.tick_offset, INT32_MAX));
    return true;
}

void read_version6(vfs_file* f)
{
    for (int n = 0; n < kBlocksPerRead && int64_t(current_tick) >= int64_t(demo_reader.read_ahead_tick) - kAheadV6;
         ++n)
        if (!at_position(f) || !read_block(f))
            return;
}

// One frame of versions 4 and 5: a record per state-driven slot, in slot order.
bool read_frame(vfs_file* f)
{
    // A frame holds race.demo_rider_count records of this size, one per remote, occupied slot,
    // taken in slot order.
    const int32_t size = demo_record_size();
    const int32_t count = race.demo_rider_count;
    int32_t done = 0;
    for (int32_t k = 0; k < kDemoRiders && done < count; ++k) {
        if (race.kinds[k] != rider_kind_remote || !demo_rider_seam.occupied(k))
            continue;
        packed_rider_state s{};
        if (!read_exact(f, s.bytes, size)) {
            *engine_sound_presence(k) = 0;
            return false;
        }
        add_state_to_history(k, &s, demo_reader.read_ahead_tick);
        *engine_sound_presence(k) = 1.0f;
        ++done;
    }
    // The frame's length follows the count, not the slots found. For example, with count 3 and
    // done 2, the third record is skipped so the next frame starts aligned.
    const int64_t end = demo_reader.position + int64_t(count) * size;
    if (!skip_to(f, end, demo_reader.position + int64_t(done) * size))
        return false;
    demo_reader.position = end;
    return true;
}

void read_frames(vfs_file* f)
{
    while (int64_t(current_tick) >= int64_t(demo_reader.read_ahead_tick) - kAheadFrames) {
        // Versions 4 and 5 carry no ticks: the first frame lands on the current tick and each
        // later frame one tick after it.
        if (demo_reader.first_block_tick == -1) {
            demo_reader.read_ahead_tick = current_tick;
            demo_reader.first_block_tick = 0;
        }
        if (!at_position(demo_reader.file) || !read_frame(f))
            return;
        // Stops here so the increment below cannot overflow.
        if (demo_reader.read_ahead_tick == INT32_MAX)
            return;
        ++demo_reader.read_ahead_tick;
    }
}

}  // namespace

void demo_set_current_tick(int32_t tick)
{
    current_tick = tick;
    race.tick = tick;
}

int32_t demo_record_size()
{
    return demo_state_size(demo_reader.version);
}

int demo_playback_open()
{
    demo_playback_close();
    clear_tables();
    demo_reader.track = nullptr;
    std::string path;
    // A ghost is used only when no demo was chosen, a time trial is running and a track folder is
    // known.
    const bool ghost = !demo_settings.chosen[0] && race.time_trial_active && track_folder;
    if (demo_settings.chosen[0])
        path = demo_settings.chosen;
    else if (ghost)
        path = std::string("@") + track_folder + "/" + kFastLapFile;
    else
        path = "@demos/default.bvdemo";
    // The ghost is the player's own record, never one a download brings.
    vfs_file* f = nullptr;
    if (ghost)
        vfs_open_players(&f, path.c_str());
    else
        f = vfs_open(path.c_str(), "rb");
    // Only a demo that was chosen is reported as missing.
    if (!f) {
        // The default demo and the ghost are often simply not there yet.
        if (demo_settings.chosen[0])
            refuse(path, "it cannot be opened");
        return 0;
    }
    demo_header h;
    if (const char* why = read_header(f, &h)) {
        refuse(path, why);
        vfs_close(f);
        // read_rider may already have filled some entries, so the tables are cleared again.
        clear_tables();
        demo_reader.track = nullptr;
        return 0;
    }
    demo_reader.file = f;
    demo_reader.version = h.version;
    race.demo_rider_count = h.count;
    // Both offsets start at the first byte after the header, where the first block or frame
    // begins.
    demo_reader.block_start = demo_reader.position = f->position;
    demo_reader.previous_length = 0;
    // A first_block_tick of -1 means no states block or frame has been taken yet.
    demo_reader.read_ahead_tick = 1;
    demo_reader.first_block_tick = -1;
    demo_reader.tick_offset = 0;
    demo_reader.deformation_position = 0;
    demo_reader.reposition = false;
    demo_reader.ended = false;
    race.time_limit_ticks = h.limit;
    race.laps = h.laps;
    race.gate_drop_tick = h.gate_drop;
    return 1;
}

void demo_playback_read()
{
    vfs_file* f = demo_reader.file;
    if (!f)
        return;
    if (demo_reader.version == 6)
        read_version6(f);
    else
        read_frames(f);
}

void demo_playback_close()
{
    if (demo_reader.file)
        vfs_close(demo_reader.file);
    demo_reader.file = nullptr;
}

int demo_playing()
{
    return demo_reader.file != nullptr;
}

int demo_playback_version()
{
    // Gives 5 when no demo is open.
    return demo_reader.file ? demo_reader.version : 5;
}

const char* demo_playback_track()
{
    return demo_reader.track;
}

const demo_rider_entry* demo_rider_info(int32_t index)
{
    // Indexes at or past the count of the open demo give null.
    return index >= 0 && index < race.demo_rider_count ? &riders[index] : nullptr;
}

int32_t demo_rider_count()
{
    return race.demo_rider_count;
}

void demo_set_rider_slot(int32_t index, int32_t slot)
{
    if (index >= 0 && index < kDemoRiders)
        slot_map[index] = slot >= 0 && slot < kDemoRiders ? slot : -1;
}

int32_t demo_rider_slot(int32_t index)
{
    return index >= 0 && index < kDemoRiders ? slot_map[index] : -1;
}

// Track reset's request for demo rider index: state-driven, with the demo's texts.
const rider_request* demo_rider_request(int32_t index)
{
    const demo_rider_entry* r = demo_rider_info(index);
    if (!r)
        return nullptr;
    rider_request& q = rider_requests[index];
    // Rewritten on every call from the current entry; the trailing 0 fills the request's last
    // field.
    q = {r->bike, r->number, r->name, r->rider_texture, r->head_texture, r->bike_texture, r->wheel_texture, 0};
    return &q;
}
