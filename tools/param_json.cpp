// Parameters and key tracks as JSON: see param_json.h.
#include "tools/param_json.h"

#include <map>
#include <optional>
#include <string>

#include "animation/anim_key.h"
#include "animation/anim_track.h"
#include "animation/param.h"
#include "tools/build_context.h"

namespace zx::tools {

namespace {

// ---- shapes ----

JsonOutT vec_json(const Vec2C& v) { return JsonOutT::array({float_value(v.x), float_value(v.y)}); }

// The order r, g, b, a is the one read_color() expects, so a dumped colour can be built again.
JsonOutT color_json(const ColorC& c)
{
    return JsonOutT::array({float_value(c.r), float_value(c.g), float_value(c.b), float_value(c.a)});
}

Vec2C read_vec(const JsonNodeC& node)
{
    // The length must match exactly: [1, 2, 3] is refused, not cut to two numbers.
    if (!node.is_array() || node.array_size() != 2)
        node.fail("expected [x, y]");
    return {node.item(0).as_f32(), node.item(1).as_f32()};
}

ColorC read_color(const JsonNodeC& node)
{
    if (!node.is_array() || node.array_size() != 4)
        node.fail("expected [r, g, b, a]");
    return {node.item(0).as_f32(), node.item(1).as_f32(), node.item(2).as_f32(), node.item(3).as_f32()};
}

// Serves error messages only; in the JSON a parameter's type is the number itself.
const char* type_name(int32_t type)
{
    switch (type) {
    case PT_INTEGER: return "integer";
    case PT_FLOAT: return "float";
    case PT_VECTOR2: return "vector";
    case PT_COLOR: return "colour";
    case PT_FILE: return "file";
    default: return "unknown";
    }
}

// The parameter's own fields, read with PF_ANIMATED lifted for the moment.
class StaticViewC {
public:
    // While PF_ANIMATED is set, a parameter's getters may answer from its key track. Clearing the
    // bit makes value_at(0) give the parameter's own value. The whole flag word is saved, not just
    // the one bit.
    explicit StaticViewC(ParamC* param) : m_pParam(param), m_ui32Flags(param->get_flags())
    {
        m_pParam->set_flags(m_ui32Flags & ~PF_ANIMATED);
    }
    // Writes the saved word back, so any flag changed while the view existed is undone. The
    // parameter must outlive the view.
    ~StaticViewC() { m_pParam->set_flags(m_ui32Flags); }
    StaticViewC(const StaticViewC&) = delete;
    StaticViewC& operator=(const StaticViewC&) = delete;

private:
    ParamC* m_pParam;
    uint32_t m_ui32Flags;
};

// ---- dump ----

JsonOutT dump_track(AnimTrackC* track, const FileRefF& fileRef)
{
    JsonOutT keys = JsonOutT::array();
    for (int32_t i = 0; i < track->get_key_count(); ++i) {
        AnimKeyC* key = track->get_key(i);
        JsonOutT k = JsonOutT::object();
        k["time"] = key->get_time();
        // Bit 0 is left out of the dump: flags of 17 are written as 16. build_track_key() masks
        // the same bit when it reads them back.
        k["flags"] = key->get_flags() & 0xFE;
        // The kind of key decides which members are written, and build_track_key() accepts just
        // those for that kind. A key of neither kind keeps only its time and flags.
        if (ValueKeyC* v = as_value_key(key)) {
            JsonOutT values = JsonOutT::array();
            for (int32_t c = 0; c < v->channels(); ++c)
                values.push_back(float_value(v->values()[c]));
            k["value"] = std::move(values);
            k["ease_in"] = float_value(v->get_ease_in());
            k["ease_out"] = float_value(v->get_ease_out());
            k["tension"] = float_value(v->get_tension());
            k["continuity"] = float_value(v->get_continuity());
            k["bias"] = float_value(v->get_bias());
        } else if (FileRefKeyC* f = as_file_key(key)) {
            k["file"] = fileRef(f->get_file());
            k["time_offset"] = f->get_time_offset();
            k["time_scale"] = float_value(f->get_time_scale());
        }
        keys.push_back(std::move(k));
    }
    JsonOutT out = JsonOutT::object();
    out["channels"] = track->get_channel_count();
    out["key_type"] = track->get_key_type();
    out["start"] = track->get_start_behaviour();
    out["end"] = track->get_end_behaviour();
    out["keys"] = std::move(keys);
    return out;
}

// ---- build: tracks ----

int32_t read_behaviour(const JsonNodeC& node)
{
    // Three behaviours can be given by name. A number is taken as well, which covers values that
    // have no name here.
    if (node.is_string()) {
        const std::string name = node.as_text();
        if (name == "constant")
            return OOR_CONSTANT;
        if (name == "repeat")
            return OOR_REPEAT;
        if (name == "loop")
            return OOR_LOOP;
        node.fail("expected \"constant\", \"repeat\", \"loop\" or a number");
    }
    return node.as_u8();
}

// A key's channel values from `count` floats of JSON.
void set_key_values(ValueKeyC* key, const JsonNodeC& node)
{
    const int32_t channels = key->channels();
    // This test comes first because the local array below has only TRACK_MAX_CHANNELS places for
    // the loop to fill.
    if (channels > TRACK_MAX_CHANNELS)
        node.fail("the track has " + std::to_string(channels) + " channels");
    // One number per channel, no more and no fewer: a track of two channels takes [1, 0.5] and
    // refuses [1].
    if (!node.is_array() || node.array_size() != size_t(channels))
        node.fail("expected an array of " + std::to_string(channels) + " channel values");
    float values[TRACK_MAX_CHANNELS] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t c = 0; c < channels; ++c)
        values[c] = node.item(size_t(c)).as_f32();
    key->set_value(values);
}

// Adds a key at a time no other key has.
AnimKeyC* add_track_key(AnimTrackC* track, const JsonNodeC& timeNode, const BuildContextC& context)
{
    const int32_t time = context.time(timeNode);
    // The time is looked up before the key is added, so a second key at the same time is an error
    // at its own place in the JSON instead of a silent replacement or a pair in no certain order.
    if (track->find_key(time))
        timeNode.fail("two keys at time " + std::to_string(time));
    return track->add_key(time);
}

void build_track_key(AnimTrackC* track, const JsonNodeC& node, const BuildContextC& context)
{
    // Members of both key kinds pass here, because the kind is known only once the track has made
    // the key. Those of the wrong kind are refused further down.
    node.expect_object({"time", "flags", "value", "ease_in", "ease_out", "tension", "continuity", "bias", "file",
                        "time_offset", "time_scale"});
    AnimKeyC* key = add_track_key(track, node.at("time"), context);
    // Has to precede the KF_FILE tests below, which read the flags back from the key. Without
    // "flags" the key keeps those that add_key() gave it.
    if (auto flags = node.find("flags"))
        key->set_flags(flags->as_u8() & 0xFE);
    if (ValueKeyC* v = as_value_key(key)) {
        for (const char* member : {"file", "time_offset", "time_scale"})
            if (node.has(member))
                node.at(member).fail("a key of a value track has no file");
        // The file flag has to agree with the kind of key the track made: a value key must not
        // carry it, and a file key must. Flags of 16 are thus refused here but accepted in the
        // other branch.
        if (key->get_flags() & KF_FILE)
            node.at("flags").fail("a key of a value track cannot carry the file flag (16)");
        // From here on each member is optional, and one that is absent leaves the new key's own
        // setting alone.
        if (auto value = node.find("value"))
            set_key_values(v, *value);
        if (auto x = node.find("ease_in")) v->set_ease_in(x->as_f32());
        if (auto x = node.find("ease_out")) v->set_ease_out(x->as_f32());
        if (auto x = node.find("tension")) v->set_tension(x->as_f32());
        if (auto x = node.find("continuity")) v->set_continuity(x->as_f32());
        if (auto x = node.find("bias")) v->set_bias(x->as_f32());
    } else if (FileRefKeyC* f = as_file_key(key)) {
        for (const char* member : {"value", "ease_in", "ease_out", "tension", "continuity", "bias"})
            if (node.has(member))
                node.at(member).fail("a key of a file track has no value");
        // Also catches a key whose flags the JSON left out, if the track did not set the file flag
        // itself.
        if (!(key->get_flags() & KF_FILE))
            node.at("flags").fail("a key of a file track needs the file flag (16)");
        if (auto file = node.find("file"))
            f->set_file(context.file(*file));
        if (auto x = node.find("time_offset")) f->set_time_offset(x->as_i32());
        if (auto x = node.find("time_scale")) f->set_time_scale(x->as_f32());
    }
}

void clear_track(AnimTrackC* track)
{
    // Goes from the last key to the first, so that a removal never shifts the index of a key still
    // to be removed.
    for (int32_t i = track->get_key_count() - 1; i >= 0; --i)
        track->remove_key(i);
}

void build_track(AnimTrackC* track, const JsonNodeC& node, const BuildContextC& context)
{
    node.expect_object({"channels", "key_type", "start", "end", "keys"});
    // The old keys go before the key type changes, so none made under the old type stays in the
    // track.
    clear_track(track);
    if (auto type = node.find("key_type"))
        track->set_key_type(type->as_i32());
    // The channel count follows from the key type and is not set, only compared. The test must
    // come after set_key_type(), or it would compare with the count of the previous type.
    if (auto channels = node.find("channels"))
        if (channels->as_i32() != track->get_channel_count())
            channels->fail("a track of key type " + std::to_string(track->get_key_type()) + " has " +
                           std::to_string(track->get_channel_count()) + " channels");
    if (auto start = node.find("start"))
        track->set_start_behaviour(read_behaviour(*start));
    if (auto end = node.find("end"))
        track->set_end_behaviour(read_behaviour(*end));
    if (auto keys = node.find("keys"))
        for (size_t i = 0; i < keys->array_size(); ++i)
            build_track_key(track, keys->item(i), context);
    // The JSON may list keys in any order, so they are sorted first; the tangents are worked out
    // last, when every key has its final value and neighbours.
    track->sort_keys();
    track->update_tangents();
}

// "keys": [[time, value], ...] with "interp", "start", "end" beside it.
void build_key_shorthand(ParamC* param, const JsonNodeC& node, const BuildContextC& context)
{
    AnimTrackC* track = param->get_track();
    const int32_t type = param->get_type();
    // Without "interp", integers hold their value from key to key, file keys carry only the file
    // flag, and the other types are smooth.
    int32_t flags = type == PT_INTEGER ? KF_HOLD : KF_SMOOTH;
    if (type == PT_FILE)
        flags = KF_FILE;
    // A name replaces the default altogether; for example, "linear" on an integer parameter gives
    // KF_LINEAR in place of KF_HOLD.
    if (auto interp = node.find("interp")) {
        if (type == PT_FILE)
            interp->fail("file keys have no interpolation");
        const std::string name = interp->as_text();
        if (name == "linear")
            flags = KF_LINEAR;
        else if (name == "smooth")
            flags = KF_SMOOTH;
        else if (name == "hold")
            flags = KF_HOLD;
        else
            interp->fail("expected \"linear\", \"smooth\" or \"hold\"");
    }
    // Unlike build_track(), the shorthand never changes the key type: the parameter's track keeps
    // its own, and the values have to fit it.
    clear_track(track);
    if (auto start = node.find("start"))
        track->set_start_behaviour(read_behaviour(*start));
    if (auto end = node.find("end"))
        track->set_end_behaviour(read_behaviour(*end));
    // build_param() calls this function only when "keys" is there.
    const JsonNodeC keys = node.at("keys");
    for (size_t i = 0; i < keys.array_size(); ++i) {
        const JsonNodeC pair = keys.item(i);
        if (!pair.is_array() || pair.array_size() != 2)
            pair.fail("expected [time, value]");
        AnimKeyC* key = add_track_key(track, pair.item(0), context);
        key->set_flags(flags);
        const JsonNodeC value = pair.item(1);
        // The key itself tells whether it takes a file or numbers; the parameter's type then tells
        // how the numbers are written in the JSON.
        if (FileRefKeyC* f = as_file_key(key)) {
            f->set_file(context.file(value));
        } else if (ValueKeyC* v = as_value_key(key)) {
            // Channels the type does not use stay zero: the pair [10, [0.5, 1]] of a vector
            // parameter gives 0.5, 1, 0, 0.
            float values[TRACK_MAX_CHANNELS] = {0.0f, 0.0f, 0.0f, 0.0f};
            switch (type) {
            // Keys hold floats, which represent whole numbers exactly only up to 16777216 in size;
            // beyond that some integers are rounded.
            case PT_INTEGER: values[0] = float(value.as_i32()); break;
            case PT_FLOAT: values[0] = value.as_f32(); break;
            case PT_VECTOR2: {
                const Vec2C x = read_vec(value);
                values[0] = x.x;
                values[1] = x.y;
                break;
            }
            case PT_COLOR: {
                const ColorC c = read_color(value);
                values[0] = c.r;
                values[1] = c.g;
                values[2] = c.b;
                values[3] = c.a;
                break;
            }
            default: break;
            }
            // The array has TRACK_MAX_CHANNELS entries, so a key with more channels must not reach
            // set_value().
            if (v->channels() > TRACK_MAX_CHANNELS)
                pair.fail("the track has " + std::to_string(v->channels()) + " channels");
            v->set_value(values);
        } else {
            pair.fail("the track made a key of an unknown kind");
        }
    }
    track->sort_keys();
    track->update_tangents();
}

// ---- build: values ----

void build_int(IntParamC* p, const JsonNodeC& node)
{
    // Either end may be given alone; the other is read back from the parameter. With a stored
    // range of 0 to 10, "max": 20 leads to set_range(0, 20). With neither given, the range is not
    // touched.
    if (node.has("min") || node.has("max")) {
        const int32_t minimum = node.has("min") ? node.at("min").as_i32() : p->get_min();
        const int32_t maximum = node.has("max") ? node.at("max").as_i32() : p->get_max();
        p->set_range(minimum, maximum);
    }
    // The parameter keeps its increment as a float, but the JSON takes a whole number;
    // dump_param() writes it as an integer to match.
    if (auto x = node.find("increment"))
        p->set_increment(float(x->as_i32()));
    if (auto labels = node.find("labels")) {
        // The list replaces all existing labels, so an empty array removes them. Without "labels"
        // they stay.
        p->clear_labels();
        std::map<int32_t, bool> seen;
        for (size_t i = 0; i < labels->array_size(); ++i) {
            const JsonNodeC label = labels->item(i);
            if (!label.is_array() || label.array_size() != 2)
                label.fail("expected [value, \"text\"]");
            const int32_t value = label.item(0).as_i32();
            // Looking up a value not met before inserts it as false, so only its second appearance
            // fails.
            if (seen[value])
                label.fail("two labels for the value " + std::to_string(value));
            seen[value] = true;
            p->set_label(value, label.item(1).as_text());
        }
    }
}

void build_float(FloatParamC* p, const JsonNodeC& node)
{
    if (node.has("min") || node.has("max")) {
        const float minimum = node.has("min") ? node.at("min").as_f32() : p->get_min();
        const float maximum = node.has("max") ? node.at("max").as_f32() : p->get_max();
        p->set_range(minimum, maximum);
    }
    if (auto x = node.find("increment"))
        p->set_increment(x->as_f32());
}

void build_vec(Vec2ParamC* p, const JsonNodeC& node)
{
    if (node.has("min") || node.has("max")) {
        const Vec2C minimum = node.has("min") ? read_vec(node.at("min")) : p->get_min();
        const Vec2C maximum = node.has("max") ? read_vec(node.at("max")) : p->get_max();
        p->set_range(minimum, maximum);
    }
    // One increment serves both axes, whereas the range has a pair for each end.
    if (auto x = node.find("increment"))
        p->set_increment(x->as_f32());
}

// Must run before set_own_value(), which puts the file in and finds out whether the filters accept
// it.
void build_file_filters(FileParamC* p, const JsonNodeC& node)
{
    if (auto x = node.find("super_class_filter"))
        p->set_super_class_filter(FamilyIdentC(x->as_u32()));
    if (auto x = node.find("class_filter")) {
        // The two halves of the class id, in the order in which dump_param() writes them.
        x->expect_array(2);
        p->set_class_filter(ClassIdentC(x->item(0).as_u32(), x->item(1).as_u32()));
    }
}

// Numeric values are always set, the stored one when the JSON gives none,
// so that the value the document stores agrees with the range and flags
// just set, as it would after an editor's change.
void set_own_value(ParamC* param, const JsonNodeC& node, const BuildContextC& context)
{
    // The caller has cleared PF_ANIMATED by now, so value_at(0) below gives the stored value and
    // set_value() changes that value, not a key.
    const std::optional<JsonNodeC> v = node.find("value");
    switch (param->get_type()) {
    case PT_INTEGER: {
        auto* p = static_cast<IntParamC*>(param);
        p->set_value(0, v ? v->as_i32() : p->value_at(0));
        break;
    }
    case PT_FLOAT: {
        auto* p = static_cast<FloatParamC*>(param);
        p->set_value(0, v ? v->as_f32() : p->value_at(0));
        break;
    }
    case PT_VECTOR2: {
        auto* p = static_cast<Vec2ParamC*>(param);
        p->set_value(0, v ? read_vec(*v) : p->value_at(0));
        break;
    }
    // A colour has no range, but it too is set again when the JSON gives no value, so that it is
    // stored under the new flags.
    case PT_COLOR: {
        auto* p = static_cast<ColorParamC*>(param);
        p->set_value(0, v ? read_color(*v) : p->value_at(0));
        break;
    }
    case PT_FILE: {
        auto* p = static_cast<FileParamC*>(param);
        // Unlike the numeric types, a file is not set again when the JSON leaves it out.
        if (auto f = node.find("file")) {
            FileHandleC* handle = context.file(*f);
            p->set_file(0, handle);
            // set_file() does not report a refusal here, so the handle is read back and compared.
            // A different handle means the parameter turned the file down.
            if (p->get_file_handle(0) != handle)
                f->fail("the parameter \"" + std::string(p->get_name()) +
                        "\" does not accept this file (its class or kind does not match the filter)");
        }
        if (auto offset = node.find("time_offset"))
            p->set_time_offset(0, offset->as_i32());
        if (auto scale = node.find("time_scale"))
            p->set_time_scale(0, scale->as_f32());
        break;
    }
    default:
        break;
    }
}

} // namespace

