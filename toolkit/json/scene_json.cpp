// Scenes, layers, effects and groups as JSON: see scene_json.h.
#include "toolkit/json/scene_json.h"

#include <map>
#include <string>
#include <vector>

#include "animation/anim_key.h"
#include "animation/param.h"
#include "classes/class_registry.h"
#include "document/active_span.h"
#include "document/effect.h"
#include "document/layer.h"
#include "document/param_group.h"
#include "document/scene.h"
#include "foundation/chunk_status.h"
#include "toolkit/json/block_ptr.h"
#include "toolkit/json/build_context.h"
#include "toolkit/json/class_lookup.h"
#include "toolkit/json/object_io.h"
#include "toolkit/json/raw_json.h"
#include "toolkit/json/stand_in_classes.h"

namespace zx::tools {

namespace {

// ---- dump ----

// Group names of a new object of each effect class, to tell whether a
// stored group name still finds its group.
class DefaultGroupNamesC {
public:
    explicit DefaultGroupNamesC(ClassRegistryC* registry) : m_pRegistry(registry) {}

    // Creates at most one effect for each class id and keeps its group names for later calls. When
    // no effect can be created, an empty list is kept, so dump_effect then writes an index for
    // every group. The returned reference stays valid while other classes are added, because a
    // std::map does not move its entries.
    const std::vector<std::string>& of(const ClassIdentC& id)
    {
        const auto key = std::make_pair(id.get_a(), id.get_b());
        auto it = m_rNames.find(key);
        if (it != m_rNames.end())
            return it->second;
        std::vector<std::string> names;
        SharedBlockC* object = nullptr;
        if (create_of_kind(m_pRegistry, id, ClassKindE::EFFECT, &object) == CreateResultE::CREATED) {
            // Held only for this block; the names are copied into strings because the effect does
            // not outlive it.
            BlockPtrT<EffectC> effect(static_cast<EffectC*>(object));
            for (int32_t g = 0; g < effect->get_param_group_count(); ++g) {
                ParamGroupC* group = effect->get_param_group(g);
                // A missing group or name still takes a place as an empty string, so that a
                // position in the list equals the group's index.
                names.emplace_back(group && group->get_name() ? group->get_name() : "");
            }
        }
        return m_rNames.emplace(key, std::move(names)).first->second;
    }

private:
    ClassRegistryC* m_pRegistry;
    std::map<std::pair<uint32_t, uint32_t>, std::vector<std::string>> m_rNames;
};

// The index a group name finds among a new effect's groups; -1 for none or
// several.
int32_t find_unique(const std::vector<std::string>& names, const std::string& name)
{
    int32_t found = -1;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            // A second match makes the name useless as an address. Among "A", "B", "A", the name
            // "B" gives 1 and "A" gives -1.
            if (found >= 0)
                return -1;
            found = int32_t(i);
        }
    }
    return found;
}

JsonOutT dump_effect(EffectC* effect, DefaultGroupNamesC& defaults, const FileRefF& fileRef)
{
    const ClassIdentC id = effect->get_class_id();
    const char* className = effect->get_class_name();
    JsonOutT out = JsonOutT::object();
    out["class"] = JsonOutT::array({id.get_a(), id.get_b()});
    out["class_name"] = className ? className : "";
    if (auto* standIn = dynamic_cast<StandInEffectC*>(effect)) {
        out["body"] = raw_body_json(standIn->body().bytes());
        return out;
    }
    out["name"] = effect->get_name_text();
    out["flags"] = effect->get_flags();
    out["span"] = dump_span(effect->get_active_span());
    const std::vector<std::string>& names = defaults.of(id);
    JsonOutT groups = JsonOutT::array();
    for (int32_t g = 0; g < effect->get_param_group_count(); ++g) {
        ParamGroupC* group = effect->get_param_group(g);
        if (!group)
            continue;
        const std::string& groupName = group->get_name_text();
        JsonOutT j = JsonOutT::object();
        // The index is written when the name, looked up among a new effect's groups, does not lead
        // to this position. If group 0 of "A", "B" was renamed "C", find_unique gives -1, which
        // differs from 0, so "index": 0 is added. A group that kept a unique default name needs no
        // index.
        if (find_unique(names, groupName) != g)
            j["index"] = g;
        j["name"] = groupName;
        j["flags"] = group->get_flags();
        JsonOutT params = JsonOutT::array();
        for (int32_t p = 0; p < group->get_param_count(); ++p)
            if (ParamC* param = group->get_param(p))
                params.push_back(dump_param(param, fileRef));
        j["params"] = std::move(params);
        groups.push_back(std::move(j));
    }
    out["groups"] = std::move(groups);
    return out;
}

