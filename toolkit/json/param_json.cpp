// Parameters and key tracks as JSON: see param_json.h.
#include "toolkit/json/param_json.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "animation/anim_key.h"
#include "animation/anim_track.h"
#include "animation/animation_ids.h"
#include "animation/param.h"
#include "foundation/chunk_status.h"
#include "toolkit/json/block_ptr.h"
#include "toolkit/json/build_context.h"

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
    // The kind is tested before the size, so that a number or text given here gets this message,
    // which shows the expected shape, and not a general one about arrays.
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

// Used only to make build_param's complaint about a wrong "type" readable; the JSON itself holds
// the type as a number.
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
    // Only PF_ANIMATED is cleared, but the destructor writes the whole remembered flag word back.
    // Any flag changed while a view lives is therefore lost, so keep its scope short and set flags
    // outside it. The destructor also runs when a JSON error is thrown, so a failed read leaves
    // the flags as they were.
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
    // The member names written here and in the header below are the ones make_stored_key and
    // read_track accept. Both refuse unknown members, so a name added or changed here must be
    // changed there too, or a dump can no longer be built.
    JsonOutT keys = JsonOutT::array();
    for (int32_t i = 0; i < track->get_key_count(); ++i) {
        AnimKeyC* key = track->get_key(i);
        JsonOutT k = JsonOutT::object();
        k["time"] = key->get_time();
        // The lowest bit is the transient one and is masked out, as make_stored_key does on the
        // way in: flags 0x05 are dumped as 4.
        k["flags"] = key->get_flags() & 0xFE;
        // A key that is neither a value key nor a file key is dumped with its time and flags
        // alone.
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
    // A number is limited to 0 to 255 but not compared with the three named behaviours here; it is
    // passed on as given.
    return node.as_u8();
}

// The fallback applies only when the member is absent. A member that is present but not readable
// as a float still fails with its own path.
float member_f32(const JsonNodeC& node, const char* key, float otherwise)
{
    auto member = node.find(key);
    return member ? member->as_f32() : otherwise;
}

// One key as stored, a value key or a file key by the members it has (by
// the track's key type when it has neither), read from the JSON before the
// track takes any of it.
AnimKeyC* make_stored_key(const JsonNodeC& node, int32_t keyType, int32_t channels, const BuildContextC& context)
{
    node.expect_object({"time", "flags", "value", "ease_in", "ease_out", "tension", "continuity", "bias", "file",
                        "time_offset", "time_scale"});
    // The members decide the kind before the track does: a key with "value" becomes a value key
    // even when keyType is TK_FILE, while one with only "time" and "flags" follows keyType.
    const bool hasFile = node.has("file") || node.has("time_offset") || node.has("time_scale");
    const bool hasValue = node.has("value") || node.has("ease_in") || node.has("ease_out") || node.has("tension") ||
                          node.has("continuity") || node.has("bias");
    if (hasFile && hasValue)
        node.fail("a key holds either a value (\"value\", \"ease_in\" ...) or a file (\"file\", \"time_offset\", "
                  "\"time_scale\"), not both");
    const bool fileKey = hasFile || (!hasValue && keyType == TK_FILE);
    const int32_t time = context.time(node.at("time"));
    // Without "flags" a file key gets KF_FILE, a key of an integer track holds its value, and the
    // others are smooth. build_key_shorthand starts from the same defaults, though it chooses them
    // by the parameter's type.
    const int32_t defaultFlags = fileKey ? KF_FILE : keyType == TK_INTEGER ? KF_HOLD : KF_SMOOTH;
    // The transient bit is never stored.
    const int32_t flags = (node.has("flags") ? node.at("flags").as_u8() : defaultFlags) & 0xFE;
    if (fileKey) {
        const int32_t offset = node.has("time_offset") ? node.at("time_offset").as_i32() : 0;
        const float scale = member_f32(node, "time_scale", 1.0f);
        // An index of -1 stands for no file, and is also what a key without "file" gets.
        const int32_t index = node.has("file") ? context.file_index(node.at("file")) : -1;
        BlockPtrT<FileRefKeyC> key(new FileRefKeyC());
        key->set_time(time);
        key->set_flags(flags);
        key->set_time_offset(offset);
        key->set_time_scale(scale);
        // As the loader resolves a stored index: none for one that names no file.
        key->set_file(index == -1 ? nullptr : context.handle_at(uint32_t(index)));
        return key.release();
    }
    // Channels start at zero, so a key without "value" is stored as all zeros. When "value" is
    // given its length must match exactly: with two channels, [1] and [1, 2, 3] are both refused.
    std::vector<float> values(size_t(channels), 0.0f);
    if (auto value = node.find("value")) {
        if (!value->is_array() || value->array_size() != values.size())
            value->fail("expected an array of " + std::to_string(channels) + " channel values");
        for (size_t c = 0; c < values.size(); ++c)
            values[c] = value->item(c).as_f32();
    }
    // The key stays in its BlockPtrT while the remaining members are read, because each of those
    // reads can throw. Only release() at the end hands it to the caller, which must take
    // ownership.
    BlockPtrT<ValueKeyC> key(new ValueKeyC(channels));
    key->set_time(time);
    key->set_flags(flags);
    // A track may be given zero channels. There is then nothing to set, and data() of an empty
    // vector may be null.
    if (!values.empty())
        key->set_value(values.data());
    key->set_ease_in(member_f32(node, "ease_in", 0.0f));
    key->set_ease_out(member_f32(node, "ease_out", 0.0f));
    key->set_tension(member_f32(node, "tension", 0.0f));
    key->set_continuity(member_f32(node, "continuity", 0.0f));
    key->set_bias(member_f32(node, "bias", 0.0f));
    return key.release();
}

