/*
 * Runs a fixed set of checks over a table of ObjectEntry values. CheckObjects takes each entry in
 * turn: it makes the object and compares its names, frame, flags and rows with the entry,
 * optionally feeds the processing template bad input, runs the object in a flow between the Main
 * Image and the Output on a 48 x 32 image, and stores and reloads a flow whose rows were moved off
 * their defaults. StoreBody and LoadBody serialize a whole flow through an in-memory archive.
 * RunAndWait starts a preview or final run and polls until the flow's thread handle is cleared, so
 * every check after it sees a finished run.
 */
#include "ObjectHarness.h"

#include "PrintCString.h"
#include "flow/GraphParameter.h"
#include "flow/Thread.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"
#include "platform/gdi/Gdi.h"

#include <cstring>
#include <memory>

namespace objtest
{
namespace
{
constexpr int kImageW = 48, kImageH = 32;

// Adds an object of the entry's type to a default flow, between the Main
// Image and the Output.
CGraphNode* AddBetween(CGraphMaster& flow, const ObjectEntry& entry)
{
    // An unknown type gives null, and every caller asserts against that.
    CGraphNode* node = flow.CreateNode(entry.type, 1);
    if (!node)
        return nullptr;
    flow.AddNode(node);
    // Inputs are wired according to m_nInputs: a two-input object reads the Main Image on both,
    // and an object with no inputs stays unwired.
    if (node->m_nInputs >= 1)
        node->m_nInput1 = flow.m_nMainImageID;
    if (node->m_nInputs >= 2)
        node->m_nInput2 = flow.m_nMainImageID;
    flow.FindNode(flow.m_nOutputID)->m_nInput1 = node->m_nID;
    return node;
}

void ExpectFlag(const char* what, int actual, bool expected)
{
    // Any nonzero member counts as set.
    EXPECT_EQ(actual != 0, expected) << what;
}

// Moves a row off its default value: to its max, or to its min when it is
// at the max already; text-valued rows get another text.
void MoveOffDefault(CGraphNode& node, int row)
{
    const int type = node.GetParamType(row);
    if (type == TYPE_PUSHBUTTON)
        return;
    // The modulo folds type values at or above TYPE_DISABLED back into the base range before the
    // text check.
    if (CGraphParameter::IsTextType(type % TYPE_DISABLED))
    {
        node.m_Params.SetLabel(row, u"harness text");
        return;
    }
    GraphParameterItem* item = node.GetParamRecord(row);
    // For example, value 5 on 0..10 goes to 10, and value 10 goes to 0. A row whose min equals its
    // max keeps its value.
    node.SetParamValue(row, item->dValue == item->dMax ? item->dMin : item->dMax);
}
} // namespace

std::vector<BYTE> StoreBody(CGraphMaster& flow)
{
    CMemFile file;
    {
        // The archive lives in its own scope and is closed before the file's length is read, so
        // every stored byte is counted.
        CArchive ar(&file, CArchive::store);
        flow.Serialize(ar, 0);
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    // Read is skipped for an empty store, where data() need not point anywhere.
    if (!bytes.empty())
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

void LoadBody(CGraphMaster& flow, const std::vector<BYTE>& bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    flow.Serialize(ar, 0);
}

CGraphNode* MakeObject(int type)
{
    // The flow is local and ends at return; clearing m_pMaster keeps the node from pointing at it.
    // The caller owns the node.
    CGraphMaster flow;
    CGraphNode* node = flow.CreateNode(type, 1);
    // The object outlives the flow that made it.
    if (node)
        node->m_pMaster = nullptr;
    return node;
}

void SetTestMainImage(CGraphMaster& flow, int w, int h)
{
    std::vector<BYTE> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            BYTE* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            // Bytes 0 to 2 are x * 5, y * 7 and (x + y) * 3, modulo 256, and byte 3 is 255. For
            // example, pixel (2, 3) is 10, 21, 15, 255.
            p[0] = static_cast<BYTE>(x * 5);
            p[1] = static_cast<BYTE>(y * 7);
            p[2] = static_cast<BYTE>((x + y) * 3);
            p[3] = 255;
        }
    }
    flow.SetMainImage(px.data(), w, h);
}

void DrawOnCanvas(CGraphNode& node)
{
    CDC dc;
    // Draws into a 200 x 200 memory bitmap, then selects the old bitmap back before the DC and
    // bitmap go away.
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, 200, 200);
    CBitmap* old = dc.SelectObject(&bitmap);
    node.Draw(&dc, 0, 0, 0, 1.0f);
    dc.SelectObject(old);
}

