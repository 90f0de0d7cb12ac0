// Fixtures of the R-Odava tests: a picture importable of a given size, an
// image-map importable with named rectangles, an effect that records the
// notifications it receives, a recorder of the render group's call
// sequences, and helpers that run a group's or effect's stored form through
// the memory writer and reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "animation/param.h"
#include "document/effect.h"
#include "document/image_importable.h"
#include "document/importable.h"
#include "foundation/memory_chunk_writer.h"

namespace zxtest {

// The parameter as the class a test expects; a parameter of another class
// fails the test instead of being used as the wrong type.
template <class T>
T* param_as(ParamC* p)
{
    if (auto* t = dynamic_cast<T*>(p))
        return t;
    ADD_FAILURE() << "not the expected parameter class: " << (p ? p->get_name() : "(none)");
    static T s_rSpare;
    return &s_rSpare;
}

// A picture of width x height that draws nothing itself; counts evaluate
// calls and remembers the last file time. bind_texture is left to subclasses.
class StubImageC : public ImageImportableC {
public:
    static const ClassIdentC CLASS_ID;

    StubImageC(float width, float height) : m_fWidth(width), m_fHeight(height) {}

    StubImageC* create() override { return new StubImageC(m_fWidth, m_fHeight); }
    EditableBlockC* create_for_undo(EditableBlockC*) override { return create(); }
    void copy(EditableBlockC*) override {}
    void restore(EditableBlockC*) override {}
    int32_t save(ChunkWriterC*) override { return 0; }
    int32_t load(ChunkReaderC*) override { return 0; }
    const char* get_file_name() override { return "picture.jpg"; }
    void initialize(uint32_t, DeviceSetC*, FrameTimeC*) override {}
    ClassIdentC get_class_id() override { return CLASS_ID; }
    const char* get_class_name() override { return "Stub Picture"; }
    const char* get_info() override { return ""; }
    void evaluate(int32_t time, DeviceSetC*, FrameTimeC*) override
    {
        ++m_i32Evaluations;
        m_i32LastTime = time;
    }
    int32_t get_duration(FrameTimeC*) override { return -1; }
    float get_start_label(FrameTimeC*) override { return 0.0f; }
    float get_end_label(FrameTimeC*) override { return 0.0f; }
    ClassIdentC get_default_effect() override { return CLASSID_NULL; }
    float get_width() override { return m_fWidth; }
    float get_height() override { return m_fHeight; }
    int32_t get_data_width() override { return int32_t(m_fWidth); }
    int32_t get_data_height() override { return int32_t(m_fHeight); }
    int32_t get_data_pitch() override { return int32_t(m_fWidth); }
    int32_t get_data_bpp() override { return 32; }
    void* get_data() override { return nullptr; }
    void bind_texture(DeviceBaseC*, uint32_t flags) override { m_ui32BindFlags = flags; }

    float m_fWidth;
    float m_fHeight;
    int32_t m_i32Evaluations = 0;
    int32_t m_i32LastTime = 0;
    uint32_t m_ui32BindFlags = 0;
};

// Image maps: one named rectangle per entry, corners in picture pixels in
// the order lower-left, lower-right, upper-right, upper-left.
class StubImageMapC : public ImageMapImportableC {
public:
    static const ClassIdentC CLASS_ID;
    struct MapC {
        std::string m_sName;
        uint16_t m_rCorners[8];
    };

    StubImageMapC* create() override { return new StubImageMapC(); }
    EditableBlockC* create_for_undo(EditableBlockC*) override { return create(); }
    void copy(EditableBlockC*) override {}
    void restore(EditableBlockC*) override {}
    int32_t save(ChunkWriterC*) override { return 0; }
    int32_t load(ChunkReaderC*) override { return 0; }
    const char* get_file_name() override { return "maps.map"; }
    void initialize(uint32_t, DeviceSetC*, FrameTimeC*) override {}
    ClassIdentC get_class_id() override { return CLASS_ID; }
    const char* get_class_name() override { return "Stub Image Map"; }
    const char* get_info() override { return ""; }
    void evaluate(int32_t, DeviceSetC*, FrameTimeC*) override {}
    int32_t get_duration(FrameTimeC*) override { return -1; }
    float get_start_label(FrameTimeC*) override { return 0.0f; }
    float get_end_label(FrameTimeC*) override { return 0.0f; }
    ClassIdentC get_default_effect() override { return CLASSID_NULL; }
    uint16_t get_map_count() override { return uint16_t(m_rMaps.size()); }
    const char* get_map_name(int32_t index) override { return m_rMaps.at(size_t(index)).m_sName.c_str(); }
    void get_map_rect(uint16_t index, uint16_t corners[8]) override
    {
        for (int i = 0; i < 8; ++i)
            corners[i] = m_rMaps.at(index).m_rCorners[i];
    }

