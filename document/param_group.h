// A named group of an effect's parameters: one section in an editor, one
// chunk in a document, and the path by which a parameter change reaches the
// effect. Note the slot order differs from EffectC: `get_name` precedes
// `set_name`. Binding for plug-ins.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "document/editable_block.h"

class EffectC;
class ParamC;

class ParamGroupC : public EditableBlockC {
public:
    ParamGroupC() = default;
    explicit ParamGroupC(EditableBlockC* liveObject) : EditableBlockC(liveObject) {}
    ParamGroupC(EffectC* parent, int32_t id) : m_i32Id(id), m_pParent(parent) {}
    ~ParamGroupC() override = default;                                    // slot 4

    ParamGroupC* create() override = 0;                                   // slot 0
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override = 0; // slot 5
    void copy(EditableBlockC* other) override;                            // slot 6
    void restore(EditableBlockC* other) override;                         // slot 7
    int32_t save(ChunkWriterC* writer) override;                          // slot 14: base part
    int32_t load(ChunkReaderC* reader) override;                          // slot 15: base part
    virtual const char* get_name();                                       // slot 16
    virtual void set_name(const char* name);                              // slot 17
    virtual int32_t get_param_count() = 0;                                // slot 18
    virtual ParamC* get_param(int32_t index) = 0;                         // slot 19
    virtual uint32_t update_notify(int32_t paramId, int32_t time);        // slot 20
    virtual int32_t get_id();                                             // slot 21
    virtual void set_id(int32_t id);                                      // slot 22
    virtual EffectC* get_parent();                                        // slot 23
    virtual void set_flags(uint32_t flags);                               // slot 24
    virtual void add_flags(uint32_t flags);                               // slot 25
    virtual void del_flags(uint32_t flags);                               // slot 26
    virtual void toggle_flags(uint32_t flags);                            // slot 27
    virtual uint32_t get_flags();                                         // slot 28

    void set_parent(EffectC* parent) { m_pParent = parent; }
    // The stored name whole, NUL bytes included (get_name stops at the
    // first). Not slots: plug-ins built earlier are unaffected.
    const std::string& get_name_text() const { return m_sName; }
    void set_name_text(std::string name) { m_sName = std::move(name); }

protected:
    std::string m_sName;
    uint32_t m_ui32Flags = 0x40;
    int32_t m_i32Id = 0;
    EffectC* m_pParent = nullptr;
};
