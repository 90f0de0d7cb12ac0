// Parameters and key tracks as JSON: see param_json.h.
#include "toolkit/json/param_json.h"

#include <map>
#include <optional>
#include <string>

#include "animation/anim_key.h"
#include "animation/anim_track.h"
#include "animation/animation_ids.h"
#include "animation/param.h"
#include "foundation/chunk_status.h"
#include "toolkit/json/build_context.h"
#include "toolkit/json/object_io.h"
#include "toolkit/json/raw_chunks.h"

namespace zx::tools {

namespace {

// ---- shapes ----

JsonOutT vec_json(const Vec2C& v) { return JsonOutT::array({float_value(v.x), float_value(v.y)}); }

JsonOutT color_json(const ColorC& c)
{
    return JsonOutT::array({float_value(c.r), float_value(c.g), float_value(c.b), float_value(c.a)});
}

Vec2C read_vec(const JsonNodeC& node)
{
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
    explicit StaticViewC(ParamC* param) : m_pParam(param), m_ui32Flags(param->get_flags())
    {
        m_pParam->set_flags(m_ui32Flags & ~PF_ANIMATED);
    }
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
        k["flags"] = key->get_flags() & 0xFE;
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

// ---- build: the stored form ----

int32_t read_behaviour(const JsonNodeC& node)
{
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

float member_f32(const JsonNodeC& node, const char* key, float otherwise)
{
    auto member = node.find(key);
    return member ? member->as_f32() : otherwise;
}

// One key's record, a value key or a file key by the members it has (by
// the track's key type when it has neither).
void put_track_key(std::vector<uint8_t>& out, const JsonNodeC& node, uint8_t keyType, uint8_t channels,
                   const BuildContextC& context)
{
    node.expect_object({"time", "flags", "value", "ease_in", "ease_out", "tension", "continuity", "bias", "file",
                        "time_offset", "time_scale"});
    const bool hasFile = node.has("file") || node.has("time_offset") || node.has("time_scale");
    const bool hasValue = node.has("value") || node.has("ease_in") || node.has("ease_out") || node.has("tension") ||
                          node.has("continuity") || node.has("bias");
    if (hasFile && hasValue)
        node.fail("a key holds either a value (\"value\", \"ease_in\" ...) or a file (\"file\", \"time_offset\", "
                  "\"time_scale\"), not both");
    const bool fileKey = hasFile || (!hasValue && keyType == TK_FILE);
    const int32_t time = context.time(node.at("time"));
    const int32_t defaultFlags = fileKey ? KF_FILE : keyType == TK_INTEGER ? KF_HOLD : KF_SMOOTH;
    // The transient bit is never stored.
    const uint8_t flags = uint8_t((node.has("flags") ? node.at("flags").as_u8() : defaultFlags) & 0xFE);
    std::vector<uint8_t> record;
    put_u8(record, KEY_RECORD_VERSION);
    if (fileKey) {
        put_i32(record, time);
        put_u8(record, flags);
        put_i32(record, node.has("time_offset") ? node.at("time_offset").as_i32() : 0);
        put_f32(record, member_f32(node, "time_scale", 1.0f));
        put_i32(record, node.has("file") ? context.file_index(node.at("file")) : -1);
        put_chunk(out, TRACK_CHUNK_FILE_KEY, PARAM_CHUNK_VERSION, record);
        return;
    }
    put_u8(record, channels);
    if (auto value = node.find("value")) {
        if (!value->is_array() || value->array_size() != channels)
            value->fail("expected an array of " + std::to_string(channels) + " channel values");
        for (size_t c = 0; c < channels; ++c)
            put_f32(record, value->item(c).as_f32());
    } else {
        for (size_t c = 0; c < channels; ++c)
            put_f32(record, 0.0f);
    }
    put_i32(record, time);
    put_u8(record, flags);
    for (const char* member : {"ease_in", "ease_out", "tension", "continuity", "bias"})
        put_f32(record, member_f32(node, member, 0.0f));
    put_chunk(out, TRACK_CHUNK_VALUE_KEY, PARAM_CHUNK_VERSION, record);
}

// The track's stored chunks: header and keys exactly as the JSON gives them
// (key flags, channel counts and times as stored, keys at equal times
// included); what it leaves out is the track's own.
std::vector<uint8_t> track_chunks(AnimTrackC* track, const JsonNodeC& node, const BuildContextC& context)
{
    node.expect_object({"channels", "key_type", "start", "end", "keys"});
    const uint8_t keyType = node.has("key_type") ? node.at("key_type").as_u8() : uint8_t(track->get_key_type());
    uint8_t channels = uint8_t(track->get_channel_count());
    if (keyType != track->get_key_type())
        channels = uint8_t(AnimTrackC(keyType).get_channel_count());
    if (auto given = node.find("channels"))
        channels = given->as_u8();
    std::vector<uint8_t> header;
    put_u8(header, channels);
    put_u8(header, keyType);
    put_u8(header, uint8_t(node.has("start") ? read_behaviour(node.at("start")) : track->get_start_behaviour()));
    put_u8(header, uint8_t(node.has("end") ? read_behaviour(node.at("end")) : track->get_end_behaviour()));
    std::vector<uint8_t> out;
    put_chunk(out, TRACK_CHUNK_HEADER, PARAM_CHUNK_VERSION, header);
    if (auto keys = node.find("keys"))
        for (size_t i = 0; i < keys->array_size(); ++i)
            put_track_key(out, keys->item(i), keyType, channels, context);
    return out;
}

void clear_track(AnimTrackC* track)
{
    for (int32_t i = track->get_key_count() - 1; i >= 0; --i)
        track->remove_key(i);
}

// Runs the parameter's own `load` over stored chunks, as a document's load
// would: the fields go in as given, with no clamping and no range-flag
// update, and file references find the build's handles.
void load_stored(ParamC* param, const std::vector<uint8_t>& chunks, const JsonNodeC& node,
                 const BuildContextC& context)
{
    const BodyLoadC result =
        load_body(context.registry(), chunks, [param](ChunkReaderC* reader) { return param->load(reader); });
    if (!chunk_ok(result.m_i32Status)) {
        std::string message = "the parameter does not load these values (status " +
                              std::to_string(result.m_i32Status) + ")";
        for (const std::string& error : result.m_rErrors)
            message += "; " + error;
        node.fail(message);
    }
    for (const auto& [reference, index] : result.m_rPatches)
        *reference = context.handle_at(index);
}

// Adds a key at a time no other key has.
AnimKeyC* add_track_key(AnimTrackC* track, const JsonNodeC& timeNode, const BuildContextC& context)
{
    const int32_t time = context.time(timeNode);
    if (track->find_key(time))
        timeNode.fail("two keys at time " + std::to_string(time));
    return track->add_key(time);
}

// "keys": [[time, value], ...] with "interp", "start", "end" beside it.
void build_key_shorthand(ParamC* param, const JsonNodeC& node, const BuildContextC& context)
{
    AnimTrackC* track = param->get_track();
    const int32_t type = param->get_type();
    int32_t flags = type == PT_INTEGER ? KF_HOLD : KF_SMOOTH;
    if (type == PT_FILE)
        flags = KF_FILE;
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
    clear_track(track);
    if (auto start = node.find("start"))
        track->set_start_behaviour(read_behaviour(*start));
    if (auto end = node.find("end"))
        track->set_end_behaviour(read_behaviour(*end));
    const JsonNodeC keys = node.at("keys");
    for (size_t i = 0; i < keys.array_size(); ++i) {
        const JsonNodeC pair = keys.item(i);
        if (!pair.is_array() || pair.array_size() != 2)
            pair.fail("expected [time, value]");
        AnimKeyC* key = add_track_key(track, pair.item(0), context);
        key->set_flags(flags);
        const JsonNodeC value = pair.item(1);
        if (FileRefKeyC* f = as_file_key(key)) {
            f->set_file(context.file(value));
        } else if (ValueKeyC* v = as_value_key(key)) {
            float values[TRACK_MAX_CHANNELS] = {0.0f, 0.0f, 0.0f, 0.0f};
            switch (type) {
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

// Sparse JSON (no "flags"): the range is set as an editor sets it, so
// PF_CLAMPED follows it.
void build_int_range(IntParamC* p, const JsonNodeC& node)
{
    if (node.has("min") || node.has("max")) {
        const int32_t minimum = node.has("min") ? node.at("min").as_i32() : p->get_min();
        const int32_t maximum = node.has("max") ? node.at("max").as_i32() : p->get_max();
        p->set_range(minimum, maximum);
    }
    if (auto x = node.find("increment"))
        p->set_increment(float(x->as_i32()));
}

void build_float_range(FloatParamC* p, const JsonNodeC& node)
{
    if (node.has("min") || node.has("max")) {
        const float minimum = node.has("min") ? node.at("min").as_f32() : p->get_min();
        const float maximum = node.has("max") ? node.at("max").as_f32() : p->get_max();
        p->set_range(minimum, maximum);
    }
    if (auto x = node.find("increment"))
        p->set_increment(x->as_f32());
}

void build_vec_range(Vec2ParamC* p, const JsonNodeC& node)
{
    if (node.has("min") || node.has("max")) {
        const Vec2C minimum = node.has("min") ? read_vec(node.at("min")) : p->get_min();
        const Vec2C maximum = node.has("max") ? read_vec(node.at("max")) : p->get_max();
        p->set_range(minimum, maximum);
    }
    if (auto x = node.find("increment"))
        p->set_increment(x->as_f32());
}

// Labels join the class's own, as the document loader adds stored labels:
// what was built is what loads.
void build_labels(IntParamC* p, const JsonNodeC& labels)
{
    std::map<int32_t, bool> seen;
    for (size_t i = 0; i < labels.array_size(); ++i) {
        const JsonNodeC label = labels.item(i);
        if (!label.is_array() || label.array_size() != 2)
            label.fail("expected [value, \"text\"]");
        const int32_t value = label.item(0).as_i32();
        if (seen[value])
            label.fail("two labels for the value " + std::to_string(value));
        seen[value] = true;
        p->set_label(value, label.item(1).as_text());
    }
}

void build_file_filters(FileParamC* p, const JsonNodeC& node)
{
    if (auto x = node.find("super_class_filter"))
        p->set_super_class_filter(FamilyIdentC(x->as_u32()));
    if (auto x = node.find("class_filter")) {
        x->expect_array(2);
        p->set_class_filter(ClassIdentC(x->item(0).as_u32(), x->item(1).as_u32()));
    }
}

void put_vec(std::vector<uint8_t>& out, const Vec2C& v)
{
    put_f32(out, v.x);
    put_f32(out, v.y);
}

// The numeric value chunk with the JSON's value, increment and range, the
// parameter's own where it gives none.
std::vector<uint8_t> value_chunk(ParamC* param, const JsonNodeC& node)
{
    std::vector<uint8_t> payload;
    uint32_t id = 0;
    const StaticViewC view(param);
    switch (param->get_type()) {
    case PT_INTEGER: {
        auto* p = static_cast<IntParamC*>(param);
        const auto i32 = [&](const char* key, int32_t own) { return node.has(key) ? node.at(key).as_i32() : own; };
        put_i32(payload, i32("value", p->value_at(0)));
        put_i32(payload, i32("increment", truncate_to_int(p->get_increment())));
        put_i32(payload, i32("min", p->get_min()));
        put_i32(payload, i32("max", p->get_max()));
        id = PARAM_CHUNK_INT_VALUE;
        break;
    }
    case PT_FLOAT: {
        auto* p = static_cast<FloatParamC*>(param);
        put_f32(payload, member_f32(node, "value", p->value_at(0)));
        put_f32(payload, member_f32(node, "increment", p->get_increment()));
        put_f32(payload, member_f32(node, "min", p->get_min()));
        put_f32(payload, member_f32(node, "max", p->get_max()));
        id = PARAM_CHUNK_FLOAT_VALUE;
        break;
    }
    case PT_VECTOR2: {
        auto* p = static_cast<Vec2ParamC*>(param);
        const auto vec = [&](const char* key, const Vec2C& own) {
            return node.has(key) ? read_vec(node.at(key)) : own;
        };
        put_vec(payload, vec("value", p->value_at(0)));
        put_f32(payload, member_f32(node, "increment", p->get_increment()));
        put_vec(payload, vec("min", p->get_min()));
        put_vec(payload, vec("max", p->get_max()));
        id = PARAM_CHUNK_VECTOR2_VALUE;
        break;
    }
    case PT_COLOR: {
        const ColorC own = static_cast<ColorParamC*>(param)->value_at(0);
        const ColorC c = node.has("value") ? read_color(node.at("value")) : own;
        for (float channel : {c.r, c.g, c.b, c.a})
            put_f32(payload, channel);
        id = PARAM_CHUNK_COLOR_VALUE;
        break;
    }
    default:
        return {};
    }
    std::vector<uint8_t> out;
    put_chunk(out, id, PARAM_CHUNK_VERSION, payload);
    return out;
}

// Sparse JSON: the value is set as an editor sets it (clamped as the class
// clamps), with PF_ANIMATED lifted so that no key is written.
void set_edited_value(ParamC* param, const JsonNodeC& value)
{
    const StaticViewC view(param);
    switch (param->get_type()) {
    case PT_INTEGER: static_cast<IntParamC*>(param)->set_value(0, value.as_i32()); break;
    case PT_FLOAT: static_cast<FloatParamC*>(param)->set_value(0, value.as_f32()); break;
    case PT_VECTOR2: static_cast<Vec2ParamC*>(param)->set_value(0, read_vec(value)); break;
    case PT_COLOR: static_cast<ColorParamC*>(param)->set_value(0, read_color(value)); break;
    default: break;
    }
}

// A file is set as an editor sets it, so that the group hears of it (an
// effect may adjust other parameters to the file). A stored parameter then
// keeps its handle as given, also one its filter would not accept (the
// document loader takes any); in sparse JSON such a file is an error.
void build_file(FileParamC* p, const JsonNodeC& node, bool stored, const BuildContextC& context,
                std::vector<uint8_t>& chunks)
{
    const std::optional<JsonNodeC> file = node.find("file");
    if (file) {
        const int32_t index = context.file_index(*file);
        FileHandleC* handle = index < 0 ? nullptr : context.handle_at(uint32_t(index));
        const StaticViewC view(p);
        p->set_file(0, handle);
        if (!stored && p->get_file_handle(0) != handle)
            file->fail("the parameter \"" + std::string(p->get_name()) +
                       "\" does not accept this file (its class or kind does not match the filter)");
        if (index >= 0) {
            std::vector<uint8_t> handle;
            put_i32(handle, index);
            put_u32(handle, p->get_super_class_filter().get());
            put_u32(handle, p->get_class_filter().get_a());
            put_u32(handle, p->get_class_filter().get_b());
            put_chunk(chunks, PARAM_CHUNK_FILE_HANDLE, PARAM_CHUNK_VERSION, handle);
        }
    }
    if (node.has("time_offset") || node.has("time_scale")) {
        const StaticViewC view(p);
        std::vector<uint8_t> time;
        put_i32(time, node.has("time_offset") ? node.at("time_offset").as_i32() : p->get_time_offset(0));
        put_f32(time, member_f32(node, "time_scale", p->get_time_scale(0)));
        put_chunk(chunks, PARAM_CHUNK_FILE_TIME, PARAM_CHUNK_VERSION, time);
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
    out["flags"] = param->get_flags();
    out["extra"] = param->get_extra();
    {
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
            out["super_class_filter"] = p->get_super_class_filter().get();
            const ClassIdentC filter = p->get_class_filter();
            out["class_filter"] = JsonOutT::array({filter.get_a(), filter.get_b()});
            break;
        }
        default:
            break;
        }
    }
    AnimTrackC* track = param->get_track();
    // A file parameter stores its track only when it holds keys.
    if (track && (type != PT_FILE || track->get_key_count() > 0))
        out["track"] = dump_track(track, fileRef);
    return out;
}

void build_param(ParamC* param, const JsonNodeC& node, const BuildContextC& context)
{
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
    case PT_FILE:
        node.expect_object({"id", "name", "type", "flags", "extra", "file", "time_offset", "time_scale",
                            "super_class_filter", "class_filter", "track", "keys", "start", "end"});
        break;
    default:
        node.fail("parameters of type " + std::to_string(type) + " cannot be built");
    }
    if (auto t = node.find("type"))
        if (t->as_i32() != type)
            t->fail("the parameter is of type " + std::to_string(type) + " (" + type_name(type) + "), not " +
                    std::to_string(t->as_i32()));
    if (node.has("track") && node.has("keys"))
        node.at("keys").fail("give either \"track\" or \"keys\", not both");
    if (!node.has("keys"))
        for (const char* member : {"interp", "start", "end"})
            if (node.has(member))
                node.at(member).fail("belongs with \"keys\"");
    if ((node.has("track") || node.has("keys")) && !param->get_track())
        node.fail("the parameter has no key track");

    // With its flags the parameter is taken as stored: every field goes in
    // as given. Without them (sparse JSON written by hand) range and value
    // are set as an editor sets them.
    const bool stored = node.has("flags");
    if (!stored) {
        switch (type) {
        case PT_INTEGER: build_int_range(static_cast<IntParamC*>(param), node); break;
        case PT_FLOAT: build_float_range(static_cast<FloatParamC*>(param), node); break;
        case PT_VECTOR2: build_vec_range(static_cast<Vec2ParamC*>(param), node); break;
        default: break;
        }
    }
    if (type == PT_INTEGER)
        if (auto labels = node.find("labels"))
            build_labels(static_cast<IntParamC*>(param), *labels);
    if (type == PT_FILE)
        build_file_filters(static_cast<FileParamC*>(param), node);

    uint32_t flags = stored ? node.at("flags").as_u32() : param->get_flags();
    if (node.has("keys"))
        flags |= PF_ANIMATED;
    std::vector<uint8_t> chunks;
    if (type == PT_FILE)
        build_file(static_cast<FileParamC*>(param), node, stored, context, chunks);

    std::vector<uint8_t> header;
    put_u32(header, flags);
    put_i32(header, node.has("extra") ? node.at("extra").as_i32() : param->get_extra());
    if (auto track = node.find("track")) {
        // A stored track replaces the class's keys; loading appends.
        std::vector<uint8_t> trackChunks = track_chunks(param->get_track(), *track, context);
        clear_track(param->get_track());
        if (type == PT_FILE)
            put_chunk(chunks, PARAM_CHUNK_FILE_TRACK, PARAM_CHUNK_VERSION, trackChunks);
        else
            header.insert(header.end(), trackChunks.begin(), trackChunks.end());
    }
    std::vector<uint8_t> all;
    put_chunk(all, PARAM_CHUNK_HEADER, PARAM_CHUNK_VERSION, header);
    if (stored) {
        const std::vector<uint8_t> value = value_chunk(param, node);
        all.insert(all.end(), value.begin(), value.end());
    }
    all.insert(all.end(), chunks.begin(), chunks.end());
    load_stored(param, all, node, context);
    if (!stored)
        if (auto value = node.find("value"))
            set_edited_value(param, *value);
    if (node.has("keys"))
        build_key_shorthand(param, node, context);
}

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
        FileHandleC* handle = nullptr;
        int32_t fileTime = 0;
        static_cast<FileParamC*>(param)->get_file(time, &handle, &fileTime);
        JsonOutT out = JsonOutT::object();
        out["file"] = fileRef(handle);
        out["time"] = fileTime;
        return out;
    }
    default:
        return nullptr;
    }
}

} // namespace zx::tools