void clear_track(AnimTrackC* track)
{
    // Keys are removed from the last to the first, so a removal does not shift the indexes still
    // to be visited: three keys go as 2, 1, 0.
    for (int32_t i = track->get_key_count() - 1; i >= 0; --i)
        track->remove_key(i);
}

// The complaint names the parameter's node, not one key, since the refusal comes from the track
// after the JSON itself was read without error. The function always throws, so callers need no
// return after it.
[[noreturn]] void refuse_stored(const JsonNodeC& node, int32_t status, const std::string& error)
{
    std::string message = "the parameter does not load these values (status " + std::to_string(status) + ")";
    if (!error.empty())
        message += "; " + error;
    node.fail(message);
}

// The track as stored: header and keys exactly as the JSON gives them (key
// flags, channel counts and times as stored, keys at equal times included),
// what it leaves out the track's own. Read from the JSON first, then set
// through the track's own stored-form setters, so the track refuses what its
// load refuses.
struct StoredTrackC {
    int32_t m_i32Channels = 0;
    int32_t m_i32KeyType = 0;
    int32_t m_i32Start = 0;
    int32_t m_i32End = 0;
    // Owned here until store_track releases them one by one into the track. If an exception comes
    // first, the keys not yet released go with this struct.
    std::vector<BlockPtrT<AnimKeyC>> m_rKeys;
};

StoredTrackC read_track(AnimTrackC* track, const JsonNodeC& node, const BuildContextC& context)
{
    node.expect_object({"channels", "key_type", "start", "end", "keys"});
    const int32_t keyType = node.has("key_type") ? node.at("key_type").as_u8() : uint8_t(track->get_key_type());
    // The track's own numbers are narrowed to a byte, so they lie in the same 0 to 255 range that
    // as_u8 demands of the JSON.
    int32_t channels = uint8_t(track->get_channel_count());
    // If the JSON names another key type, the track's own channel count no longer fits. The
    // default then comes from a temporary track of the new type, and an explicit "channels"
    // overrides either.
    if (keyType != track->get_key_type())
        channels = uint8_t(AnimTrackC(keyType).get_channel_count());
    if (auto given = node.find("channels"))
        channels = given->as_u8();
    const int32_t start = uint8_t(node.has("start") ? read_behaviour(node.at("start")) : track->get_start_behaviour());
    const int32_t end = uint8_t(node.has("end") ? read_behaviour(node.at("end")) : track->get_end_behaviour());
    // Key type and channel count must be settled before this point, because make_stored_key sizes
    // and types each key by them. The track is only read in this function, so a bad key throws
    // before the track has changed.
    StoredTrackC out{channels, keyType, start, end, {}};
    if (auto list = node.find("keys"))
        for (size_t i = 0; i < list->array_size(); ++i)
            out.m_rKeys.emplace_back(make_stored_key(list->item(i), keyType, channels, context));
    return out;
}

void store_track(AnimTrackC* track, StoredTrackC& stored, const JsonNodeC& paramNode)
{
    // A stored track replaces the class's keys.
    clear_track(track);
    std::string error;
    // The order is fixed: header, then keys, then finish_stored_keys. The header and the finish
    // can both be refused, and by then the old keys are already gone; the exception ends the build
    // of this parameter.
    int32_t status = track->set_stored_header(stored.m_i32Channels, stored.m_i32KeyType, stored.m_i32Start,
                                              stored.m_i32End, &error);
    if (status != CHUNK_OK)
        refuse_stored(paramNode, status, error);
    // Ownership passes to the track with each release(). Keys go in as listed, without the check
    // for equal times that add_track_key makes.
    for (BlockPtrT<AnimKeyC>& key : stored.m_rKeys)
        track->append_stored_key(key.release());
    status = track->finish_stored_keys(&error);
    if (status != CHUNK_OK)
        refuse_stored(paramNode, status, error);
}