// ---- build ----

std::string quoted(const char* text)
{
    std::string out(1, '"');
    // A null name is shown as an empty pair of quotes, so the error messages can pass names on
    // without testing them.
    out += text ? text : "";
    out += '"';
    return out;
}

std::string group_list(EffectC* effect)
{
    std::string list;
    for (int32_t g = 0; g < effect->get_param_group_count(); ++g) {
        ParamGroupC* group = effect->get_param_group(g);
        list += (list.empty() ? "" : ", ") + quoted(group ? group->get_name() : "");
    }
    return list;
}

std::string param_list(ParamGroupC* group)
{
    std::string list;
    for (int32_t p = 0; p < group->get_param_count(); ++p) {
        ParamC* param = group->get_param(p);
        // Missing parameters are left out. The id follows each name in brackets, since an entry
        // can be addressed by either.
        if (param)
            list += (list.empty() ? "" : ", ") + quoted(param->get_name()) + " (" +
                    std::to_string(param->get_id()) + ")";
    }
    return list;
}

ParamGroupC* find_group(EffectC* effect, const JsonNodeC& node)
{
    // An index decides alone. A "name" beside it is not compared with the group's name here,
    // because build_group takes it as the new name to set.
    if (auto index = node.find("index")) {
        const int32_t i = index->as_i32();
        ParamGroupC* group = effect->get_param_group(i);
        if (!group)
            index->fail("the effect has no group " + std::to_string(i) + " (groups: " + group_list(effect) + ")");
        return group;
    }
    const JsonNodeC nameNode = node.at("name");
    const std::string name = nameNode.as_text();
    ParamGroupC* found = nullptr;
    for (int32_t g = 0; g < effect->get_param_group_count(); ++g) {
        ParamGroupC* group = effect->get_param_group(g);
        if (group && group->get_name() && name == group->get_name()) {
            // The loop goes on after the first match just to detect a second one. fail throws, so
            // no group is returned for an ambiguous name.
            if (found)
                nameNode.fail("several groups are called \"" + name + "\"; give its \"index\"");
            found = group;
        }
    }
    if (!found)
        nameNode.fail("unknown group \"" + name + "\" (groups: " + group_list(effect) + ")");
    return found;
}

// The index of the parameter a JSON entry addresses.
int32_t find_param(ParamGroupC* group, const JsonNodeC& node)
{
    const char* groupName = group->get_name();
    // The id wins over the name when both are given. The result is the position in the group, not
    // the id: a parameter with id 7 at position 2 gives 2.
    if (auto id = node.find("id")) {
        const int32_t wanted = id->as_i32();
        for (int32_t p = 0; p < group->get_param_count(); ++p) {
            ParamC* param = group->get_param(p);
            if (!param || param->get_id() != wanted)
                continue;
            // Beside an id, the name serves as a check that the entry means this parameter. A
            // parameter without a name matches only an empty one.
            if (auto name = node.find("name"))
                if (name->as_text() != (param->get_name() ? param->get_name() : ""))
                    name->fail("parameter " + std::to_string(wanted) + " of group " + quoted(groupName) + " is " +
                               quoted(param->get_name()) + ", not \"" + name->as_text() + "\"");
            return p;
        }
        id->fail("unknown parameter id " + std::to_string(wanted) + " in group " + quoted(groupName) +
                 " (parameters: " + param_list(group) + ")");
    }
    // Tested first so that the error mentions both ways to address a parameter; reading "name"
    // directly would not tell the user about "id".
    if (!node.has("name"))
        node.fail("missing member \"id\" (or \"name\")");
    const JsonNodeC nameNode = node.at("name");
    const std::string name = nameNode.as_text();
    int32_t found = -1;
    for (int32_t p = 0; p < group->get_param_count(); ++p) {
        ParamC* param = group->get_param(p);
        if (param && param->get_name() && name == param->get_name()) {
            // Ids are shown to the user as the way out, because names within a group need not be
            // unique.
            if (found >= 0)
                nameNode.fail("several parameters of group " + quoted(groupName) + " are called \"" + name +
                              "\"; give its \"id\"");
            found = p;
        }
    }
    if (found < 0)
        nameNode.fail("unknown parameter \"" + name + "\" in group " + quoted(groupName) + " (parameters: " +
                      param_list(group) + ")");
    return found;
}

