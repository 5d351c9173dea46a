#include "DocFakes.h"

#include "tests/support/AllocWatch.h"

#include <climits>
#include <set>

using namespace doctest;

namespace
{
class DocDamaged : public DocTest
{
protected:
    std::string Project()
    {
        AddResize(doc);
        const std::string path = dir.Utf8("small.flow");
        EXPECT_TRUE(doc.WriteProjectFile(CString::FromUtf8(path)));
        return ReadFileBytes(path);
    }
    std::string Fallback(const CString& key)
    {
        AddResize(doc);
        doc.m_strExportTarget = CString::FromUtf8(dir.Utf8("small.jpg"));
        doc.m_strMainImagePath = u"/pictures/p.png";
        EXPECT_FALSE(doc.WriteFallbackArchive(key).IsEmpty());
        return ReadFileBytes(dir.Utf8("small.farch"));
    }

    // Opens bytes as a file through the open dispatcher and through the embedded
    // reader; both must fail without changing the flow or asking for much memory.
    void ExpectRefused(const std::string& bytes, const std::string& what, bool embeddedOnly = false)
    {
        if (!prepared)
        {
            other.OnNewDocument();
            AddResize(other);
            before = Body(other.m_Flow);
            prepared = true;
        }
        AllocWatch watch;
        EXPECT_FALSE(other.LoadEmbeddedFlow(reinterpret_cast<const BYTE*>(bytes.data()),
                                            static_cast<UINT>(bytes.size())))
            << what;
        EXPECT_EQ(Body(other.m_Flow), before) << what;
        EXPECT_EQ(other.m_Flow.m_nNextID, 3) << what;
        if (!embeddedOnly)
        {
            const std::string path = dir.Utf8("damaged.flow");
            WriteFileBytes(path, bytes);
            messages.clear();
            const BOOL opened = other.OpenFileByType(CString::FromUtf8(path));
            EXPECT_EQ(Body(other.m_Flow), before) << what;
            EXPECT_FALSE(opened) << what;
            EXPECT_EQ(messages.size(), 1u) << what;
        }
        EXPECT_LT(watch.Largest(), size_t(1) << 24) << what;
    }

    // The document the damaged inputs are read into, and its flow's body.
    RecordingDoc other;
    std::string before;
    bool prepared = false;
};
} // namespace

TEST_F(DocDamaged, EveryTruncationOfAProjectIsRefused)
{
    const std::string bytes = Project();
    RecordingDoc other;
    other.OnNewDocument();
    AddResize(other);
    const std::string before = Body(other.m_Flow);
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        const std::string path = dir.Utf8("cut.flow");
        WriteFileBytes(path, bytes.substr(0, n));
        messages.clear();
        const BOOL opened = other.OpenFileByType(CString::FromUtf8(path));
        EXPECT_FALSE(opened) << n;
        EXPECT_EQ(Body(other.m_Flow), before) << n;
        // Said once, naming the file: an empty one as empty, the rest as damaged.
        const std::string why = n == 0 ? "The file is empty (0 bytes)." : "The file is damaged or incomplete.";
        EXPECT_EQ(messages, std::vector<std::string>{"Cannot open cut.flow\n" + why + "\n" + path}) << n;
    }
}

TEST_F(DocDamaged, EveryTruncationOfAFallbackArchiveIsRefused)
{
    for (const char16_t* key : {u"", u"another"})
    {
        const std::string bytes = Fallback(key);
        for (size_t n = 0; n < bytes.size(); ++n)
            ExpectRefused(bytes.substr(0, n), "cut at " + std::to_string(n), n % 7 != 0);
    }
}

TEST_F(DocDamaged, AbsurdStringLengthsAreRefusedBeforeAnyAllocation)
{
    const std::string good = Fallback(u"");
    // The key's length prefix in its 32-bit form: 2^31 and 2^31 - 1 UTF-16 units.
    for (const char* length : {"\x00\x00\x00\x80", "\xFF\xFF\xFF\x7F", "\xFE\xFF\xFF\xFF"})
    {
        std::string bytes = good.substr(0, 4) + std::string("\xFF\xFE\xFF\xFF\xFF\xFF", 6) + std::string(length, 4) +
                            good.substr(8);
        ExpectRefused(bytes, "a huge key");
    }
}

