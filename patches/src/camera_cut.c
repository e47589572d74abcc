/* Camera cut detection: the camera moved on steadily while both of its points keep the
 * motion they had in the last frame, within tolerances, and move together. */
#include "gfx.h"

typedef struct {
    float x, y, z;
} Vec3;

typedef struct {
    Vec3 point_a;
    Vec3 motion_a;
    Vec3 point_b;
    Vec3 motion_b;
} CameraHistory;

extern CameraHistory camera_history;
extern u32 camera_cut_flag;
extern s32 camera_point_a[3]; /* 16.16 fixed point */
extern float camera_point_b[3];

static Vec3 minus(Vec3 a, Vec3 b) { return (Vec3){a.x - b.x, a.y - b.y, a.z - b.z}; }

static float length(Vec3 v) { return square_root(v.x * v.x + v.y * v.y + v.z * v.z); }

/* 1 for continuous motion, 0 for a cut; remembers the points and their motions. */
s32 detect_camera_cut(const Vec3* a, const Vec3* b) {
    CameraHistory* h = &camera_history;
    const Vec3 da = minus(*a, h->point_a);
    const Vec3 db = minus(*b, h->point_b);
    const float error_a = length(minus(da, h->motion_a));
    const float error_b = length(minus(db, h->motion_b));
    const float relative = length(minus(db, da));
    h->point_a = *a;
    h->point_b = *b;
    h->motion_a = da;
    h->motion_b = db;
    if (relative <= 3.0f && error_a <= 100.0f && error_b <= 100.0f) {
        return 1;
    }
    if (relative <= 50.0f && error_b <= 50.0f && error_a <= 300.0f) {
        return 1;
    }
    h->motion_a = (Vec3){0.0f, 0.0f, 0.0f};
    h->motion_b = (Vec3){0.0f, 0.0f, 0.0f};
    return 0;
}

NEW_FUNCTION s32 update_camera_cut_flag(void) {
    const float unit = 1.52587890625e-05f;
    const Vec3 a = {(float)camera_point_a[0] * unit, (float)camera_point_a[1] * unit, (float)camera_point_a[2] * unit};
    const Vec3 b = {camera_point_b[0], camera_point_b[1], camera_point_b[2]};
    const s32 steady = detect_camera_cut(&a, &b);
    camera_cut_flag = steady ? 0 : 1;
    return steady;
}

NEW_FUNCTION u32 get_camera_cut_flag(void) { return camera_cut_flag; }