void build_group(ParamGroupC* group, const JsonNodeC& node, const BuildContextC& context)
{
    node.expect_object({"index", "name", "flags", "params"});
    // With an index the name is a new value to store. Without one, find_group has already used it
    // to find the group, so there is nothing to change.
    if (node.has("index") && node.has("name"))
        group->set_name_text(node.at("name").as_text());
    if (auto flags = node.find("flags"))
        group->set_flags(flags->as_u32());
    // Without "params" the parameters stay as the class made them; the name and flags above have
    // been applied by then.
    auto params = node.find("params");
    if (!params)
        return;
    // Applied in the group's order, whatever the JSON's order.
    std::map<int32_t, JsonNodeC> byIndex;
    // Every entry is matched to its parameter before the first one is built, so an unknown or
    // repeated parameter is reported while all of them are still untouched.
    for (size_t i = 0; i < params->array_size(); ++i) {
        const JsonNodeC entry = params->item(i);
        if (!entry.is_object())
            entry.fail("expected an object");
        const int32_t index = find_param(group, entry);
        // The map is keyed by position, so a repeat is caught even when one entry gives the id and
        // the other the name. emplace keeps the first entry and reports false for the second.
        if (!byIndex.emplace(index, entry).second)
            entry.fail("the parameter " + quoted(group->get_param(index)->get_name()) + " is given twice");
    }
    for (const auto& [index, entry] : byIndex)
        build_param(group->get_param(index), entry, context);
}

// An effect given by its stored body: through its class's own `load`, or,
// when the registry lacks the class, as a stand-in that keeps the chunks.
EffectC* build_raw_effect(const JsonNodeC& node, const JsonNodeC& body, BuildContextC& context)
{
    // Name, flags, span and groups are refused beside "body", since the stored bytes are the sole
    // source of the effect's content here.
    node.expect_object({"class", "class_name", "body"});
    body.expect_object({"hex", "chunks"});
    const JsonNodeC idNode = node.at("class");
    idNode.expect_array(2);
    const ClassIdentC id(idNode.item(0).as_u32(), idNode.item(1).as_u32());
    const std::string className = node.has("class_name") ? node.at("class_name").as_text() : "";
    if (!context.registry()->find_classdesc(id)) {
        // Held until the body is read: a malformed one throws.
        BlockPtrT<StandInEffectC> effect(new StandInEffectC(id, className));
        effect->body().set_bytes(raw_chunk_body(body));
        return effect.release();
    }
    const ClassChoiceC choice = resolve_class(node, context.registry());
    BlockPtrT<EffectC> effect(
        static_cast<EffectC*>(create_class(node, choice, ClassKindE::EFFECT, context.registry())));
    // The lambda below needs a plain pointer, while the holder keeps ownership and frees the
    // effect if anything throws before release.
    EffectC* object = effect.get();
    const BodyLoadC result = load_body(context.registry(), raw_chunk_body(body),
                                       [object](ChunkReaderC* reader) { return object->load(reader); });
    // The reader's own errors are appended to the status, separated by semicolons, and the failure
    // is reported at "body". The unfinished effect goes with its holder.
    if (!chunk_ok(result.m_i32Status)) {
        std::string message = "the class " + describe_class(choice) + " cannot load this body (status " +
                              std::to_string(result.m_i32Status) + ")";
        for (const std::string& error : result.m_rErrors)
            message += "; " + error;
        body.fail(message);
    }
    // Each patch pairs a place to fill with an index, and the context supplies the handle for that
    // index. This comes after the status check, so nothing is patched for a body that failed to
    // load.
    for (const auto& [reference, index] : result.m_rPatches)
        *reference = context.handle_at(index);
    return effect.release();
}