    std::vector<MapC> m_rMaps;
};

// An effect without groups that records its update_notify calls as
// "group param time".
class NotifyRecorderEffectC : public EffectC {
public:
    NotifyRecorderEffectC* create() override { return new NotifyRecorderEffectC(); }
    EditableBlockC* create_for_undo(EditableBlockC*) override { return create(); }
    int32_t get_param_group_count() override { return 0; }
    ParamGroupC* get_param_group(int32_t) override { return nullptr; }
    ClassIdentC get_class_id() override { return ClassIdentC(0x7E57, 1); }
    const char* get_class_name() override { return "Notify Recorder"; }
    void set_default_file(int32_t, FileHandleC*) override {}
    ParamC* get_default_param(int32_t) override { return nullptr; }
    uint32_t update_notify(int32_t groupId, int32_t paramId, int32_t time) override
    {
        m_rCalls.push_back(std::to_string(groupId) + " " + std::to_string(paramId) + " " + std::to_string(time));
        return 7;
    }
    bool hit_test(const Vec2C&) override { return false; }
    void initialize(uint32_t, DeviceSetC*, FrameTimeC*) override {}
    void render(int32_t, DeviceSetC*, FrameTimeC*) override {}
    Box2C get_bbox() override { return {}; }
    Affine2C* get_transform() override { return &m_rTM; }

    std::vector<std::string> m_rCalls;
    Affine2C m_rTM;
};

// Records the render group's OpenGL calls as text, hexadecimal enumerants
// ("enable 0x0be2", "blend_func 0x0302 0x0303", "clear 0x0100").
class GLRecorderC {
public:
    void enable(uint32_t cap) { add("enable " + hex(cap)); }
    void disable(uint32_t cap) { add("disable " + hex(cap)); }
    void color_mask(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        add("color_mask " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + " " +
            std::to_string(a));
    }
    void shade_model(uint32_t mode) { add("shade_model " + hex(mode)); }
    void blend_func(uint32_t src, uint32_t dst) { add("blend_func " + hex(src) + " " + hex(dst)); }
    void alpha_func(uint32_t func, float ref) { add("alpha_func " + hex(func) + " " + num(ref)); }
    void depth_func(uint32_t func) { add("depth_func " + hex(func)); }
    void depth_mask(uint8_t flag) { add("depth_mask " + std::to_string(flag)); }
    void stencil_func(uint32_t func, int32_t ref, uint32_t mask)
    {
        add("stencil_func " + hex(func) + " " + std::to_string(ref) + " " + hex(mask));
    }
    void stencil_op(uint32_t a, uint32_t b, uint32_t c) { add("stencil_op " + hex(a) + " " + hex(b) + " " + hex(c)); }
    void logic_op(uint32_t op) { add("logic_op " + hex(op)); }
    void cull_face(uint32_t face) { add("cull_face " + hex(face)); }
    void polygon_offset(float f, float u) { add("polygon_offset " + num(f) + " " + num(u)); }
    void line_width(float w) { add("line_width " + num(w)); }
    void point_size(float s) { add("point_size " + num(s)); }
    void line_stipple(int32_t factor, uint16_t pattern)
    {
        add("line_stipple " + std::to_string(factor) + " " + hex(pattern));
    }
    void light_model_ambient(const float* c)
    {
        add("light_model_ambient " + num(c[0]) + " " + num(c[1]) + " " + num(c[2]) + " " + num(c[3]));
    }
    void clear_color(float r, float g, float b, float a)
    {
        add("clear_color " + num(r) + " " + num(g) + " " + num(b) + " " + num(a));
    }
    void clear_depth(double d) { add("clear_depth " + num(float(d))); }
    void clear_stencil(int32_t v) { add("clear_stencil " + std::to_string(v)); }
    void clear(uint32_t mask) { add("clear " + hex(mask)); }

    // Calls whose text starts with the prefix.
    std::vector<std::string> starting_with(const std::string& prefix) const;
    static std::string hex(uint32_t v);
    static std::string num(float v);

    std::vector<std::string> m_rCalls;

private:
    void add(std::string call) { m_rCalls.push_back(std::move(call)); }
};

// An object's save output inside a chunk 0x2000 version 1 of a document.
std::vector<uint8_t> save_wrapped(EditableBlockC* object);
// Opens such a document, enters the chunk and calls the object's load;
// returns the load's status.
int32_t load_wrapped(const std::vector<uint8_t>& data, EditableBlockC* object);

struct ChunkInfoC {
    uint32_t m_ui32Id;
    uint32_t m_ui32Version;
    uint32_t m_ui32Offset; // of the header
    uint32_t m_ui32Size;   // header included
};
// The chunks directly inside the single top-level chunk of such a document.
std::vector<ChunkInfoC> inner_chunks(const std::vector<uint8_t>& data);

// Builds a document whose top-level chunk 0x2000 version 1 holds chunks
// written by hand, for stored forms a save would not produce.
class GroupDocC {
public:
    GroupDocC()
    {
        m_rWriter.open();
        m_rWriter.start_chunk(0x2000, 1);
    }
    ChunkWriterC* begin(uint32_t id, uint32_t version)
    {
        m_rWriter.start_chunk(id, version);
        return &m_rWriter;
    }
    void end() { m_rWriter.complete_chunk(); }
    std::vector<uint8_t> finish()
    {
        m_rWriter.complete_chunk();
        m_rWriter.close();
        return m_rWriter.take_data();
    }

private:
    MemoryChunkWriterC m_rWriter;
};

} // namespace zxtest
