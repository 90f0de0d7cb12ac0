// The editable base's protocol: duplicate and undo copies, who releases
// children, and the order in which begin_editing records. NodeC is a small
// document object with one owned child, written by the rules every derived
// class keeps.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/editable_block.h"
#include "foundation/chunk_status.h"

namespace {

std::vector<std::string> g_rCalls;
int32_t g_i32Live = 0;

class NodeC : public EditableBlockC {
public:
    NodeC() { ++g_i32Live; }
    explicit NodeC(EditableBlockC* liveObject) : EditableBlockC(liveObject) { ++g_i32Live; }
    ~NodeC() override
    {
        // Undo copies share their children with the live object.
        if (!get_live_object())
            release_block(m_pChild);
        --g_i32Live;
    }

    NodeC* create() override
    {
        g_rCalls.push_back("create");
        return new NodeC;
    }
    EditableBlockC* create_for_undo(EditableBlockC* liveObject) override
    {
        g_rCalls.push_back("create_for_undo");
        return new NodeC(liveObject);
    }
    void copy(EditableBlockC* other) override
    {
        g_rCalls.push_back("copy");
        auto* o = static_cast<NodeC*>(other);
        m_i32Value = o->m_i32Value;
        release_block(m_pChild);
        m_pChild = o->m_pChild ? static_cast<NodeC*>(o->m_pChild->duplicate()) : nullptr;
    }
    void restore(EditableBlockC* other) override
    {
        g_rCalls.push_back("restore");
        auto* o = static_cast<NodeC*>(other);
        m_i32Value = o->m_i32Value;
        m_pChild = o->m_pChild;
    }
    int32_t save(ChunkWriterC*) override { return CHUNK_OK; }
    int32_t load(ChunkReaderC*) override { return CHUNK_OK; }

    int32_t m_i32Value = 0;
    NodeC* m_pChild = nullptr;
};

// Records what the model hands over; owns the undo copies it receives.
class RecorderC : public RevisionC {
public:
    struct RestoreC {
        EditableBlockC* m_pCopy;
        EditableBlockC* m_pLive;       // the copy's live object
        RevisionC* m_pUndoWhenCopied;  // the live object's recorder at that moment
        int32_t m_i32Value;            // the copy's value
    };

    ~RecorderC() override
    {
        for (RestoreC& r : m_rRestores)
            r.m_pCopy->release();
    }
    void begin_step(const char*) override {}
    void end_step() override {}
    void add_restore_data(EditableBlockC* undoCopy) override
    {
        EditableBlockC* live = undoCopy->get_live_object();
        m_rRestores.push_back({undoCopy, live, live ? live->get_undo() : nullptr,
                               static_cast<NodeC*>(undoCopy)->m_i32Value});
    }
    void add_discardable_data(EditableBlockC*, int32_t kind) override { m_rKinds.push_back(kind); }

    std::vector<RestoreC> m_rRestores;
    std::vector<int32_t> m_rKinds;
};

class EditableBlockTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_rCalls.clear();
        m_pNode = new NodeC;
        m_pNode->m_i32Value = 5;
        m_pNode->m_pChild = new NodeC;
        m_pNode->m_pChild->m_i32Value = 9;
        g_rCalls.clear();
    }
    void TearDown() override
    {
        release_block(m_pNode);
        EXPECT_EQ(g_i32Live, 0);
    }
    NodeC* m_pNode = nullptr;
};

TEST_F(EditableBlockTest, DuplicateMakesIndependentChildren)
{
    auto* dup = static_cast<NodeC*>(m_pNode->duplicate());
    // create on this object, then copy from it into the new one; the child
    // is duplicated the same way.
    EXPECT_EQ(g_rCalls, (std::vector<std::string>{"create", "copy", "create", "copy"}));
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->get_live_object(), nullptr);
    EXPECT_EQ(dup->m_i32Value, 5);
    ASSERT_NE(dup->m_pChild, nullptr);
    EXPECT_NE(dup->m_pChild, m_pNode->m_pChild);
    EXPECT_EQ(dup->m_pChild->m_i32Value, 9);
    EXPECT_EQ(g_i32Live, 4);

    dup->release();
    EXPECT_EQ(g_i32Live, 2);
    EXPECT_EQ(m_pNode->m_pChild->m_i32Value, 9);
}

TEST_F(EditableBlockTest, UndoCopySharesChildrenAndReleasesNone)
{
    auto* undo = static_cast<NodeC*>(m_pNode->make_undo_copy());
    EXPECT_EQ(g_rCalls, (std::vector<std::string>{"create_for_undo", "restore"}));
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->get_live_object(), m_pNode);
    EXPECT_TRUE(undo->is_undo_copy());
    EXPECT_FALSE(m_pNode->is_undo_copy());
    EXPECT_EQ(undo->m_i32Value, 5);
    EXPECT_EQ(undo->m_pChild, m_pNode->m_pChild);
    EXPECT_EQ(g_i32Live, 3);

    undo->release();
    EXPECT_EQ(g_i32Live, 2);
    EXPECT_EQ(m_pNode->m_pChild->m_i32Value, 9);
}

TEST_F(EditableBlockTest, BeginEditingStoresTheRecorderBeforeCopying)
{
    RecorderC first;
    RecorderC second;
    EXPECT_EQ(m_pNode->begin_editing(&first), nullptr);
    ASSERT_EQ(first.m_rRestores.size(), 1u);
    EXPECT_EQ(first.m_rRestores[0].m_pLive, m_pNode);
    EXPECT_EQ(first.m_rRestores[0].m_pUndoWhenCopied, &first);
    EXPECT_EQ(m_pNode->get_undo(), &first);

    // A copy is made even though a recorder was attached already.
    EXPECT_EQ(m_pNode->begin_editing(&second), &first);
    ASSERT_EQ(second.m_rRestores.size(), 1u);
    EXPECT_EQ(second.m_rRestores[0].m_pUndoWhenCopied, &second);
    EXPECT_EQ(first.m_rRestores.size(), 1u);

    g_rCalls.clear();
    EXPECT_EQ(m_pNode->begin_editing(nullptr), &second);
    EXPECT_TRUE(g_rCalls.empty());
    EXPECT_EQ(m_pNode->get_undo(), nullptr);
    EXPECT_EQ(second.m_rRestores.size(), 1u);
    EXPECT_TRUE(first.m_rKinds.empty());
    EXPECT_TRUE(second.m_rKinds.empty());
}

TEST_F(EditableBlockTest, EditPatternRecordsTheStateBeforeTheChange)
{
    RecorderC owner;
    RevisionC* kept = m_pNode->begin_editing(&owner);
    m_pNode->m_i32Value = 6;
    m_pNode->set_undo(kept);

    ASSERT_EQ(owner.m_rRestores.size(), 1u);
    EXPECT_EQ(owner.m_rRestores[0].m_i32Value, 5);
    EXPECT_EQ(m_pNode->get_undo(), nullptr);

    // set_undo attaches without recording.
    m_pNode->set_undo(&owner);
    EXPECT_EQ(m_pNode->get_undo(), &owner);
    EXPECT_EQ(owner.m_rRestores.size(), 1u);
}

} // namespace
