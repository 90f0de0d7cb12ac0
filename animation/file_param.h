// A file reference with a time offset and scale. The stored time chunk
// goes with the file, and without one whenever the offset is not 0 or the
// scale not 1; loading reads it with or without a file (older documents
// lack it). See param_base.h for ownership and threading.
#pragma once

#include <cstdint>

#include "animation/param_base.h"

class FileParamC : public ParamC {
public:
    FileParamC();
    FileParamC(ParamGroupC* parent, const char* name, const FamilyIdentC& superClassFilter,
               const ClassIdentC& classFilter, int32_t id, int32_t style, bool animatable);
    explicit FileParamC(EditableBlockC* liveObject);

    FileParamC* create() override;
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;
    void copy(EditableBlockC* other) override;
    void restore(EditableBlockC* other) override;
    int32_t save(ChunkWriterC* writer) override;
    int32_t load(ChunkReaderC* reader) override;
    int32_t get_type() override { return PT_FILE; }
    void set_increment(float increment) override;
    float get_increment() override;
    bool get_range(float* minimum, float* maximum) override;
    virtual int32_t set_file(int32_t time, FileHandleC* handle);                     // slot 37
    virtual void get_file(int32_t time, FileHandleC** handle, int32_t* fileTime);    // slot 38
    virtual FileHandleC* get_file_handle(int32_t time);                              // slot 39
    virtual FamilyIdentC get_super_class_filter();                                   // slot 40
    virtual ClassIdentC get_class_filter();                                          // slot 41
    virtual void set_super_class_filter(FamilyIdentC filter);                        // slot 42
    virtual void set_class_filter(ClassIdentC filter);                               // slot 43
    virtual int32_t set_time_offset(int32_t time, int32_t offset);                   // slot 44
    virtual int32_t set_time_scale(int32_t time, float scale);                       // slot 45
    virtual int32_t get_time_offset(int32_t time);                                   // slot 46
    virtual float get_time_scale(int32_t time);                                      // slot 47
    virtual int32_t get_file_duration(int32_t time, FrameTimeC* frameTime);          // slot 48
    virtual float get_file_start(int32_t time, FrameTimeC* frameTime);               // slot 49
    virtual float get_file_end(int32_t time, FrameTimeC* frameTime);                 // slot 50
    virtual int32_t file_changed(FileHandleC* handle);                               // slot 51
    virtual void add_file_references();                                              // slot 52

    // As stored (see ParamC::set_stored_header): any handle, whatever the
    // filters say, as the loader takes any.
    void set_stored_file(FileHandleC* handle, const FamilyIdentC& superClassFilter, const ClassIdentC& classFilter)
    {
        m_pHandle = handle;
        m_rSuperClassFilter = superClassFilter;
        m_rClassFilter = classFilter;
    }
    void set_stored_time(int32_t offset, float scale)
    {
        m_iTimeOffset = offset;
        m_fTimeScale = scale;
    }

private:
    void copy_fields(const FileParamC& from);
    // Offset or scale other than 0 and 1: stored even without a file.
    bool has_own_time() const;

    FileHandleC* m_pHandle = nullptr;
    FamilyIdentC m_rSuperClassFilter;
    ClassIdentC m_rClassFilter;
    int32_t m_iTimeOffset = 0;
    float m_fTimeScale = 1.0f;
};
