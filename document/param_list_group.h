// The ready-made parameter group: an ordered list of parameters that the
// effect creates and adds in its constructor. A live group owns and releases
// its parameters; an undo copy shares them. Stored form: chunk 0x1000 with
// the base part, then one chunk 0x2000 + id per parameter (u32 type, then the
// parameter's own chunks). Chunks for parameters the group lacks, and those
// whose stored type differs, are skipped, so classes stay readable when
// their parameters change.
#pragma once

#include <cstdint>
#include <vector>

#include "document/document_ids.h"
#include "document/param_group.h"

class ParamListGroupC : public ParamGroupC {
public:
    ParamListGroupC() = default;
    explicit ParamListGroupC(EditableBlockC* liveObject) : ParamGroupC(liveObject) {}
    ParamListGroupC(EffectC* parent, const char* name, int32_t id);
    ~ParamListGroupC() override;                                           // slot 4

    static ParamListGroupC* create_group(EffectC* parent, const char* name, int32_t id);

    ParamListGroupC* create() override;                                    // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override;  // slot 5
    // Afterwards the list mirrors the other's, in its order. A parameter of
    // this group with the same id and type as one of the other's is copied
    // in place and keeps its address (effects hold pointers to the
    // parameters they made); the other's remaining parameters are
    // duplicated, this group's remaining ones released.
    void copy(EditableBlockC* other) override;                             // slot 6
    void restore(EditableBlockC* other) override;                          // slot 7
    int32_t save(ChunkWriterC* writer) override;                           // slot 14
    int32_t load(ChunkReaderC* reader) override;                           // slot 15
    int32_t get_param_count() override;                                    // slot 18
    ParamC* get_param(int32_t index) override;                             // slot 19
    virtual void add_param(ParamC* param);                                 // slot 29
    // Takes the entry out without releasing it; the caller owns it then.
    virtual void remove_param(int32_t index);                              // slot 30
    virtual ParamC* find_param(int32_t id);                                // slot 31

private:
    void release_params();

    std::vector<ParamC*> m_rParams;
};