void RunAndWait(CGraphMaster& flow, bool final)
{
    if (final)
        flow.RunFinal(nullptr);
    else
        flow.RunPreview(nullptr);
    while (flow.m_hThread.load())
        WaitForThreadEnd(&flow.m_hThread, 1000);
}

void ExpectIdentity(const ObjectEntry& entry)
{
    std::unique_ptr<CGraphNode> node(MakeObject(entry.type));
    ASSERT_NE(node, nullptr);
    // An object that loads as a bridge pin has no class of its own, and the rest of the check
    // would mean nothing, so it stops here.
    ASSERT_FALSE(node->m_bBridgePin) << "type id " << entry.type << " has no class of its own";
    EXPECT_EQ(node->m_nType, entry.type);
    if (entry.isClass)
    {
        EXPECT_TRUE(entry.isClass(node.get())) << "made an object of another class";
    }
    // An entry without a name checks only type and class.
    if (entry.name.empty())
        return;
    EXPECT_EQ(node->m_strName, CString(entry.name));
    EXPECT_EQ(node->m_strDescription, CString(entry.description));
    EXPECT_EQ(node->m_strKeyword, CString(entry.keyword));
    EXPECT_EQ(node->m_strTags, CString(entry.tags));
    EXPECT_EQ(node->m_nInputs, entry.inputs);
    EXPECT_EQ(node->m_nOutputs, entry.outputs);
    EXPECT_EQ(node->m_nCategory, entry.category);
    EXPECT_EQ(node->m_nWidth, entry.width);
    EXPECT_EQ(node->m_nHeight, entry.height);
    EXPECT_EQ(node->m_clrBox, entry.box);
    EXPECT_EQ(node->m_clrText, entry.text);

    const unsigned f = entry.flags;
    ExpectFlag("update immediately", node->m_bUpdateImmediately, f & kUpdateImmediately);
    ExpectFlag("long process", node->m_bLongProcess, f & kLongProcess);
    ExpectFlag("high memory", node->m_bHighMemory, f & kHighMemory);
    ExpectFlag("keep output", node->m_bKeepOutput, f & kKeepOutput);
    ExpectFlag("no size match", node->m_bNoSizeMatch, f & kNoSizeMatch);
    ExpectFlag("skip final", node->m_bSkipFinal, f & kSkipFinal);
    ExpectFlag("helper object", node->m_bHelper, f & kHelperObject);
    ExpectFlag("dummy", node->m_bDummy, f & kDummy);
    ExpectFlag("binding values", node->m_bBinding, f & kBindingValues);
    ExpectFlag("title hidden", !node->m_bShowTitle, f & kHideTitle);
    ExpectFlag("histogram of input", node->m_bHistogramOfInput, f & kHistogramOfInput);
    ExpectFlag("pass-through", node->m_bPassThrough, f & kPassThrough);

    // The row count is asserted before entry.rows is indexed by the node's rows.
    ASSERT_EQ(node->GetParamCount(), static_cast<int>(entry.rows.size()));
    for (int i = 0; i < node->GetParamCount(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "row " << i);
        const RowEntry& row = entry.rows[static_cast<size_t>(i)];
        const GraphParameterItem* item = node->GetParamRecord(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->strLabel, CString(row.label));
        EXPECT_EQ(item->nType, row.type);
        EXPECT_EQ(item->dValue, row.value);
        EXPECT_EQ(item->dMin, row.min);
        EXPECT_EQ(item->dMax, row.max);
        EXPECT_EQ(item->dSpecial, row.special);
    }
}