EffectC* build_effect(const JsonNodeC& node, BuildContextC& context)
{
    // The presence of "body" selects the stored form, whatever the class; the members below are
    // then not read as a normal effect's.
    if (auto body = node.find("body"))
        return build_raw_effect(node, *body, context);
    node.expect_object({"class", "class_name", "name", "flags", "span", "groups"});
    const ClassChoiceC choice = resolve_class(node, context.registry());
    BlockPtrT<EffectC> effect(static_cast<EffectC*>(create_class(node, choice, ClassKindE::EFFECT, context.registry())));
    if (auto name = node.find("name"))
        effect->set_name_text(name->as_text());
    if (auto flags = node.find("flags"))
        effect->set_flags(flags->as_u32());
    if (auto span = node.find("span")) {
        // build_span uses its span without a null test, so an effect without one has to be refused
        // here.
        if (!effect->get_active_span())
            span->fail("the effect has no active span");
        build_span(effect->get_active_span(), *span, context);
    }
    if (auto groups = node.find("groups")) {
        // Keyed by the group itself, because one entry may reach it by index and another by name.
        // Looking up a new key gives false, which marks the group as not yet seen.
        std::map<ParamGroupC*, bool> seen;
        for (size_t i = 0; i < groups->array_size(); ++i) {
            const JsonNodeC entry = groups->item(i);
            if (!entry.is_object())
                entry.fail("expected an object");
            ParamGroupC* group = find_group(effect.get(), entry);
            if (seen[group])
                entry.fail("the group " + quoted(group->get_name()) + " is given twice");
            seen[group] = true;
            build_group(group, entry, context);
        }
    }
    // Ownership passes to the caller only here; until then the holder frees the effect when a
    // member is refused.
    return effect.release();
}

LayerC* build_layer(SceneC* scene, const JsonNodeC& node, BuildContextC& context)
{
    node.expect_object({"name", "flags", "span", "effects"});
    // The layer is given its scene at construction, but it is build_scene that adds it there once
    // it is complete.
    BlockPtrT<LayerC> layer(new LayerC(scene));
    if (auto name = node.find("name"))
        layer->set_name_text(name->as_text());
    if (auto flags = node.find("flags"))
        layer->set_flags(flags->as_u32());
    if (auto span = node.find("span"))
        build_span(layer->get_active_span(), *span, context);
    if (auto effects = node.find("effects")) {
        // All effects are built and held before the first is added, so a refused one leaves no
        // half-filled list, and the holders free the rest. For A, B, C the loop below adds C, then
        // B, then A, which leaves them in the order A, B, C.
        std::vector<BlockPtrT<EffectC>> made;
        for (size_t i = 0; i < effects->array_size(); ++i)
            made.emplace_back(build_effect(effects->item(i), context));
        // add_effect inserts at index 0: the last one goes in first.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            layer->add_effect(it->release());
    }
    return layer.release();
}

} // namespace

JsonOutT dump_span(ActiveSpanC* span)
{
    JsonOutT out = JsonOutT::object();
    // A null span is written as start 0 with no keys, so the members have the same shape either
    // way.
    out["start"] = span ? span->get_start() : 0;
    JsonOutT keys = JsonOutT::array();
    for (int32_t i = 0; span && i < span->get_key_count(); ++i) {
        AnimKeyC* key = span->get_key(i);
        if (!key)
            continue;
        JsonOutT k = JsonOutT::object();
        k["time"] = key->get_time();
        // The lowest bit is left out of the JSON, and build_span clears it too: stored flags of
        // 0x83 are written as 0x82.
        k["flags"] = key->get_flags() & 0xFE;
        keys.push_back(std::move(k));
    }
    out["keys"] = std::move(keys);
    return out;
}

