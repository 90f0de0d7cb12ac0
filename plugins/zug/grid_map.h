// "Zug Grid Map": an image map that splits a picture into a grid of named
// rectangles ("cell 1", "cell 2", ... row by row from the top), so an R-Odava
// effect can show one part of a picture through "Image Maps" and
// "Selection". Stored form: chunk 0x1000 version 1 holding the name
// (string), then u16 picture width, height, columns and rows.
#pragma once

#include <string>

#include "document/importable.h"

inline const ClassIdentC CLASSID_ZUG_GRID_MAP{0x5A554701, 0x47524944};

class ZugGridMapC : public ImageMapImportableC {
public:
    // At most this many cells, so a hostile document cannot ask for more.
    static constexpr int32_t MAX_CELLS = 4096;

    ZugGridMapC() = default;
    explicit ZugGridMapC(EditableBlockC* liveObject) : ImageMapImportableC(liveObject) {}

    ZugGridMapC* create() override { return new ZugGridMapC(); }
    EditableBlockC* create_for_undo(EditableBlockC* live) override { return new ZugGridMapC(live); }
    void copy(EditableBlockC* other) override;
    void restore(EditableBlockC* other) override { copy(other); }
    int32_t save(ChunkWriterC* writer) override;
    int32_t load(ChunkReaderC* reader) override;
    const char* get_file_name() override { return m_sName.c_str(); }
    bool create_new(uint32_t) override;
    bool can_create_new() override { return true; }
    void initialize(uint32_t, DeviceSetC*, FrameTimeC*) override {}
    ClassIdentC get_class_id() override { return CLASSID_ZUG_GRID_MAP; }
    const char* get_class_name() override { return "Zug Grid Map"; }
    const char* get_info() override;
    void evaluate(int32_t, DeviceSetC*, FrameTimeC*) override {}
    int32_t get_duration(FrameTimeC*) override { return -1; }
    float get_start_label(FrameTimeC*) override { return 0.0f; }
    float get_end_label(FrameTimeC*) override { return 0.0f; }
    ClassIdentC get_default_effect() override { return CLASSID_NULL; }
    uint16_t get_map_count() override;
    const char* get_map_name(int32_t index) override;
    void get_map_rect(uint16_t index, uint16_t corners[8]) override;

    void set_grid(const char* name, uint16_t width, uint16_t height, uint16_t columns, uint16_t rows);

private:
    std::string m_sName;
    uint16_t m_ui16Width = 0;
    uint16_t m_ui16Height = 0;
    uint16_t m_ui16Columns = 0;
    uint16_t m_ui16Rows = 0;
    std::string m_sMapName; // storage of the last get_map_name answer
    std::string m_sInfo;
};
