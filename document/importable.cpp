/*
 * Gives the answers an importable falls back on when its class does not override an operation,
 * together with a comparison by class and file name.
 */
#include "document/importable.h"

#include <cstring>

bool ImportableC::import_file(const char*, void*) { return false; }
bool ImportableC::create_new(uint32_t) { return false; }
bool ImportableC::edit_properties(uint32_t, uint32_t, uint32_t) { return true; }
bool ImportableC::can_create_new() { return false; }
void ImportableC::reserved_op(uint32_t, uint32_t, uint32_t, uint32_t) {}
int32_t ImportableC::get_reference_file_count() { return 0; }
FileHandleC* ImportableC::get_reference_file(int32_t) { return nullptr; }

bool ImportableC::equals(ImportableC* other)
{
    if (!other || other->get_class_id() != get_class_id())
        return false;
    const char* a = get_file_name();
    const char* b = other->get_file_name();
    // A null name counts as empty, so two objects of one class without names are equal.
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}