void build_span(ActiveSpanC* span, const JsonNodeC& node, const BuildContextC& context)
{
    node.expect_object({"start", "keys", "on"});
    // The two forms fill the same list in different ways: "keys" stores entries with their flags
    // as given, "on" goes through add_key.
    if (node.has("keys") && node.has("on"))
        node.at("on").fail("give either \"keys\" or \"on\", not both");
    // Runs from the last key down so that a removal does not shift the ones still to be removed.
    // The old keys go even when the JSON has neither "keys" nor "on".
    for (int32_t i = span->get_key_count() - 1; i >= 0; --i)
        span->del_key(i);
    if (auto start = node.find("start"))
        span->set_start(context.time(*start));
    // Read back after the setter, so it is the start the span now holds, whether it was just given
    // or was there before.
    const int32_t start = span->get_start();
    // Key times are relative to the start; add_key takes absolute times.
    const auto add = [&](int32_t time) {
        // Added as unsigned numbers because signed overflow is undefined in C++, while this sum
        // wraps. A start of 480 and a time of 120 give 600.
        return span->add_key(static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(time)));
    };
    if (auto keys = node.find("keys")) {
        // Stored keys go in as the span's load takes them (keys at one time
        // with different flags included), sorted as its load's end sorts.
        std::vector<BlockPtrT<AnimKeyC>> stored;
        // Every entry is read into a holder first, so a malformed one throws before the span
        // receives any of the new keys.
        for (size_t i = 0; i < keys->array_size(); ++i) {
            const JsonNodeC key = keys->item(i);
            key.expect_object({"time", "flags"});
            BlockPtrT<AnimKeyC> k(new AnimKeyC());
            k->set_time(context.time(key.at("time")));
            // Missing flags count as 0. The lowest bit is cleared as in dump_span, so 5 is stored
            // as 4.
            k->set_flags(key.has("flags") ? key.at("flags").as_u8() & 0xFE : 0);
            stored.push_back(std::move(k));
        }
        // release hands each key over to the span. Sorting waits until all are in, so the JSON may
        // list them in any order.
        for (BlockPtrT<AnimKeyC>& k : stored)
            span->append_stored_key(k.release());
        span->sort_keys();
    }
    if (auto on = node.find("on")) {
        for (size_t i = 0; i < on->array_size(); ++i) {
            const JsonNodeC pair = on->item(i);
            // Both times must be present. They count from the start, so [0, 100] in a span that
            // starts at 50 reaches add_key as 50 and 150.
            if (!pair.is_array() || pair.array_size() != 2)
                pair.fail("expected [on time, off time]");
            add(context.time(pair.item(0)));
            add(context.time(pair.item(1)));
        }
    }
}

JsonOutT dump_scene(SceneC* scene, ClassRegistryC* registry, const FileRefF& fileRef)
{
    // One cache serves the whole dump, so effects of the same class in different layers share a
    // single lookup of default names.
    DefaultGroupNamesC defaults(registry);
    const ColorC* color = scene->get_layout_color();
    JsonOutT out = JsonOutT::object();
    out["name"] = scene->get_name_text();
    out["width"] = scene->get_width();
    out["height"] = scene->get_height();
    out["length"] = scene->get_length();
    out["beats_per_min"] = scene->get_beats_per_min();
    out["tick_rate_factor"] = scene->get_tick_rate_factor();
    out["timing_word"] = scene->get_timing_word();
    out["label_factor"] = scene->get_label_factor();
    out["flags"] = scene->get_scene_flags();
    // The order r, g, b, a is the one build_scene reads back by position.
    out["layout_color"] = JsonOutT::array(
        {float_value(color->r), float_value(color->g), float_value(color->b), float_value(color->a)});
    JsonOutT layers = JsonOutT::array();
    for (int32_t i = 0; i < scene->get_layer_count(); ++i) {
        LayerC* layer = scene->get_layer(i);
        if (!layer)
            continue;
        JsonOutT l = JsonOutT::object();
        l["name"] = layer->get_name_text();
        l["flags"] = layer->get_flags();
        l["span"] = dump_span(layer->get_active_span());
        JsonOutT effects = JsonOutT::array();
        for (int32_t k = 0; k < layer->get_effect_count(); ++k)
            if (EffectC* effect = layer->get_effect(k))
                effects.push_back(dump_effect(effect, defaults, fileRef));
        l["effects"] = std::move(effects);
        layers.push_back(std::move(l));
    }
    out["layers"] = std::move(layers);
    JsonOutT markers = JsonOutT::array();
    for (int32_t i = 0; i < scene->get_marker_count(); ++i) {
        const SceneMarkerC* marker = scene->get_marker(i);
        JsonOutT m = JsonOutT::object();
        m["time"] = marker->m_i32Time;
        m["name"] = marker->m_sName;
        markers.push_back(std::move(m));
    }
    out["markers"] = std::move(markers);
    return out;
}

