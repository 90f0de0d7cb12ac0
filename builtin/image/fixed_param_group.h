// Common base of the R-Odava effect's "Render", "Border" and "Blur" groups:
// a parameter group with a fixed set of parameters, each stored in a chunk of
// its own id (version 2, holding exactly the parameter's own save output; no
// type code in front), after a chunk 0x1000 version 2 with the group's base
// part (name, flags). Loading accepts the chunks in any order and skips
// other ids and versions, so documents stay readable when a class gains or
// loses parameters.
//
// The derived class supplies its tables (chunk id per `get_param` index and
// the order `save` writes them in) and creates its parameters with
// `set_param`. It adds no virtual operation of its own here, so a derived
// group's operations come straight after the last slot of ParamGroupC.
//
// Ownership: a live group owns and releases its parameters; an undo copy
// starts with none and shares the live group's after `restore`. Single
// threaded, like every document object.
#pragma once

#include <cstdint>
#include <vector>

#include "builtin/image/image_ids.h"
#include "document/param_group.h"


// The stored layout of one group class. Tables are static and live as long
// as the program.
struct FixedGroupLayoutC {
    const uint32_t* m_pChunkIds = nullptr; // per get_param index
    const int32_t* m_pSaveOrder = nullptr; // get_param indexes, in save order
    int32_t m_i32Count = 0;
};

class FixedParamGroupC : public ParamGroupC {
public:
    ~FixedParamGroupC() override;                                          // slot 4

    // The base's copy, then each parameter's own copy from the other group's
    // parameter of the same index. The copied parameters keep notifying this
    // group, not the other one.
    void copy(EditableBlockC* other) override;                             // slot 6
    // The base's restore, then this group takes over the other's parameters.
    void restore(EditableBlockC* other) override;                          // slot 7
    int32_t save(ChunkWriterC* writer) override;                           // slot 14
    int32_t load(ChunkReaderC* reader) override;                           // slot 15
    int32_t get_param_count() override;                                    // slot 18
    ParamC* get_param(int32_t index) override;                             // slot 19

    // The stored chunk id of the parameter at index, 0 outside the range.
    uint32_t get_param_chunk_id(int32_t index) const;

protected:
    FixedParamGroupC(EffectC* parent, int32_t id, const char* name, const FixedGroupLayoutC& layout);
    FixedParamGroupC(EditableBlockC* liveObject, const FixedGroupLayoutC& layout);

    // Puts a newly created parameter at its index; the group owns it.
    void set_param(int32_t index, ParamC* param);
    ParamC* param_at(int32_t index) const { return m_rParams[static_cast<size_t>(index)]; }

private:
    bool same_layout(const FixedParamGroupC& other) const;

    const FixedGroupLayoutC& m_rLayout;
    std::vector<ParamC*> m_rParams;
};