// Adds a key at a time no other key has.
AnimKeyC* add_track_key(AnimTrackC* track, const JsonNodeC& timeNode, const BuildContextC& context)
{
    const int32_t time = context.time(timeNode);
    // The check uses the time as context.time returns it and must come before add_key. For [[0,
    // 1], [0, 2]] the second pair fails, with the path of its time. The "track" form has no such
    // check.
    if (track->find_key(time))
        timeNode.fail("two keys at time " + std::to_string(time));
    return track->add_key(time);
}

// "keys": [[time, value], ...] with "interp", "start", "end" beside it.
void build_key_shorthand(ParamC* param, const JsonNodeC& node, const BuildContextC& context)
{
    // build_param has already made sure that the track exists and that "keys" is present, so
    // neither is tested again here.
    AnimTrackC* track = param->get_track();
    const int32_t type = param->get_type();
    int32_t flags = type == PT_INTEGER ? KF_HOLD : KF_SMOOTH;
    if (type == PT_FILE)
        flags = KF_FILE;
    // One "interp" holds for every key in the list; keys with differing flags need the "track"
    // form. It is read before clear_track, so a misspelt name leaves the old keys in place.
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
    // A behaviour that is not given stays the track's own, since clear_track removes only keys.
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
        // The track decides which kind of key it makes, so the key is asked what it is. For a file
        // key, the second item of the pair is the file.
        if (FileRefKeyC* f = as_file_key(key)) {
            f->set_file(context.file(value));
        } else if (ValueKeyC* v = as_value_key(key)) {
            // Unused channels stay zero. The item's shape follows the parameter's type: on a
            // vector parameter, [10, [1, 2]] fills the array with 1, 2, 0, 0.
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
            // set_value is given no length, so a key with more channels than this array has must
            // be refused before the call.
            if (v->channels() > TRACK_MAX_CHANNELS)
                pair.fail("the track has " + std::to_string(v->channels()) + " channels");
            v->set_value(values);
        } else {
            pair.fail("the track made a key of an unknown kind");
        }
    }
    // The pairs may come in any order. They are sorted first, so that update_tangents sees each
    // key beside its final neighbours.
    track->sort_keys();
    track->update_tangents();
}

// ---- build: values ----

// Sparse JSON (no "flags"): the range is set as an editor sets it, so
// PF_CLAMPED follows it.
void build_int_range(IntParamC* p, const JsonNodeC& node)
{
    // A missing bound is filled with the parameter's own: with a range of 0 to 10, a lone "max" of
    // 20 sets 0 to 20. With neither bound given set_range is not called at all, so the range and
    // its clamping stay as the class made them. build_param runs this before set_edited_value, so
    // the value meets the new range.
    if (node.has("min") || node.has("max")) {
        const int32_t minimum = node.has("min") ? node.at("min").as_i32() : p->get_min();
        const int32_t maximum = node.has("max") ? node.at("max").as_i32() : p->get_max();
        p->set_range(minimum, maximum);
    }
    // The JSON takes a whole number only, although the parameter keeps its increment as a float.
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

// The bounds are [x, y] pairs, while the increment is one number for the whole vector.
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
    // This notes only the values labelled in this JSON list. Two entries for one value are an
    // error, but an entry for a value the class has already labelled is passed on to set_label.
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
    // Filters go in before build_file runs, because that function lets the parameter judge the
    // file by them. A filter that is not given stays the parameter's own.
    if (auto x = node.find("super_class_filter"))
        p->set_super_class_filter(FamilyIdentC(x->as_u32()));
    if (auto x = node.find("class_filter")) {
        x->expect_array(2);
        p->set_class_filter(ClassIdentC(x->item(0).as_u32(), x->item(1).as_u32()));
    }
}