TEST_F(DocDamaged, WrongMagicAndEmptyInput)
{
    std::string bytes = Fallback(u"");
    bytes[0] = '\x7B';
    RecordingDoc other;
    other.OnNewDocument();
    const std::string before = Body(other.m_Flow);
    EXPECT_FALSE(
        other.LoadEmbeddedFlow(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    EXPECT_FALSE(other.LoadEmbeddedFlow(nullptr, 0));
    EXPECT_FALSE(other.LoadEmbeddedFlow(reinterpret_cast<const BYTE*>(bytes.data()), 0));
    EXPECT_TRUE(messages.empty()) << "the embedded reader reports nothing";
    const std::string path = dir.Utf8("wrong.flow");
    WriteFileBytes(path, bytes);
    EXPECT_FALSE(other.OpenFileByType(CString::FromUtf8(path)));
    EXPECT_EQ(messages, std::vector<std::string>{"Error opening file\nThis isn't GlowFurnace Project file"});
    EXPECT_EQ(Body(other.m_Flow), before);
    // A project is not an embedded flow.
    const std::string project = Project();
    EXPECT_FALSE(
        other.LoadEmbeddedFlow(reinterpret_cast<const BYTE*>(project.data()), static_cast<UINT>(project.size())));
}

// A project whose objects carry the ids 7, <stored> and 3, in that order: a stored id that is
// not positive, or so large that the id counter could run past the largest int, makes the
// project damaged; it is refused as damaged projects are and the flow stays. Ids below that
// bound open, and the objects added afterwards get ids no loaded object has.
TEST_F(DocDamaged, StoredObjectIdsTheCounterCannotFollowAreRefused)
{
    const int limit = CGraphMaster::kStoredIdLimit;
    const struct
    {
        int stored;
        bool opens;
    } cases[] = {{INT_MAX, false}, {0, false}, {-1, false}, {INT_MIN, false}, {limit, false},
                 {limit - 1, true}, {12, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        RecordingDoc source;
        source.OnNewDocument();
        AddResize(source);
        CGraphMaster& stored = source.m_Flow;
        ASSERT_EQ(stored.GetNodeCount(), 3);
        stored.m_Nodes[0]->m_nID = 7;
        stored.m_Nodes[1]->m_nID = c.stored;
        stored.m_Nodes[2]->m_nID = 3;
        const std::string path = dir.Utf8("ids.flow");
        ASSERT_TRUE(source.WriteProjectFile(CString::FromUtf8(path)));

        RecordingDoc other;
        other.OnNewDocument();
        AddResize(other);
        const std::string before = Body(other.m_Flow);
        const int nextId = other.m_Flow.m_nNextID;
        messages.clear();
        const BOOL opened = other.OpenFileByType(CString::FromUtf8(path));
        if (!c.opens)
        {
            EXPECT_FALSE(opened);
            EXPECT_EQ(messages,
                      std::vector<std::string>{"Cannot open ids.flow\nThe file is damaged or incomplete.\n" + path});
            EXPECT_EQ(Body(other.m_Flow), before) << "the user's flow is kept";
            EXPECT_EQ(other.m_Flow.m_nNextID, nextId);
            continue;
        }
        ASSERT_TRUE(opened);
        std::set<int> ids;
        for (const CGraphNode* node : other.m_Flow.m_Nodes)
            ids.insert(node->m_nID);
        ASSERT_EQ(ids, (std::set<int>{7, c.stored, 3}));
        const int largest = *ids.rbegin();
        for (int i = 0; i < 5; ++i)
        {
            const int added = other.m_Flow.AddNodeAt(NODE_RESIZE, 400, 100 + 60 * i, nullptr);
            EXPECT_GT(added, largest) << "object " << i << " added after the load";
            EXPECT_TRUE(ids.insert(added).second) << "two objects with the id " << added;
        }
    }
}