JsonOutT dump_param(ParamC* param, const FileRefF& fileRef)
{
    const int32_t type = param->get_type();
    JsonOutT out = JsonOutT::object();
    out["id"] = param->get_id();
    out["name"] = param->get_name();
    out["type"] = type;
    // Read before the static view below clears PF_ANIMATED, so the dump shows whether the
    // parameter is animated.
    out["flags"] = param->get_flags();
    out["extra"] = param->get_extra();
    {
        // Limited to this block: the parameter's flags are whole again before its track is dumped.
        StaticViewC view(param);
        switch (type) {
        case PT_INTEGER: {
            auto* p = static_cast<IntParamC*>(param);
            out["value"] = p->value_at(0);
            out["min"] = p->get_min();
            out["max"] = p->get_max();
            out["increment"] = truncate_to_int(p->get_increment());
            JsonOutT labels = JsonOutT::array();
            for (int32_t i = 0; i < p->get_label_count(); ++i)
                labels.push_back(JsonOutT::array({p->get_label_value(i), p->get_label_text(i)}));
            out["labels"] = std::move(labels);
            break;
        }
        case PT_FLOAT: {
            auto* p = static_cast<FloatParamC*>(param);
            out["value"] = float_value(p->value_at(0));
            out["min"] = float_value(p->get_min());
            out["max"] = float_value(p->get_max());
            out["increment"] = float_value(p->get_increment());
            break;
        }
        case PT_VECTOR2: {
            auto* p = static_cast<Vec2ParamC*>(param);
            out["value"] = vec_json(p->value_at(0));
            out["min"] = vec_json(p->get_min());
            out["max"] = vec_json(p->get_max());
            out["increment"] = float_value(p->get_increment());
            break;
        }
        case PT_COLOR:
            out["value"] = color_json(static_cast<ColorParamC*>(param)->value_at(0));
            break;
        case PT_FILE: {
            auto* p = static_cast<FileParamC*>(param);
            out["file"] = fileRef(p->get_file_handle(0));
            out["time_offset"] = p->get_time_offset(0);
            out["time_scale"] = float_value(p->get_time_scale(0));
            // The filters are written along with the file because build_file_filters() needs them
            // in place before the file is set.
            out["super_class_filter"] = p->get_super_class_filter().get();
            const ClassIdentC filter = p->get_class_filter();
            out["class_filter"] = JsonOutT::array({filter.get_a(), filter.get_b()});
            break;
        }
        default:
            break;
        }
    }
    // A parameter without a track gets no "track" member. For types other than files, a track
    // without keys is still written, with its behaviours and an empty key list.
    AnimTrackC* track = param->get_track();
    // A file parameter stores its track only when it holds keys.
    if (track && (type != PT_FILE || track->get_key_count() > 0))
        out["track"] = dump_track(track, fileRef);
    return out;
}