// The values as stored, with the JSON's value, increment and range, the
// parameter's own where it gives none: read now (so the JSON is checked
// before the parameter takes anything), set when the result is called.
std::function<void()> stored_values(ParamC* param, const JsonNodeC& node)
{
    // Every branch reads the JSON and the parameter's own numbers at once and returns a function
    // holding copies of them. That function no longer needs the node, but it keeps a plain pointer
    // to the parameter, which must still exist when it is called.
    switch (param->get_type()) {
    case PT_INTEGER: {
        auto* p = static_cast<IntParamC*>(param);
        const auto i32 = [&](const char* key, int32_t own) { return node.has(key) ? node.at(key).as_i32() : own; };
        int32_t value = 0;
        {
            // The view covers only the value, whose own reading would otherwise come from the keys
            // of an animated parameter. Its scope closes before the function returns, so the flags
            // are back before build_param sets the header.
            const StaticViewC view(param);
            value = i32("value", p->value_at(0));
        }
        // The parameter's own increment passes through truncate_to_int, just as dump_param writes
        // it, so the fallback equals what a dump would have given.
        const int32_t increment = i32("increment", truncate_to_int(p->get_increment()));
        const int32_t minimum = i32("min", p->get_min());
        const int32_t maximum = i32("max", p->get_max());
        return [=] { p->set_stored_values(value, increment, minimum, maximum); };
    }
    case PT_FLOAT: {
        auto* p = static_cast<FloatParamC*>(param);
        float value = 0.0f;
        {
            const StaticViewC view(param);
            value = member_f32(node, "value", p->value_at(0));
        }
        const float increment = member_f32(node, "increment", p->get_increment());
        const float minimum = member_f32(node, "min", p->get_min());
        const float maximum = member_f32(node, "max", p->get_max());
        return [=] { p->set_stored_values(value, increment, minimum, maximum); };
    }
    case PT_VECTOR2: {
        auto* p = static_cast<Vec2ParamC*>(param);
        const auto vec = [&](const char* key, const Vec2C& own) {
            return node.has(key) ? read_vec(node.at(key)) : own;
        };
        Vec2C value;
        {
            const StaticViewC view(param);
            value = vec("value", p->value_at(0));
        }
        const float increment = member_f32(node, "increment", p->get_increment());
        const Vec2C minimum = vec("min", p->get_min());
        const Vec2C maximum = vec("max", p->get_max());
        return [=] { p->set_stored_values(value, increment, minimum, maximum); };
    }
    case PT_COLOR: {
        auto* p = static_cast<ColorParamC*>(param);
        ColorC own;
        {
            const StaticViewC view(param);
            own = p->value_at(0);
        }
        const ColorC value = node.has("value") ? read_color(node.at("value")) : own;
        return [=] { p->set_stored_value(value); };
    }
    default:
        // Files have no stored values here; build_file and the file setters at the end of
        // build_param deal with them. The empty function lets the caller call the result without a
        // test.
        return [] {};
    }
}

