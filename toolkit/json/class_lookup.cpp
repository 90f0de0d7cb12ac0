// Classes named in JSON: see class_lookup.h.
#include "toolkit/json/class_lookup.h"

#include "classes/class_registry.h"

namespace zx::tools {

namespace {

// Finds the class a JSON node names and creates objects of it. resolve_class turns the node into a
// ClassChoiceC, which create_class then uses together with the kind the caller expects. Both fail
// at the node they were given or at one of its members, so a choice that is returned has a
// descriptor.
std::string trim_right(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

const char* kind_name(ClassKindE kind)
{
    switch (kind) {
    case ClassKindE::EFFECT: return "an effect";
    case ClassKindE::IMPORTABLE: return "an importable";
    case ClassKindE::DEVICE: return "a device driver";
    }
    // Reached for a kind the switch does not list.
    return "an object";
}

} // namespace

// "class" wins over "class_name": when the identifier is present, the name is neither compared nor
// needed for the lookup.
ClassChoiceC resolve_class(const JsonNodeC& node, ClassRegistryC* registry)
{
    ClassChoiceC choice;
    if (auto id = node.find("class")) {
        id->expect_array(2);
        choice.m_rId = ClassIdentC(id->item(0).as_u32(), id->item(1).as_u32());
        choice.m_pDesc = registry->find_classdesc(choice.m_rId);
        if (!choice.m_pDesc)
            id->fail("unknown class" + format_class_id(choice.m_rId));
        return choice;
    }
    if (!node.has("class_name"))
        node.fail("missing member \"class\" (or \"class_name\")");
    const JsonNodeC nameNode = node.at("class_name");
    const std::string name = nameNode.as_text();
    // The first pass wants an exact name and the second ignores trailing blanks. An exact match
    // anywhere in the registry thus beats an earlier one that differs in blanks; within a pass the
    // lowest index wins.
    for (int pass = 0; pass < 2 && !choice.m_pDesc; ++pass) {
        for (int32_t i = 0; i < registry->get_class_count(); ++i) {
            PluginClass::ClassDescC* desc = registry->get_classdesc_by_index(uint32_t(i));
            const char* descName = desc ? desc->get_name() : nullptr;
            if (!descName)
                continue;
            if (pass == 0 ? name == descName : trim_right(name) == trim_right(descName)) {
                choice.m_pDesc = desc;
                choice.m_rId = desc->get_class_id();
                break;
            }
        }
    }
    if (!choice.m_pDesc)
        nameNode.fail("unknown class \"" + name + "\"");
    return choice;
}

// Hands back a bare pointer that the caller has to put under an owner. A class of the wrong kind
// and one that cannot be created get different messages.
SharedBlockC* create_class(const JsonNodeC& node, const ClassChoiceC& choice, ClassKindE kind,
                           ClassRegistryC* registry)
{
    SharedBlockC* object = nullptr;
    switch (create_of_kind(registry, choice.m_rId, kind, &object)) {
    case CreateResultE::CREATED:
        return object;
    case CreateResultE::WRONG_KIND:
        node.fail("the class " + describe_class(choice) + " is not " + kind_name(kind) + " class");
    case CreateResultE::MISSING:
        break;
    }
    node.fail("the class " + describe_class(choice) + " cannot be created");
}

std::string describe_class(const ClassChoiceC& choice)
{
    // A choice without a descriptor, as for a class the registry lacks, is shown with an empty
    // name and its identifier.
    const char* name = choice.m_pDesc ? choice.m_pDesc->get_name() : nullptr;
    return std::string("\"") + (name ? name : "") + "\"" + format_class_id(choice.m_rId);
}

} // namespace zx::tools