void build_scene(SceneC* scene, const JsonNodeC& node, BuildContextC& context)
{
    node.expect_object({"name", "width", "height", "length", "beats_per_min", "tick_rate_factor", "timing_word",
                        "label_factor", "flags", "layout_color", "layers", "markers"});
    // Gives the JSON's number, or the current one when the member is absent. The setters below
    // take several values in one call, so a lone "width" of 640 must be passed together with the
    // height the scene already has.
    const auto i32 = [&](const char* key, int32_t current) {
        auto member = node.find(key);
        return member ? member->as_i32() : current;
    };
    if (auto name = node.find("name"))
        scene->set_name_text(name->as_text());
    scene->set_size(i32("width", scene->get_width()), i32("height", scene->get_height()));
    scene->set_timing(i32("beats_per_min", scene->get_beats_per_min()),
                      i32("tick_rate_factor", scene->get_tick_rate_factor()),
                      i32("label_factor", scene->get_label_factor()), i32("timing_word", scene->get_timing_word()));
    // The factor is read back from the scene, so this has to follow set_timing. It also has to
    // come before the length, markers and layers, whose times all go through the context.
    const int32_t outerFactor = context.tick_rate_factor();
    context.set_tick_rate_factor(scene->get_tick_rate_factor());
    if (auto length = node.find("length"))
        scene->set_length(context.time(*length));
    if (auto flags = node.find("flags"))
        scene->set_scene_flags(flags->as_u32());
    if (auto color = node.find("layout_color")) {
        // Checked before the items are read, so a wrong count is reported on the colour as a
        // whole.
        if (!color->is_array() || color->array_size() != 4)
            color->fail("expected [r, g, b, a]");
        scene->set_layout_color({color->item(0).as_f32(), color->item(1).as_f32(), color->item(2).as_f32(),
                                 color->item(3).as_f32()});
    }
    if (auto markers = node.find("markers")) {
        // Times are compared after conversion by the context, so two entries that are written
        // differently but give the same number are refused as well.
        std::map<int32_t, bool> seen;
        for (size_t i = 0; i < markers->array_size(); ++i) {
            const JsonNodeC marker = markers->item(i);
            marker.expect_object({"time", "name"});
            const int32_t time = context.time(marker.at("time"));
            if (seen[time])
                marker.at("time").fail("two markers at time " + std::to_string(time));
            seen[time] = true;
            // A marker needs a time, but its name may be left out and is then empty.
            const auto name = marker.find("name");
            scene->add_marker(time, name ? name->as_text() : std::string());
        }
        // Needed because markers are added in the JSON's order, which need not follow time.
        scene->sort_markers();
    }
    // Each layer is added as soon as it is built, in the JSON's order, so when a later one is
    // refused the earlier ones are already in the scene.
    if (auto layers = node.find("layers"))
        for (size_t i = 0; i < layers->array_size(); ++i)
            scene->add_layer(build_layer(scene, layers->item(i), context));
    // The caller gets its own factor back, so the times it reads after this scene are not
    // converted with the scene's.
    context.set_tick_rate_factor(outerFactor);
}

} // namespace zx::tools
