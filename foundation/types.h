// Value types and identifiers shared by the engine and by every plug-in
// library: class and family identifiers with the shared values, the small
// geometric types, the 2D affine transform and the power-of-two rule used
// for picture and buffer sizes. Plain values, no ownership, any thread.
#pragma once

#include <cstdint>

// Identifies a class: two 32-bit words, stored as word A then word B.
class ClassIdentC {
public:
    ClassIdentC() = default;
    ClassIdentC(uint32_t a, uint32_t b) : m_ui32A(a), m_ui32B(b) {}
    ClassIdentC(const ClassIdentC&) = default;
    ClassIdentC& operator=(const ClassIdentC&) = default;
    virtual ~ClassIdentC() = default;

    uint32_t get_a() const { return m_ui32A; }
    uint32_t get_b() const { return m_ui32B; }
    void set(uint32_t a, uint32_t b) { m_ui32A = a; m_ui32B = b; }

    bool operator==(const ClassIdentC& o) const { return m_ui32A == o.m_ui32A && m_ui32B == o.m_ui32B; }
    bool operator!=(const ClassIdentC& o) const { return !(*this == o); }

private:
    uint32_t m_ui32A = 0;
    uint32_t m_ui32B = 0;
};

// Identifies a kind (family) of class: one 32-bit word.
class FamilyIdentC {
public:
    FamilyIdentC() = default;
    FamilyIdentC(uint32_t v) : m_ui32Value(v) {} // NOLINT: ids are used as plain numbers
    FamilyIdentC(const FamilyIdentC&) = default;
    FamilyIdentC& operator=(const FamilyIdentC&) = default;
    virtual ~FamilyIdentC() = default;

    uint32_t get() const { return m_ui32Value; }
    void set(uint32_t v) { m_ui32Value = v; }

    bool operator==(const FamilyIdentC& o) const { return m_ui32Value == o.m_ui32Value; }
    bool operator!=(const FamilyIdentC& o) const { return !(*this == o); }

private:
    uint32_t m_ui32Value = 0;
};

// Shared identifier values. Never reused, never renumbered.
constexpr uint32_t FAMILY_NULL = 0x00000000;
constexpr uint32_t FAMILY_EFFECT = 0x01000000;
constexpr uint32_t FAMILY_IMPORTABLE = 0x02000000;
constexpr uint32_t FAMILY_IMAGE = 0x02000001;
constexpr uint32_t FAMILY_IMAGE_MAP = 0x02020305;
constexpr uint32_t FAMILY_GRAPHICS_DEVICE = 0x03000001;
constexpr uint32_t FAMILY_VIEWPORT = 0x03000002;
constexpr uint32_t FAMILY_GUI_DRAW = 0x03000003;
constexpr uint32_t FAMILY_BUFFER = 0x03000004;

inline const ClassIdentC CLASSID_NULL{0, 0};
inline const ClassIdentC CLASSID_SCENE_EFFECT{0, 10};
inline const ClassIdentC CLASSID_SCENE{0, 11};
inline const ClassIdentC CLASSID_SCENE_TO_IMAGE{0, 12};
inline const ClassIdentC CLASSID_DEFAULT_EFFECT{0, 100};
inline const ClassIdentC CLASSID_OPENGL_DEVICE{0, 10000};
inline const ClassIdentC CLASSID_OPENGL_VIEWPORT{0, 10001};
inline const ClassIdentC CLASSID_OPENGL_GUIDRAW{0, 10002};
inline const ClassIdentC CLASSID_OPENGL_BUFFER{0, 10003};

// Reasons passed to `initialize` of effects and importables.
constexpr uint32_t NOTIFY_START = 1;
constexpr uint32_t NOTIFY_DEVICE_CHANGED = 2;

// Format of a class id in messages: " (0x%08x, 0x%08x)".
constexpr const char* CLASSID_FORMAT = " (0x%08x, 0x%08x)";

class Vec2C {
public:
    Vec2C() = default;
    Vec2C(float x, float y) : x(x), y(y) {}

    // Exact comparison: documents rely on bit-equal values, not tolerances.
    bool operator==(const Vec2C& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2C& o) const { return !(*this == o); }
    Vec2C operator+(const Vec2C& o) const { return {x + o.x, y + o.y}; }
    Vec2C operator-(const Vec2C& o) const { return {x - o.x, y - o.y}; }
    Vec2C operator*(float s) const { return {x * s, y * s}; }

    float x = 0.0f;
    float y = 0.0f;
};

class Box2C {
public:
    Box2C() = default;
    Box2C(const Vec2C& first, const Vec2C& second) : m_rFirst(first), m_rSecond(second) {}

    // Per axis, first corner = smaller, second corner = larger coordinate.
    Box2C normalized() const;
    // Clips against a limit read as (min, max) without normalising it; a box
    // outside the limit collapses onto the nearest edge instead of emptying.
    Box2C clipped(const Box2C& limit) const;

    Vec2C m_rFirst;
    Vec2C m_rSecond;
};

struct ColorC {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// 2D affine transform, row-vector convention: rows 0 and 1 are the linear
// part, row 2 the translation; p' = (x*r0.x + y*r1.x + r2.x, x*r0.y + y*r1.y + r2.y).
// A * B applies A first, then B. A new matrix has all rows (0, 0).
class Affine2C {
public:
    Affine2C() = default;

    void set_identity();
    void set_trans(const Vec2C& t);
    void set_scale(const Vec2C& s);
    void set_rot(float radians);

    Vec2C transform(const Vec2C& p) const
    {
        return {p.x * m_rRows[0].x + p.y * m_rRows[1].x + m_rRows[2].x,
                p.x * m_rRows[0].y + p.y * m_rRows[1].y + m_rRows[2].y};
    }
    Affine2C operator*(const Affine2C& b) const;

    static Affine2C identity();
    static Affine2C trans(const Vec2C& t);
    static Affine2C scale(const Vec2C& s);
    static Affine2C rot(float radians);

    Vec2C m_rRows[3];
};

// Smallest power of two P >= n, replaced by P / 2 when n - P/2 < (P - n) / 2
// (integer divisions). P is 1 for n <= 1. 300 -> 256, 341 -> 512, 640 -> 512.
int32_t pick_power_of_two(int32_t n);
