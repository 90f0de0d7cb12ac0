// Names and labels are stored as the bytes they hold: a text read from a
// document with NUL bytes inside is saved whole, by every class that stores
// one, and still cut to 255 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "animation/param.h"
#include "builtin/image/jpg_image.h"
#include "builtin/image/ximage_effect.h"
#include "builtin/scene/scene_to_image.h"
#include "document/layer.h"
#include "document/param_list_group.h"
#include "document/scene.h"
#include "tests/support/document_fixtures.h"

using namespace zxtest;

namespace {

// The placeholder each row gives its object, and what a document holds in
// its place: the same length, so no chunk size changes.
const std::string PLACEHOLDER = "Layer Name 1";
const std::string WITH_NULS("Layer\0Name\0" "1", 12);
const std::string OTHER_NAME = "Main";

struct RowC {
    const char* m_pName;
    std::function<EditableBlockC*()> m_fMake; // an object holding PLACEHOLDER once
    // What the document is read into; the source's `create` when not given.
    std::function<EditableBlockC*()> m_fFresh = nullptr;
    int32_t m_i32LoadStatus = CHUNK_OK;
};

IntParamC* enabled_param(ParamListGroupC* group)
{
    auto* p = new IntParamC(group, "Enabled", 1, 0, 2, true, 0, 1, 1);
    group->add_param(p);
    return p;
}

std::vector<RowC> rows()
{
    return {
        {"scene name",
         [] {
             auto* s = new SceneC();
             s->set_name(PLACEHOLDER.c_str());
             return s;
         }},
        {"scene marker",
         [] {
             auto* s = new SceneC();
             s->set_name(OTHER_NAME.c_str());
             s->add_marker(64, PLACEHOLDER.c_str());
             return s;
         }},
        {"layer name",
         [] {
             auto* l = new LayerC();
             l->set_name(PLACEHOLDER.c_str());
             return l;
         }},
        {"effect name (R-Odava)",
         [] {
             auto* e = new XImageEffectC();
             e->set_name(PLACEHOLDER.c_str());
             return e;
         }},
        {"group name", [] { return ParamListGroupC::create_group(nullptr, PLACEHOLDER.c_str(), 0); }},
        {"integer label",
         [] {
             auto* group = ParamListGroupC::create_group(nullptr, "G", 0);
             enabled_param(group)->set_label(1, PLACEHOLDER.c_str());
             return group;
         },
         [] {
             auto* group = ParamListGroupC::create_group(nullptr, "G", 0);
             enabled_param(group);
             return group;
         }},
        {"Scene to Image name",
         [] {
             // Its name is set by loading only.
             DocBuilderC doc;
             doc.begin(0x2000, 1).begin(SCENE_TO_IMAGE_CHUNK, 1).text(PLACEHOLDER).i32(-1).end().end();
             auto* s = new SceneToImageC();
             EXPECT_TRUE(chunk_ok(load_wrapped(doc.finish(), s, nullptr)));
             return s;
         }},
        // Without picture data: the name is read, then the decode fails.
        {"JPG Image file name",
         [] {
             auto* j = new JPGImageC();
             j->set_file_data(PLACEHOLDER.c_str(), nullptr, 0, nullptr);
             return j;
         },
         nullptr, CHUNK_ERR_FORMAT},
    };
}

std::vector<uint8_t> replaced(std::vector<uint8_t> bytes, const std::string& from, const std::string& to)
{
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(at, bytes.end());
    if (at != bytes.end()) {
        EXPECT_EQ(std::search(at + 1, bytes.end(), from.begin(), from.end()), bytes.end()) << "more than once";
        std::copy(to.begin(), to.end(), at);
    }
    return bytes;
}

} // namespace

TEST(StoredNames, TextsWithNulBytesAreSavedWhole)
{
    ClassRegistryC registry;
    register_test_classes(registry);
    for (const RowC& row : rows()) {
        SCOPED_TRACE(row.m_pName);
        EditableBlockC* source = row.m_fMake();
        const std::vector<uint8_t> document = replaced(save_wrapped(source), PLACEHOLDER, WITH_NULS);
        EditableBlockC* loaded = row.m_fFresh ? row.m_fFresh() : source->create();
        const int32_t status = load_wrapped(document, loaded, &registry);
        EXPECT_EQ(chunk_ok(status) ? CHUNK_OK : status, row.m_i32LoadStatus);
        EXPECT_EQ(save_wrapped(loaded), document);
        loaded->release();
        source->release();
    }
}

// A name longer than 255 bytes keeps its first 255, NULs included.
TEST(StoredNames, LongNamesAreCutTo255Bytes)
{
    std::string name(300, 'n');
    for (size_t i = 0; i < name.size(); i += 7)
        name[i] = '\0';
    const auto layer_document = [](const std::string& stored) {
        DocBuilderC doc;
        doc.begin(0x2000, 1).begin(0x1000, 1).text(stored).u32(0x15);
        doc.begin(0x1000, 2).i32(0).end();
        doc.end().end();
        return doc.finish();
    };
    LayerC layer;
    ASSERT_TRUE(chunk_ok(load_wrapped(layer_document(name), &layer, nullptr)));
    EXPECT_EQ(save_wrapped(&layer), layer_document(name.substr(0, 255)));
}