// Sparse JSON: the value is set as an editor sets it (clamped as the class
// clamps), with PF_ANIMATED lifted so that no key is written.
void set_edited_value(ParamC* param, const JsonNodeC& value)
{
    // The view lives through set_value and then puts the flags back, so a parameter that "keys"
    // has made animated still gets its static value here.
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
struct StoredFileC {
    std::optional<int32_t> m_iIndex;                    // the file as stored, when given and not null
    std::optional<std::pair<int32_t, float>> m_rTime;   // offset and scale, when given
};

StoredFileC build_file(FileParamC* p, const JsonNodeC& node, bool stored, const BuildContextC& context)
{
    StoredFileC out;
    const std::optional<JsonNodeC> file = node.find("file");
    if (file) {
        const int32_t index = context.file_index(*file);
        // A negative index means that the JSON names no file, and the parameter is then set to a
        // null handle.
        FileHandleC* handle = index < 0 ? nullptr : context.handle_at(uint32_t(index));
        const StaticViewC view(p);
        p->set_file(0, handle);
        // Acceptance is found out by reading the handle back: if the parameter holds another one
        // than it was given, the file was turned down. In the stored form this is no error, as
        // build_param sets the handle again through set_stored_file.
        if (!stored && p->get_file_handle(0) != handle)
            file->fail("the parameter \"" + std::string(p->get_name()) +
                       "\" does not accept this file (its class or kind does not match the filter)");
        // For a null file the index stays unset, so build_param makes no stored call and the
        // set_file above has the last word.
        if (index >= 0)
            out.m_iIndex = index;
    }
    // If only one of the two is given, the other is the parameter's own: "time_scale" 2 alone
    // yields its current offset with scale 2. They are read after set_file, so anything that call
    // changed in them is what gets kept.
    if (node.has("time_offset") || node.has("time_scale")) {
        const StaticViewC view(p);
        out.m_rTime = std::make_pair(node.has("time_offset") ? node.at("time_offset").as_i32() : p->get_time_offset(0),
                                     member_f32(node, "time_scale", p->get_time_scale(0)));
    }
    return out;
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
        // The view opens only after "flags" has been written, so the dump shows PF_ANIMATED as it
        // really is while "value" is the static one. The keys follow separately under "track".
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
    // Each type accepts only members that mean something for it: colours have no range, and file
    // parameters have no "interp". The lists must keep covering what dump_param writes, or its
    // output would be refused.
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
    // "type" is only compared, never used to change the parameter. "id" and "name" are accepted
    // because dumps contain them, but are not read in this function.
    if (auto t = node.find("type"))
        if (t->as_i32() != type)
            t->fail("the parameter is of type " + std::to_string(type) + " (" + type_name(type) + "), not " +
                    std::to_string(t->as_i32()));
    if (node.has("track") && node.has("keys"))
        node.at("keys").fail("give either \"track\" or \"keys\", not both");
    // Inside "track" these settings have places of their own, so beside it, or alone, they would
    // have no effect and are reported.
    if (!node.has("keys"))
        for (const char* member : {"interp", "start", "end"})
            if (node.has(member))
                node.at(member).fail("belongs with \"keys\"");
    // read_track and build_key_shorthand use the track without testing it and rely on this check.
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

    // "keys" switches the animation on by itself, so neither sparse nor stored JSON has to set
    // PF_ANIMATED for the shorthand to take effect.
    uint32_t flags = stored ? node.at("flags").as_u32() : param->get_flags();
    if (node.has("keys"))
        flags |= PF_ANIMATED;
    // This comes before the stored values go in. What the group adjusts in this parameter on
    // hearing of the file is thus overwritten by what the JSON gives.
    StoredFileC storedFile;
    if (type == PT_FILE)
        storedFile = build_file(static_cast<FileParamC*>(param), node, stored, context);

    // The stored form goes in through the parameter's own setters, in the
    // order its load reads it: header, track, values, file, file time.
    const int32_t extra = node.has("extra") ? node.at("extra").as_i32() : param->get_extra();
    AnimTrackC* track = param->get_track();
    // Track and values are read in full before set_stored_header, so an error in either is thrown
    // while the header, keys and stored values are still untouched. Fallbacks taken from the
    // parameter are likewise its state before the header changes.
    std::optional<StoredTrackC> storedTrack;
    if (auto given = node.find("track"))
        storedTrack = read_track(track, *given, context);
    const std::function<void()> storeValues = stored ? stored_values(param, node) : std::function<void()>([] {});
    param->set_stored_header(flags, extra);
    if (storedTrack) {
        store_track(track, *storedTrack, node);
    } else if (type != PT_FILE && track) {
        // The header's load finishes the track's (empty) stored level too.
        std::string error;
        const int32_t status = track->finish_stored_keys(&error);
        if (status != CHUNK_OK)
            refuse_stored(node, status, error);
    }
    storeValues();
    if (type == PT_FILE) {
        auto* p = static_cast<FileParamC*>(param);
        // This sets the handle directly, after the header. The filters passed along are the
        // parameter's current ones, which already include any from the JSON.
        if (storedFile.m_iIndex)
            p->set_stored_file(context.handle_at(uint32_t(*storedFile.m_iIndex)), p->get_super_class_filter(),
                               p->get_class_filter());
        if (storedFile.m_rTime)
            p->set_stored_time(storedFile.m_rTime->first, storedFile.m_rTime->second);
    }
    // The sparse value comes after the header, because the view in set_edited_value restores
    // whatever flags it finds, and these must be the final ones.
    if (!stored)
        if (auto value = node.find("value"))
            set_edited_value(param, *value);
    // The shorthand runs last and replaces the keys. A node may hold both "value" and "keys": the
    // first becomes the static value, the second the animation.
    if (node.has("keys"))
        build_key_shorthand(param, node, context);
}

JsonOutT eval_param(ParamC* param, int32_t time, const FileRefF& fileRef)
{
    // No StaticViewC is used here, unlike in dump_param: the parameter is asked with its real
    // flags, so an animated one answers for the given time.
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
        // Both results start out as no file and time 0, which is what gets reported if get_file
        // leaves them alone.
        FileHandleC* handle = nullptr;
        int32_t fileTime = 0;
        static_cast<FileParamC*>(param)->get_file(time, &handle, &fileTime);
        JsonOutT out = JsonOutT::object();
        out["file"] = fileRef(handle);
        out["time"] = fileTime;
        return out;
    }
    default:
        // The null pointer turns into a JSON null, so a type without a case here yields null and
        // not an error.
        return nullptr;
    }
}

} // namespace zx::tools
