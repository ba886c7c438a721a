/*
 * Editor commands on the track's placed objects: statues are copied, deleted, spaced out or
 * snapped to a gradient, billboards are deleted under the pointer, and timing-gate lap entries are
 * switched. The statue commands return at once while locked() holds, and they rebuild the statue
 * grid after changing statues. Every command that alters something calls changed(). Deletions
 * shift the table's tail down one place and correct stored selections with index_after_removal.
 */
#include "editor/editor_commands.h"

#include "editor/editor_state.h"
#include "editor/gradients.h"
#include "foundation/front_door.h"
#include "foundation/intern.h"
#include "race/statue_grid.h"
#include "terrain/billboards.h"
#include "terrain/statues.h"
#include "terrain/terrain_state.h"
#include "terrain/timing_gates.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

bool locked()
{
    // The short-circuit means terrain is read only once the editor is initialised.
    return !editor_state.initialised || editor_state.terrain->edit_lock;
}

void changed()
{
    editor_state.terrain->change_flags = 7;
}

bool valid_statue(int s)
{
    return s >= 0 && s < statue_count();
}

void remove_statue(int index)
{
    // The index must be valid. With 5 statues and index 1, entries 2 to 4 move down to 1 to 3 and
    // the count becomes 4.
    free_statue(statue_at(index));
    statue* base = statue_at(0);
    memmove(base + index, base + index + 1, size_t(statue_count() - index - 1) * sizeof(statue));
    statues.count -= 1;
}

// A selection in a table after entry `removed` left it: the removed entry is no longer
// selected, and those after it moved down one place.
int index_after_removal(int selected, int removed)
{
    // Removing entry 2 turns selection 4 into 3, keeps 1 as it is, and clears 2 to -1; a selection
    // of -1 stays -1.
    if (selected == removed)
        return -1;
    return selected > removed ? selected - 1 : selected;
}

}  // namespace

float editor_wrap_angle(float angle)
{
    const float two_pi = 2.0f * std::numbers::pi_v<float>;
    // Takes the fraction of a turn after shifting by pi, giving a result in [-pi, pi). For
    // example, 3pi/2 gives u = 1.25 and a result of -pi/2, while pi itself gives -pi.
    const float u = (angle + std::numbers::pi_v<float>) / two_pi;
    return (u - std::floor(u)) * two_pi - std::numbers::pi_v<float>;
}

float statue_turned_angle(float old_angle, float angle)
{
    const float two_pi = 2.0f * std::numbers::pi_v<float>;
    if (old_angle >= kStatueScaledAngle)
        return old_angle;
    angle = editor_wrap_angle(angle);
    // An old angle at or below -2pi keeps the result in that range too, because the wrapped value
    // minus 4pi lies in [-5pi, -3pi).
    if (old_angle <= -two_pi)
        return angle - 2.0f * two_pi;
    return angle;
}

void statue_copy_to_pointer()
{
    if (locked() || !valid_statue(editor_state.selected_statue))
        return;
    // Taken by value before create_statue adds to the table, so the fields passed on do not go
    // through a pointer into it.
    const statue src = *statue_at(editor_state.selected_statue);
    float x, z;
    screen_to_world(&x, &z);
    if (create_statue(x, src.height_above_ground, z, src.angle, src.model_file, src.texture_file,
                      src.shape ? src.shape_file : nullptr) < 0)
        return;
    statue_grid_build();
    changed();
}

void statue_delete_at_pointer()
{
    if (locked())
        return;
    float x, z;
    screen_to_world(&x, &z);
    const float r = pick_radius();
    // Statues below first_track_statue are never deleted. The first statue in index order that
    // lies strictly inside the pick radius is removed, at most one per call.
    for (int i = first_track_statue < 0 ? 0 : first_track_statue; i < statue_count(); ++i) {
        const statue* s = statue_at(i);
        if (std::hypot(s->x - x, s->z - z) < r) {
            remove_statue(i);
            editor_state.selected_statue = index_after_removal(editor_state.selected_statue, i);
            statue_grid_build();
            changed();
            return;
        }
    }
}

void statues_interpolate()
{
    if (locked())
        return;
    const int s = editor_state.selected_statue;
    const int count = statue_count();
    // Two statues must follow the selected one, so that at least one lies between it and the last.
    if (!valid_statue(s) || s > count - 3)
        return;
    const statue* first = statue_at(s);
    for (int q = s + 1; q < count; ++q) {
        const statue* o = statue_at(q);
        // The files are compared as pointers, and the last statue is included in the check. One
        // mismatch sets the status text and moves nothing.
        if (o->model_file != first->model_file || o->texture_file != first->texture_file) {
            editor_state.status_text = "Bad match for interpolate!";
            return;
        }
    }
    const statue* last = statue_at(count - 1);
    const float x0 = first->x, z0 = first->z, dx = last->x - x0, dz = last->z - z0;
    for (int q = s + 1; q <= count - 2; ++q) {
        statue* o = statue_at(q);
        // With s = 2 and 6 statues, statues 3 and 4 go a third and two thirds of the way to the
        // last statue.
        const float f = float(q - s) / float(count - s - 1);
        o->x = x0 + dx * f;
        o->z = z0 + dz * f;
        place_statue(o);
    }
    changed();
    statue_grid_build();
}

