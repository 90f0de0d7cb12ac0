#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/file_handle.h"
#include "document/import_list.h"
#include "tests/support/document_fixtures.h"

using namespace zxtest;

namespace {

class ImportListTest : public ::testing::Test {
protected:
    void SetUp() override { call_record().clear(); }
};

} // namespace

TEST_F(ImportListTest, NewHandleDefaults)
{
    FileHandleC h;
    EXPECT_EQ(h.get_id(), -1);
    EXPECT_EQ(h.get_parent_id(), -1);
    EXPECT_EQ(h.get_importable(), nullptr);
    EXPECT_EQ(h.get_flags(), 0u);
    EXPECT_EQ(h.get_reference_count(), 0);
    h.add_reference();
    h.add_reference();
    EXPECT_EQ(h.get_reference_count(), 2);
    h.clear_references();
    EXPECT_EQ(h.get_reference_count(), 0);
}

// The last path component is compared without regard to case over its full
// length; directories and drives do not matter.
TEST_F(ImportListTest, FindFileByName)
{
    ImportListC list;
    FileHandleC* pic = list.add_file(new NamedImportableC("C:\\demo\\pics\\Logo.JPG"), nullptr);
    list.add_folder("Pictures", nullptr);
    FileHandleC* other = list.add_file(new NamedImportableC("other/logo.jpg2"), nullptr);

    struct CaseC {
        const char* path;
        FileHandleC* expected;
    };
    const CaseC cases[] = {
        {"D:/elsewhere/LOGO.jpg", pic},
        {"logo.jpg", pic},
        {"x:LoGo.JpG", pic},
        {"/tmp/logo.jpg2", other},
        {"logo.jp", nullptr},
        {"logo.jpg3", nullptr},
        {"C:\\demo\\pics\\", nullptr},
        {"dir/", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
        {"Pictures", nullptr}, // folders have no importable
    };
    for (const CaseC& c : cases)
        EXPECT_EQ(list.find_file_by_name(c.path), c.expected) << (c.path ? c.path : "(null)");
}

TEST_F(ImportListTest, FoldersAndFiles)
{
    ImportListC list;
    FileHandleC* folder = list.add_folder("Pics", nullptr);
    auto* imp = new NamedImportableC("a.jpg");
    FileHandleC* file = list.add_file(imp, folder);
    EXPECT_EQ(list.get_file_count(), 2);
    EXPECT_EQ(folder->get_flags(), FILEHANDLE_FOLDER);
    EXPECT_STREQ(folder->get_folder_name(), "Pics");
    EXPECT_EQ(file->get_parent_folder(), folder);
    EXPECT_EQ(file->get_importable(), imp);
    EXPECT_EQ(list.get_file(1), file);
    EXPECT_EQ(list.get_file(2), nullptr);
    EXPECT_EQ(list.get_file(-1), nullptr);
    NamedImportableC same("a.jpg");
    NamedImportableC different("A.jpg");
    EXPECT_EQ(list.find_file_by_importable(&same), file);
    EXPECT_EQ(list.find_file_by_importable(&different), nullptr); // equals is case-sensitive
}

// Without a recorder a deleted handle leaves the list unreleased; the list
// releases what it still holds, importable before handle.
TEST_F(ImportListTest, DeleteWithoutRecorderKeepsObjects)
{
    auto* list = new ImportListC();
    FileHandleC* a = list->add_file(new NamedImportableC("a"), nullptr);
    list->add_file(new NamedImportableC("b"), nullptr);
    list->delete_file_handle(a);
    EXPECT_EQ(list->get_file_count(), 1);
    EXPECT_TRUE(call_record().empty());
    list->delete_file(5);
    EXPECT_EQ(list->get_file_count(), 1);
    list->release();
    EXPECT_EQ(call_record(), std::vector<std::string>{"~file b"});
    a->get_importable()->release();
    a->release();
}

TEST_F(ImportListTest, RecorderSeesAdditionsAndRemovals)
{
    RecorderC recorder;
    ImportListC list;
    list.set_undo(&recorder);
    auto* imp = new NamedImportableC("a");
    FileHandleC* h = list.add_file(imp, nullptr);
    FileHandleC* folder = list.add_folder("f", nullptr);
    list.delete_file(0);
    const std::vector<std::pair<EditableBlockC*, int32_t>> expected = {
        {imp, UNDO_ADDED}, {h, UNDO_ADDED}, {folder, UNDO_ADDED}, {imp, UNDO_REMOVED}, {h, UNDO_REMOVED}};
    EXPECT_EQ(recorder.m_rDiscardable, expected);
    EXPECT_EQ(list.get_file_count(), 1);
    list.set_undo(nullptr);
}

// Editor operations need a valid index and a recorder.
TEST_F(ImportListTest, EditorOperationsNeedRecorder)
{
    ImportListC list;
    auto* imp = new NamedImportableC("a");
    FileHandleC* h = list.add_file(imp, nullptr);
    list.replace_file(0, nullptr);
    EXPECT_EQ(h->get_importable(), imp);
    EXPECT_TRUE(list.prompt_file_properties(3, 0, 0, 0));

    RecorderC recorder;
    list.set_undo(&recorder);
    list.replace_file(0, nullptr);
    ASSERT_NE(h->get_importable(), imp);
    EXPECT_EQ(static_cast<NamedImportableC*>(h->get_importable())->m_sName, "a");
    EXPECT_EQ(recorder.m_rRestore.size(), 1u); // the handle recorded itself
    EXPECT_TRUE(list.prompt_file_properties(0, 1, 2, 3));
    list.set_undo(nullptr);
}

// A copy or duplicate shows the same files without owning them: every
// importable is released exactly once, by the list that added it; files a
// list owned and no longer lists after a copy are released by it.
TEST_F(ImportListTest, CopiesShareFilesAndReleaseEachOnce)
{
    auto* list = new ImportListC();
    FileHandleC* a = list->add_file(new NamedImportableC("a"), nullptr);
    list->add_folder("f", nullptr);
    list->add_file(new NamedImportableC("b"), nullptr);

    auto* duplicate = static_cast<ImportListC*>(list->duplicate());
    ASSERT_EQ(duplicate->get_file_count(), 3);
    EXPECT_EQ(duplicate->get_file(0), a);
    auto* other = new ImportListC();
    other->add_file(new NamedImportableC("own"), nullptr);
    other->copy(list);
    EXPECT_EQ(call_record(), std::vector<std::string>{"~file own"}) << "replaced by the copy";
    EXPECT_EQ(other->get_file(2), list->get_file(2));
    // Copying back keeps what the list owned: it still releases its files.
    list->copy(duplicate);
    call_record().clear();

    duplicate->release();
    other->release();
    EXPECT_TRUE(call_record().empty()) << "copies release nothing";
    list->release();
    EXPECT_EQ(call_record(), (std::vector<std::string>{"~file a", "~file b"}));
}

// Undo keeps the ownership: an undo copy taken and restored gives the live
// list back its own files, which it still releases.
TEST_F(ImportListTest, UndoRestoreKeepsOwnership)
{
    auto* list = new ImportListC();
    list->add_file(new NamedImportableC("a"), nullptr);
    EditableBlockC* undo = list->make_undo_copy();
    list->restore(undo);
    undo->release();
    EXPECT_TRUE(call_record().empty());
    list->release();
    EXPECT_EQ(call_record(), std::vector<std::string>{"~file a"});
}