void build_param(ParamC* param, const JsonNodeC& node, const BuildContextC& context)
{
    // The type belongs to the existing parameter and decides which members the JSON may have. "id"
    // and "name" are accepted so that a dumped parameter can be read back, but neither is applied
    // here.
    const int32_t type = param->get_type();
    switch (type) {
    case PT_INTEGER:
        node.expect_object({"id", "name", "type", "flags", "extra", "value", "min", "max", "increment", "labels",
                            "track", "keys", "interp", "start", "end"});
        break;
    case PT_FLOAT:
    case PT_VECTOR2:
        node.expect_object({"id", "name", "type", "flags", "extra", "value", "min", "max", "increment", "track",
                            "keys", "interp", "start", "end"});
        break;
    case PT_COLOR:
        node.expect_object({"id", "name", "type", "flags", "extra", "value", "track", "keys", "interp", "start", "end"});
        break;
    // A file parameter has no "value" and no "interp": its content is a file with a time offset
    // and a scale, and file keys do not interpolate.
    case PT_FILE:
        node.expect_object({"id", "name", "type", "flags", "extra", "file", "time_offset", "time_scale",
                            "super_class_filter", "class_filter", "track", "keys", "start", "end"});
        break;
    default:
        node.fail("parameters of type " + std::to_string(type) + " cannot be built");
    }
    // Checks only; the type cannot be changed. A node with another number than the parameter's is
    // refused, and the message gives both.
    if (auto t = node.find("type"))
        if (t->as_i32() != type)
            t->fail("the parameter is of type " + std::to_string(type) + " (" + type_name(type) + "), not " +
                    std::to_string(t->as_i32()));
    // Both members fill the same track and each clears it first, so the second would wipe out the
    // first.
    if (node.has("track") && node.has("keys"))
        node.at("keys").fail("give either \"track\" or \"keys\", not both");
    // These three are read only by build_key_shorthand(). A full "track" has "start" and "end"
    // inside it, so beside it they would have no effect and are refused.
    if (!node.has("keys"))
        for (const char* member : {"interp", "start", "end"})
            if (node.has(member))
                node.at(member).fail("belongs with \"keys\"");
    // The last test before anything is changed. Both build functions below use the track without
    // testing it for null.
    if ((node.has("track") || node.has("keys")) && !param->get_track())
        node.fail("the parameter has no key track");

    // Ranges and filters go in before the value, so that the value is set against the new limits
    // and not the old ones.
    switch (type) {
    case PT_INTEGER: build_int(static_cast<IntParamC*>(param), node); break;
    case PT_FLOAT: build_float(static_cast<FloatParamC*>(param), node); break;
    case PT_VECTOR2: build_vec(static_cast<Vec2ParamC*>(param), node); break;
    case PT_FILE: build_file_filters(static_cast<FileParamC*>(param), node); break;
    default: break;
    }

    // Without "flags" the parameter's present ones are kept. "keys" switches PF_ANIMATED on even
    // when "flags" leaves it out; "track" does not, and relies on the flags as given.
    uint32_t flags = node.has("flags") ? node.at("flags").as_u32() : param->get_flags();
    if (node.has("keys"))
        flags |= PF_ANIMATED;
    // All the flags except PF_ANIMATED take effect now, so that set_own_value() reaches the
    // parameter's own value. The bit returns at the end: with "flags": 0 and "keys", this call
    // sets 0 and the last one sets PF_ANIMATED.
    param->set_flags(flags & ~PF_ANIMATED);
    set_own_value(param, node, context);
    if (auto extra = node.find("extra"))
        param->set_extra(extra->as_i32());
    if (auto track = node.find("track"))
        build_track(param->get_track(), *track, context);
    else if (node.has("keys"))
        build_key_shorthand(param, node, context);
    // Comes last, once the value and the keys are in place; until then the parameter counts as not
    // animated.
    param->set_flags(flags);
}