void statue_snap_to_gradient()
{
    if (locked() || !valid_statue(editor_state.selected_statue))
        return;
    const gradient* g = selected_gradient_record();
    if (!g)
        return;
    statue* s = statue_at(editor_state.selected_statue);
    const float ax = g->end_x - g->start_x, az = g->end_z - g->start_z;
    const float axis2 = ax * ax + az * az;
    const float vx = s->x - g->start_x, vz = s->z - g->start_z;
    const float r = std::hypot(vx, vz);
    if (!(axis2 > 0.0f) || !(r > 0.0f) || !std::isfinite(axis2) || !std::isfinite(r))
        return;   // on the start or a zero-length axis: stays where it is
    const float along = (vx * ax + vz * az) / axis2;
    const float px = ax * along, pz = az * along;
    float l = 0.0f;
    const auto* points = static_cast<const gradient_point*>(g->points.items);
    // l becomes the point distance closest to r. It starts at 0 and is replaced only when a point
    // is strictly closer, so with no points l stays 0.
    for (int i = 0; i < g->points.count; ++i)
        if (std::fabs(points[i].distance - r) < std::fabs(l - r))
            l = points[i].distance;
    const float h = l - r;
    float angle, nx, nz;
    // Example: start (0,0), end (10,0) and statue (3,4) give r = 5, a foot at (3,0) and a distance
    // of 4 from the axis. Points at 2 and 6 give l = 6 and |h| = 1, so the statue moves out along
    // its own direction to (3.6, 4.8). With no points, |h| is 5, and the statue drops onto the
    // axis at (3,0).
    if (std::fabs(h) > std::hypot(vx - px, vz - pz)) {
        angle = std::atan2(-px, -pz);
        nx = g->start_x + px;
        nz = g->start_z + pz;
    } else {
        angle = std::atan2(g->start_z - s->z, s->x - g->start_x);
        nx = g->start_x + vx * l / r;
        nz = g->start_z + vz * l / r;
    }
    if (!std::isfinite(angle) || !std::isfinite(nx) || !std::isfinite(nz))
        return;
    s->angle = statue_turned_angle(s->angle, angle);
    s->x = nx;
    s->z = nz;
    place_statue(s);
    statue_grid_build();
    changed();
}

void billboard_delete_at_pointer()
{
    const int count = billboard_count();
    if (!editor_state.initialised || count <= 0)
        return;
    int selected = editor_state.selected_billboard;
    // The search starts just past the clamped selection and wraps around, so the selected
    // billboard is tried last. With 4 billboards and 2 selected, the order is 3, 0, 1, 2.
    selected = selected < 0 ? 0 : (selected >= count ? count - 1 : selected);
    float x, z;
    screen_to_world(&x, &z);
    const float r = pick_radius();
    for (int k = 1; k <= count; ++k) {
        const int i = (selected + k) % count;
        const billboard* b = billboard_at(i);
        if (std::hypot(b->x - x, b->z - z) < r) {
            // A hit below first_track_billboard is kept, but it still ends the search.
            if (i >= first_track_billboard) {
                billboard* base = billboard_at(0);
                billboard_release(base + i);
                memmove(base + i, base + i + 1, size_t(count - i - 1) * sizeof(billboard));
                billboards.count -= 1;
                editor_state.selected_billboard = index_after_removal(editor_state.selected_billboard, i);
                editor_state.copied_billboard = index_after_removal(editor_state.copied_billboard, i);
                // Here count is still the count from before the removal.
                if (billboard_work.items && billboard_work.count >= 2 * count)
                    billboard_work.count -= 2;
                changed();
            }
            return;
        }
    }
}

void gate_switch_point(int set)
{
    const int g = editor_state.selected_gate;
    if (!editor_state.initialised || g < 0 || g >= timing_gates.checkpoint_count)
        return;
    // A nonzero set turns every entry equal to g + kFlaggedLapEntry into g, and zero does the
    // reverse, over the first-lap and normal-lap entries together.
    const int from = set ? g + kFlaggedLapEntry : g;
    const int to = set ? g : g + kFlaggedLapEntry;
    const int entries = timing_gates.firstlap_length + timing_gates.normallap_length;
    for (int i = 0; i < entries; ++i)
        if (timing_gates.lap_entries[i] == from)
            timing_gates.lap_entries[i] = to;
    // The change is reported even when no entry matched.
    changed();
}
