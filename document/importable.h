// Base of everything a document imports (pictures, nested scenes, any data a
// plug-in can read). Importables live in the file list, reached through file
// handles. Slot order is binding for plug-ins.
#pragma once

#include <cstdint>

#include "document/editable_block.h"
#include "foundation/types.h"

class DeviceSetC;
class FileHandleC;
class FrameTimeC;

class ImportableC : public EditableBlockC {
public:
    ImportableC() = default;
    explicit ImportableC(EditableBlockC* liveObject) : EditableBlockC(liveObject) {}

    int32_t save(ChunkWriterC* writer) override = 0;                           // slot 14
    int32_t load(ChunkReaderC* reader) override = 0;                           // slot 15
    virtual const char* get_file_name() = 0;                                   // slot 16
    virtual bool import_file(const char* path, void* importContext);          // slot 17
    virtual bool create_new(uint32_t value);                                   // slot 18
    virtual bool edit_properties(uint32_t a, uint32_t b, uint32_t c);          // slot 19
    virtual bool can_create_new();                                             // slot 20
    virtual void initialize(uint32_t reason, DeviceSetC* devices, FrameTimeC* frameTime) = 0; // slot 21
    virtual void reserved_op(uint32_t a, uint32_t b, uint32_t c, uint32_t d);  // slot 22
    virtual int32_t get_reference_file_count();                                // slot 23
    virtual FileHandleC* get_reference_file(int32_t index);                    // slot 24
    virtual FamilyIdentC get_super_class_id() = 0;                             // slot 25
    virtual ClassIdentC get_class_id() = 0;                                    // slot 26
    virtual const char* get_class_name() = 0;                                  // slot 27
    virtual const char* get_info() = 0;                                        // slot 28
    virtual void evaluate(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime) = 0; // slot 29
    virtual int32_t get_duration(FrameTimeC* frameTime) = 0;                   // slot 30
    virtual float get_start_label(FrameTimeC* frameTime) = 0;                  // slot 31
    virtual float get_end_label(FrameTimeC* frameTime) = 0;                    // slot 32
    virtual ClassIdentC get_default_effect() = 0;                              // slot 33
    // Same class id and byte-equal file names.
    virtual bool equals(ImportableC* other);                                   // slot 34
};

// Image-map importables (FAMILY_IMAGE_MAP) append these three operations.
class ImageMapImportableC : public ImportableC {
public:
    using ImportableC::ImportableC;
    FamilyIdentC get_super_class_id() override { return FAMILY_IMAGE_MAP; }
    virtual uint16_t get_map_count() = 0;                                      // slot 35
    virtual const char* get_map_name(int32_t index) = 0;                       // slot 36
    // Four corner points in picture pixels: lower-left, lower-right,
    // upper-right, upper-left, as (x, y) pairs.
    virtual void get_map_rect(uint16_t index, uint16_t corners[8]) = 0;        // slot 37
};