// Leaves the flags alone, unlike dump_param(), so an animated parameter answers with its value at
// the given time. Numbers, vectors and colours take the same JSON form as in a dump.
JsonOutT eval_param(ParamC* param, int32_t time, const FileRefF& fileRef)
{
    switch (param->get_type()) {
    case PT_INTEGER:
        return static_cast<IntParamC*>(param)->value_at(time);
    case PT_FLOAT:
        return float_value(static_cast<FloatParamC*>(param)->value_at(time));
    case PT_VECTOR2:
        return vec_json(static_cast<Vec2ParamC*>(param)->value_at(time));
    case PT_COLOR:
        return color_json(static_cast<ColorParamC*>(param)->value_at(time));
    case PT_FILE: {
        // Both results start out as null and 0, so they are defined even if get_file() leaves them
        // unset. The time reported is the one get_file() gives for the file, not the time asked
        // for.
        FileHandleC* handle = nullptr;
        int32_t fileTime = 0;
        static_cast<FileParamC*>(param)->get_file(time, &handle, &fileTime);
        JsonOutT out = JsonOutT::object();
        out["file"] = fileRef(handle);
        out["time"] = fileTime;
        return out;
    }
    default:
        // A type without a known value class yields a JSON null instead of an error.
        return nullptr;
    }
}

} // namespace zx::tools