void ExpectTemplateFailures(const ObjectEntry& entry)
{
    std::unique_ptr<CGraphNode> node(MakeObject(entry.type));
    ASSERT_NE(node, nullptr);
    // Objects without inputs have no processing template to test.
    if (node->m_nInputs == 0)
        return;
    CQuickBitmap empty, image;
    image.Create(4, 3);
    image.Fill(RGB(1, 2, 3), 4);
    struct Case
    {
        CQuickBitmap* input;
        const char16_t* message;
    } cases[] = {{nullptr, u"Serious Error"}, {&empty, u"No Valid Input"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << CString(c.message).ToUtf8());
        // The output is primed with a filled 4 x 3 image and the error is cleared, so a stale
        // message or a changed output cannot slip through. Two-input objects get the bad input in
        // slot 1 only.
        node->m_bmpOutput.CopyFrom(&image);
        node->m_strError.Empty();
        const int result = node->m_nInputs == 2 ? node->ProcessTwo(c.input, &image) : node->Process(c.input);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(node->m_strError, CString(c.message));
        ASSERT_EQ(node->m_bmpOutput.GetWidth(), 4);
        ASSERT_EQ(node->m_bmpOutput.GetHeight(), 3);
        // 4 * 3 * 4 = 48 bytes, the whole primed image.
        EXPECT_EQ(std::memcmp(node->m_bmpOutput.GetBits(), image.GetBits(), 4 * 3 * 4), 0)
            << "output changed";
    }
}

void ExpectRunsInFlow(const ObjectEntry& entry)
{
    CGraphMaster flow;
    SetTestMainImage(flow, kImageW, kImageH);
    CGraphNode* node = AddBetween(flow, entry);
    ASSERT_NE(node, nullptr);
    const CQuickBitmap* main = flow.GetMainImage();
    // A snapshot of the Main Image taken before the run, to prove the object did not write over
    // its input.
    const std::vector<BYTE> before(main->GetBits(), main->GetBits() + kImageW * kImageH * 4);
    flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
    RunAndWait(flow, false);

    EXPECT_TRUE(std::equal(before.begin(), before.end(), main->GetBits())) << "the input was changed";
    CGraphNode* output = flow.FindNode(flow.m_nOutputID);
    // Objects marked as not running must leave their output invalid instead of reporting OK.
    if (entry.runs)
    {
        EXPECT_EQ(node->m_nStatus, STATUS_OK) << node->m_strError.ToUtf8();
        EXPECT_TRUE(node->m_bOutputValid && node->m_bmpOutput.IsValid());
        EXPECT_TRUE(output->m_bOutputValid && output->m_bmpOutput.IsValid());
    }
    else
    {
        EXPECT_FALSE(node->m_bOutputValid);
    }
}

void ExpectRecordRoundTrip(const ObjectEntry& entry)
{
    CGraphMaster flow;
    CGraphNode* node = AddBetween(flow, entry);
    ASSERT_NE(node, nullptr);
    for (int i = 0; i < node->GetParamCount(); ++i)
        MoveOffDefault(*node, i);
    const std::vector<BYTE> bytes = StoreBody(flow);

    CGraphMaster copy;
    ASSERT_NO_THROW(LoadBody(copy, bytes));
    // Storing the loaded copy must give exactly the stored bytes, not just equal row values.
    EXPECT_EQ(StoreBody(copy), bytes) << "the flow body does not read back byte for byte";
    // The reloaded flow keeps node ids, so the object is found under the id it had before.
    const CGraphNode* loaded = copy.FindNode(node->m_nID);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_nType, entry.type);
    EXPECT_FALSE(loaded->m_bBridgePin);
    ASSERT_EQ(loaded->GetParamCount(), node->GetParamCount());
    for (int i = 0; i < node->GetParamCount(); ++i)
    {
        EXPECT_EQ(loaded->GetParamValue(i), node->GetParamValue(i)) << "row " << i;
        EXPECT_EQ(loaded->GetParamLabel(i), node->GetParamLabel(i)) << "row " << i;
    }
}

void CheckObjects(std::span<const ObjectEntry> entries)
{
    for (const ObjectEntry& entry : entries)
    {
        // Each check runs in this fixed order per entry, and failures carry the type id. An ASSERT
        // inside one check ends only that check.
        SCOPED_TRACE(testing::Message() << "type id " << entry.type);
        ExpectIdentity(entry);
        if (entry.templateFailures)
            ExpectTemplateFailures(entry);
        ExpectRunsInFlow(entry);
        ExpectRecordRoundTrip(entry);
    }
}
} // namespace objtest
