// Object Crumbs: the text helpers of the dialog, the re-numbering of repeated
// copies, and the objects the document creates from crumbs (also from text
// that is not crumbs at all).
#include "DocFakes.h"
#include "DocumentWindowsScope.h"

#include "document/dialogs/VerboseAdd.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Sound.h"
#include "platform/ui/Testing.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"
#include "tests/support/ClipboardText.h"
#include "tests/support/DrivenDialog.h"

#include <cmath>
#include <string>

using namespace doctest;

namespace
{
// Turns the output of SplitLines into std::strings for comparison.
std::vector<std::string> Lines(const CString& text)
{
    CStringArray lines;
    CVerboseAdd::SplitLines(text, lines);
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i)
        out.push_back(Utf8(lines[i]));
    return out;
}

// Splits one line at commas through Tokenize and returns the fields as std::strings.
std::vector<std::string> Fields(const CString& line)
{
    CStringArray fields;
    CVerboseAdd::Tokenize(line, fields, u",");
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
        out.push_back(Utf8(fields[i]));
    return out;
}
} // namespace

TEST(CrumbsText, SplitsTrimsAndDropsShortLines)
{
    // Each line is trimmed. Lines shorter than 5 characters (abcd, x) and empty lines are dropped,
    // while 12345 is kept.
    EXPECT_EQ(Lines(u"  ID1, 2 \r\nabcd\nID3, 4\r\n\r\n   x   \n12345"),
              (std::vector<std::string>{"ID1, 2", "ID3, 4", "12345"}));
    EXPECT_TRUE(Lines(u"").empty());
    // Fields are trimmed, and an empty field between two commas is kept as "".
    EXPECT_EQ(Fields(u" ID4 ,5,, 6 "), (std::vector<std::string>{"ID4", "5", "", "6"}));
    CStringArray fields;
    fields.Add(u"ID4");
    fields.Add(u"5");
    fields.Add(u"");
    // Fields are joined with ", ", and a trailing empty field leaves the separator at the end.
    EXPECT_EQ(CVerboseAdd::JoinFields(fields), u"ID4, 5, ");
}

TEST(CrumbsText, IdsAndNumbers)
{
    struct Case
    {
        const char16_t* field;
        int id;
    };
    // An id needs an upper-case ID followed only by digits, where a leading + is allowed. A minus
    // sign, other characters, or a value past the int range give 0.
    const Case ids[] = {{u"ID12", 12}, {u"ID0", 0},   {u"ID-3", 0},          {u"id12", 0}, {u"ID", 0},
                        {u"ID1x", 0},  {u"X12", 0},   {u"ID99999999999", 0}, {u"ID+7", 7}, {u"ID1000000000", 1000000000}};
    for (const Case& c : ids)
        EXPECT_EQ(CVerboseAdd::ParseId(c.field), c.id) << Utf8(c.field);
    long long v = 0;
    // ParseInteger rejects exponent forms, an empty field and a lone minus sign.
    EXPECT_FALSE(CVerboseAdd::ParseInteger(u"1e5", v));
    EXPECT_FALSE(CVerboseAdd::ParseInteger(u"", v));
    EXPECT_FALSE(CVerboseAdd::ParseInteger(u"-", v));
    EXPECT_TRUE(CVerboseAdd::ParseInteger(u"-40", v));
    EXPECT_EQ(v, -40);
    // ParseNumber gives 0 for text, for NaN and for a value that overflows a double.
    EXPECT_EQ(CVerboseAdd::ParseNumber(u"abc"), 0.0);
    EXPECT_EQ(CVerboseAdd::ParseNumber(u"nan"), 0.0);
    EXPECT_EQ(CVerboseAdd::ParseNumber(u"1e999"), 0.0);
    EXPECT_DOUBLE_EQ(CVerboseAdd::ParseNumber(u"2.5"), 2.5);
}

TEST(CrumbsCopies, SameLineThreeTimesMakesThreeCopiesInTwoColumns)
{
    const CString line = u"ID5, 41, 0, 0, 100, 40, 0, P, 150";
    const CString out = CVerboseAdd::PrepareCopies(line + u"\n" + line + u"\n" + line);
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 3u);
    // The first copy keeps its line unchanged.
    EXPECT_EQ(lines[0], "ID5, 41, 0, 0, 100, 40, 0, P, 150");
    // One box of 150 x 100: copy 1 below copy 0, copy 2 right of copy 0; the
    // shifts are 5 + 10 - 5 in the first pass and 15 + 10 - 5 in the second.
    EXPECT_EQ(lines[1], "ID15, 41, 0, 0, 100, 140, 1, P, 150");
    // The seventh field holds the copy's number: 0, 1 and 2.
    EXPECT_EQ(lines[2], "ID35, 41, 0, 0, 250, 40, 2, P, 150");
    // Lines are joined with \r\n, and there is no break after the last one.
    EXPECT_EQ(out.Find(u"\r\n"), static_cast<int>(lines[0].size()));
    EXPECT_NE(out.Right(2), u"\r\n");
}

TEST(CrumbsCopies, SecondBlockIsRenumberedWithItsLinksAndMovedDown)
{
    // Three linked objects: 4 takes input 3, and 5 takes inputs 4 and 3.
    const CString block = u"ID3, 41, 0, 0, 10, 10, 0, P\r\nID4, 41, 3, 0, 200, 10, 0, P\r\nID5, 5, 4, 3, 10, 300, 0, P\r\n";
    const auto lines = Lines(CVerboseAdd::PrepareCopies(block + block));
    ASSERT_EQ(lines.size(), 6u);
    // Bounding box (10, 10)-(350, 400): height 390; shift 5 + 10 - 3 = 12.
    EXPECT_EQ(lines[3], "ID15, 41, 0, 0, 10, 400, 1, P");
    // Links inside the block follow the renumbering: 3 becomes 15 and 4 becomes 16. The y values
    // move down by 390, so 10 becomes 400 and 300 becomes 690.
    EXPECT_EQ(lines[4], "ID16, 41, 15, 0, 200, 400, 1, P");
    EXPECT_EQ(lines[5], "ID17, 5, 16, 15, 10, 690, 1, P");
    // The first block stays exactly as given.
    EXPECT_EQ(lines[1], "ID4, 41, 3, 0, 200, 10, 0, P");
}

TEST(CrumbsCopies, ManyCopiesStayBoundedAndShortLinesPassUnchanged)
{
    CString text;
    for (int i = 0; i < 400; ++i)
        text += u"ID900000000, 41, 900000000, 0, 99999, 99999, 0, P\n";
    text += u"not crumbs at all";
    const auto lines = Lines(CVerboseAdd::PrepareCopies(text));
    // 400 repeats plus one plain line are cut down to kMaxLines lines.
    ASSERT_EQ(lines.size(), static_cast<size_t>(CVerboseAdd::kMaxLines));
    // Each pass doubles the spread of the ids; once past the id range the
    // remaining copies are left without an id instead of overflowing.
    const auto last = Fields(CString::FromUtf8(lines.back()));
    EXPECT_EQ(last[0], "ID0");
    // The first copy of id 900000000 gets the same shift of 10 as ID5 above.
    EXPECT_EQ(Fields(CString::FromUtf8(lines[1]))[0], "ID900000010");
    // Ids past the range are left without an id (such lines add nothing).
    const auto big = Lines(CVerboseAdd::PrepareCopies(u"ID1, 41, 0, 0, 0, 0, 0, P\nID1000000000, 41, 0, 0, 0, 0, 0, P\n"
                                                      u"ID1000000000, 41, 1, 0, 0, 0, 0, P"));
    ASSERT_EQ(big.size(), 3u);
    EXPECT_EQ(big[2], "ID0, 41, 0, 0, 0, 100, 1, P");
    // Lines that are not crumbs come back unchanged, and nothing is copied when no line repeats.
    EXPECT_EQ(Lines(CVerboseAdd::PrepareCopies(u"a, b, c\nID1, 2")), (std::vector<std::string>{"a, b, c", "ID1, 2"}));
}

class CrumbsDocTest : public DocTest
{
protected:
    // Looks up an object by id. LastId returns the id of the object appended most recently.
    CGraphNode* Node(int id) { return doc.m_Flow.FindNode(id); }
    int LastId() { return doc.m_Flow.m_Nodes[doc.m_Flow.GetNodeCount() - 1]->m_nID; }
};

TEST_F(CrumbsDocTest, WrittenLineOfTheSelectedObject)
{
    CGraphNode* node = doc.m_Flow.CreateNode(16, 1);
    ASSERT_NE(node, nullptr);
    node->m_nID = 12;
    node->m_nInput1 = 7;
    node->m_nX = 310;
    node->m_nY = 120;
    doc.m_Flow.AddNode(node);
    doc.m_Flow.m_nSelectedID = 12;
    const CString text = CVerboseAdd::CrumbsOfSelection(doc);
    // The fields read id, type, both inputs, x, y, then 0 and P, followed by the parameters.
    EXPECT_EQ(text.Left(30), u"ID12, 16, 7, 0, 310, 120, 0, P");
    EXPECT_EQ(text.Right(2), u"\r\n");
    // The text holds one line break, at its end.
    EXPECT_EQ(text.Find(u"\r\n"), text.GetLength() - 2);
}

TEST_F(CrumbsDocTest, LinkedPairRoundTripsBelowTheObjectsNearTheInsertPoint)
{
    const int a = doc.m_Flow.AddNodeAt(41, 100, 300, nullptr);
    const int b = doc.m_Flow.AddNodeAt(41, 300, 300, nullptr);
    doc.m_Flow.Connect(a, b, 1);
    Node(a)->m_bMultiSelected = 1;
    Node(b)->m_bMultiSelected = 1;
    const CString crumbs = CVerboseAdd::CrumbsOfSelection(doc);
    doc.m_Flow.ClearMultiSelection();
    workspace.insertPoint = CPoint(500, 20);

    // The expected y is 50 below the bottom of the lowest object whose x exceeds 100, the objects
    // near the insert point.
    int lowest = 0;
    for (INT_PTR i = 0; i < doc.m_Flow.m_Nodes.GetSize(); ++i)
        if (doc.m_Flow.m_Nodes[i]->m_nX > 100)
            lowest = std::max(lowest, doc.m_Flow.m_Nodes[i]->m_nY + doc.m_Flow.m_Nodes[i]->m_nHeight + 50);
    const int before = doc.m_Flow.GetNodeCount();
    EXPECT_EQ(doc.AddObjectsFromCrumbs(crumbs), 2);
    ASSERT_EQ(doc.m_Flow.GetNodeCount(), before + 2);
    CGraphNode* first = doc.m_Flow.m_Nodes[before];
    CGraphNode* second = doc.m_Flow.m_Nodes[before + 1];
    EXPECT_EQ(second->m_nInput1, first->m_nID);
    EXPECT_EQ(first->m_nInput1, 0); // its source was not among the added lines
    // The first object goes to the insert point's x, and the second keeps its 200 offset from the
    // first.
    EXPECT_EQ(first->m_nX, 500);
    EXPECT_EQ(second->m_nX, 700);
    EXPECT_EQ(first->m_nY, lowest);
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, first->m_nID);
    // With two objects added, the first is selected and the added objects are multi-selected.
    EXPECT_EQ(first->m_bMultiSelected, 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(CrumbsDocTest, ParametersAndTheResizeRange)
{
    // Reading 150 gives the resize parameter a range of 100 to 200.
    ASSERT_EQ(doc.AddObjectsFromCrumbs(u"ID3, 41, 0, 0, 10, 10, 0, P, 150"), 1);
    CGraphNode* node = Node(LastId());
    double min = 0, max = 0;
    node->m_Params.GetRange(0, min, max);
    EXPECT_EQ(min, 100);
    EXPECT_EQ(max, 200);
    EXPECT_DOUBLE_EQ(node->GetParamValue(0), 150);
    EXPECT_EQ(node->m_bMultiSelected, 0); // a single object is selected, not multi-selected
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, node->m_nID);

    // Reading 250 widens the range to a maximum of 400.
    ASSERT_EQ(doc.AddObjectsFromCrumbs(u"ID3, 41, 0, 0, 10, 10, 0, P, 250"), 1);
    Node(LastId())->m_Params.GetRange(0, min, max);
    EXPECT_EQ(max, 400);
    // A value outside the range is clamped into it.
    ASSERT_EQ(doc.AddObjectsFromCrumbs(u"ID3, 41, 0, 0, 10, 10, 0, P, 9999"), 1);
    EXPECT_DOUBLE_EQ(Node(LastId())->GetParamValue(0), 400);
}

TEST_F(CrumbsDocTest, MalformedLinesAddNothing)
{
    const char16_t* bad[] = {
        u"",
        u"ID1",
        u"ID3, 41, 0, 0, 10, 10",                 // six fields
        u"XX3, 41, 0, 0, 10, 10, 0, P",           // no "ID"
        u"ID0, 41, 0, 0, 10, 10, 0, P",           // id 0
        u"ID-4, 41, 0, 0, 10, 10, 0, P",          // negative id
        u"ID3, 1, 0, 0, 10, 10, 0, P",            // Output
        u"ID3, 0, 0, 0, 10, 10, 0, P",            // Main Image
        u"ID3, 99999, 0, 0, 10, 10, 0, P",        // unknown type
        u"ID3, -41, 0, 0, 10, 10, 0, P",          // negative type
        u"ID3, 4x1, 0, 0, 10, 10, 0, P",          // malformed type
        u"ID3, 41, 0, 0, ten, 10, 0, P",          // malformed position
        u"ID3, 41, 0, 0, 10, 1e9999, 0, P",       // malformed position
        u"ID3, 41, 0, 0, 10, 99999999999999999, 0, P",
        u"ID99999999999999999999, 41, 0, 0, 10, 10, 0, P",
        u",,,,,,,,,,,,,,,,",
        u"\r\r\r\n\n\n",
        u"ID3\x00e9, 41, 0, 0, 10, 10, 0, P",
    };
    const int before = doc.m_Flow.GetNodeCount();
    for (const char16_t* line : bad)
    {
        EXPECT_EQ(doc.AddObjectsFromCrumbs(line), 0) << Utf8(line);
        // Each bad line is also run through PrepareCopies twice over; repeating a bad line must
        // not make it valid.
        EXPECT_EQ(doc.AddObjectsFromCrumbs(CVerboseAdd::PrepareCopies(CString(line) + u"\n" + line)), 0)
            << Utf8(line);
    }
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), before);
    // Bad lines are dropped without any message.
    EXPECT_TRUE(messages.empty());
}

TEST_F(CrumbsDocTest, OddValuesAreClampedNotTrusted)
{
    // Far-off positions land inside the workspace; junk parameters read as 0
    // and clamp; extra parameter fields are ignored; links to unknown ids drop.
    const int before = doc.m_Flow.GetNodeCount();
    EXPECT_EQ(doc.AddObjectsFromCrumbs(u"ID3, 41, 77, 88, -999999, 999999, 0, P, abc, yes, no, T, 1:2:3, , , , , , 9, 9\n"
                                       u"ID4, 41, 3, 0, 999999, -999999, 0, P, nan, inf"),
              2);
    ASSERT_EQ(doc.m_Flow.GetNodeCount(), before + 2);
    for (int k = 0; k < 2; ++k)
    {
        const CGraphNode* node = doc.m_Flow.m_Nodes[before + k];
        // Both objects land inside 10 to 2990 across and 10 to 1990 down, whatever positions were
        // written.
        EXPECT_GE(node->m_nX, 10);
        EXPECT_LE(node->m_nX + node->m_nWidth, 2990);
        EXPECT_GE(node->m_nY, 10);
        EXPECT_LE(node->m_nY + node->m_nHeight, 1990);
    }
    // The link to id 3 follows the first object's new id. Its own links, 77 and 88, name no added
    // line and are dropped.
    EXPECT_EQ(doc.m_Flow.m_Nodes[before + 1]->m_nInput1, doc.m_Flow.m_Nodes[before]->m_nID);
    EXPECT_EQ(doc.m_Flow.m_Nodes[before]->m_nInput1, 0);
}

TEST_F(CrumbsDocTest, CommandShowsTheDialogAndAddsWhatItReturns)
{
    struct AnsweringDoc : CGlowFurnaceDoc
    {
        CString answer;
        BOOL ok = TRUE;
        int asked = 0;
        // Stands in for the question. addText is filled even when the answer is FALSE, to show
        // that a cancelled answer adds nothing.
        BOOL AskObjectCrumbs(CString& addText) override
        {
            ++asked;
            addText = answer;
            return ok;
        }
    } d;
    d.OnNewDocument();
    const int before = d.m_Flow.GetNodeCount();
    d.answer = u"ID3, 41, 0, 0, 10, 10, 0, P";
    d.ok = FALSE;
    d.OnObjectCrumbs();
    EXPECT_EQ(d.m_Flow.GetNodeCount(), before);
    d.ok = TRUE;
    d.OnObjectCrumbs();
    EXPECT_EQ(d.m_Flow.GetNodeCount(), before + 1);
    EXPECT_EQ(d.asked, 2);
}

TEST_F(CrumbsDocTest, TheProgramsDialogIsGivenTheDocumentAndItsAddTextIsAdded)
{
    const CString line(u"ID3, 41, 0, 0, 10, 10, 0, P");
    struct Case
    {
        INT_PTR end;
        int added;
    } cases[] = {{IDCANCEL, 0}, {IDOK, 2}};
    for (const Case& c : cases)
    {
        CGlowFurnaceDoc d;
        d.OnNewDocument();
        int shown = 0;
        // The window step plays the dialog: it checks that the dialog was given this document,
        // leaves two lines of add text, and ends with the case's code.
        gf::testing::DocumentWindowsScope windows{gf::docdialogs::WindowSteps{
            .objectCrumbs = [&](CVerboseAdd& dialog) -> INT_PTR
            {
                ++shown;
                EXPECT_EQ(dialog.m_pDoc, &d);
                // As Add leaves it: the repeated line made a copy.
                dialog.m_strAdd = CVerboseAdd::PrepareCopies(line + u"\n" + line);
                return c.end;
            }}};
        const int before = d.m_Flow.GetNodeCount();
        d.OnObjectCrumbs();
        EXPECT_EQ(shown, 1);
        // Cancel adds nothing, and OK adds both lines of the add text, so 2 objects appear.
        EXPECT_EQ(d.m_Flow.GetNodeCount(), before + c.added) << c.end;
    }
}

namespace
{
// A value for row n other than the one it holds, inside its range, that the
// crumbs' number forms carry exactly (quarters, or whole numbers where they are
// written as integers).
double OtherValue(const CGraphNode& node, int n)
{
    // Check boxes are flipped between 0 and 1.
    const int type = node.GetParamType(n);
    const double current = node.GetParamValue(n);
    if (type == TYPE_CHECKBOX || type == TYPE_CHECKBOXDISABLENEXT || type == TYPE_CHECKBOXDISABLENEXTUNTIL)
        return current != 0 ? 0 : 1;
    double min = 0, max = 0;
    node.m_Params.GetRange(n, min, max);
    // Ranges wider than 250 use whole numbers and the others use quarters. The first of the points
    // at 37%, 61%, 90% and 10% that differs from the current value is used; for 0 to 100 the first
    // try gives 37.
    const double step = max > 250 ? 1.0 : 0.25;
    for (double at : {0.37, 0.61, 0.9, 0.1})
    {
        const double v = std::clamp(std::round((min + (max - min) * at) / step) * step, min, max);
        if (v != current)
            return v;
    }
    return current;
}

// How many rows the crumbs line writes: a trailing text or push button is left
// out, and so is the pair before it when both are one of those (but not two texts).
int WrittenRows(const CGraphNode& node)
{
    // For example, a row list that ends in a text and a push button writes count - 2 rows, while
    // one that ends in two texts writes count - 1.
    const int count = node.GetParamCount();
    const auto textOrButton = [&](int n) {
        return node.GetParamType(n) == TYPE_TEXT || node.GetParamType(n) == TYPE_PUSHBUTTON;
    };
    if (count >= 2 && textOrButton(count - 1) && textOrButton(count - 2) &&
        !(node.GetParamType(count - 1) == TYPE_TEXT && node.GetParamType(count - 2) == TYPE_TEXT))
        return count - 2;
    return count >= 1 && textOrButton(count - 1) ? count - 1 : count;
}
} // namespace

TEST_F(CrumbsDocTest, EveryKindRoundTripsEveryRow)
{
    int kinds = 0, changedRows = 0;
    for (const int type : RegisteredNodeTypes())
    {
        if (type <= NODE_OUTPUT)
            continue;
        const int id = doc.m_Flow.AddNodeAt(type, 200, 200, nullptr);
        CGraphNode* source = id ? Node(id) : nullptr;
        ASSERT_NE(source, nullptr) << type;
        // Pins write no parameter rows, so none are changed or compared.
        const int rows = source->m_nType == NODE_PIN ? 0 : WrittenRows(*source);
        for (int n = 0; n < rows; ++n)
        {
            const int t = source->GetParamType(n);
            const double before = source->GetParamValue(n);
            source->SetParamValue(n, OtherValue(*source, n));
            // For position rows the special value also changes, toggling between 0.75 and 0.5.
            if (t == TYPE_POSITION || t == TYPE_POSITIONBALL || t == ZV_POSITIONBALLFLAT)
                source->m_Params.SetSpecial(n, source->GetParamSpecial(n) == 0.75 ? 0.5 : 0.75);
            changedRows += source->GetParamValue(n) != before;
        }
        // Crumbs are written from the changed object and read back as a new object, which must
        // hold the same value and special in each written row.
        const CString crumbs = source->GetCrumbsText();
        ASSERT_EQ(doc.AddObjectsFromCrumbs(crumbs), 1) << Utf8(crumbs);
        const CGraphNode* copy = Node(LastId());
        ASSERT_NE(copy, source);
        ASSERT_EQ(copy->m_nType, type);
        ASSERT_EQ(copy->GetParamCount(), source->GetParamCount()) << type;
        for (int n = 0; n < rows; ++n)
        {
            EXPECT_EQ(copy->GetParamValue(n), source->GetParamValue(n))
                << "type " << type << " row " << n << ": " << Utf8(crumbs);
            EXPECT_EQ(copy->GetParamSpecial(n), source->GetParamSpecial(n)) << "type " << type << " row " << n;
        }
        ++kinds;
    }
    // Guards against a loop that silently covers few kinds or changes few rows.
    EXPECT_GT(kinds, 40);
    EXPECT_GT(changedRows, 200);
}

TEST_F(CrumbsDocTest, MarkerFieldsGoWithTheirRowAndStandAloneMarkersAreValues)
{
    // Blend Layers: opacity, swap (check box), a label, the mode. As written by
    // the program, and typed by hand with bare markers, both give mode 15.
    for (const char16_t* line : {u"ID3, 5, 0, 0, 10, 10, 0, P, 50, 1.000, Y, 0, T, 15",
                                 u"ID3, 5, 0, 0, 10, 10, 0, P, 50, Y, T, 15"})
    {
        ASSERT_EQ(doc.AddObjectsFromCrumbs(line), 1) << Utf8(line);
        const CGraphNode* node = Node(LastId());
        // Row 2 is the label, so only opacity, swap and mode are checked.
        EXPECT_EQ(node->GetParamValue(0), 50) << Utf8(line);
        EXPECT_EQ(node->GetParamValue(1), 1) << Utf8(line);
        EXPECT_EQ(node->GetParamValue(3), 15) << Utf8(line);
    }
}

namespace
{
using gf::testing::ClipboardText;

// A key with Ctrl or Shift held, as the user presses it.
void Chord(UINT modifier, UINT key)
{
    // The modifier is held down around the key press, as a user would press the combination.
    gf::testing::KeyDown(modifier);
    gf::testing::PressKey(key);
    gf::testing::KeyUp(modifier);
}
} // namespace

// The upper box's crumbs can be selected and copied but not changed; the lower box takes
// crumbs pasted with either paste key, and gives them up to a cut.
TEST_F(CrumbsDocTest, TheDialogsBoxesTakeTheClipboardKeys)
{
    gf::res::InstallResources();
    gf::ui::SetTextClipboardBridge({});
    gf::testing::ResetInput();
    CGraphNode* node = doc.m_Flow.CreateNode(16, 1);
    ASSERT_NE(node, nullptr);
    doc.m_Flow.AddNode(node);
    doc.m_Flow.m_nSelectedID = node->m_nID;
    const std::u16string crumbs = CVerboseAdd::CrumbsOfSelection(doc).GetString();
    ASSERT_EQ(crumbs.substr(0, 2), u"ID");
    // The clipboard is emptied first, so the copied text can only have come from the dialog.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();

    gf::testing::DrivenDialog<CVerboseAdd> dialog;
    dialog.m_pDoc = &doc;
    std::u16string copied, upperAfterCut, upperAfterPaste, clipboardAfterUpperPaste, lowerAfterPastes,
        lowerAfterCut, clipboardAfterCut, lowerAtEnd;
    size_t beeps = 0;
    HWND upper = nullptr, lower = nullptr;
    auto text = [&](HWND h) { return std::u16string(dialog.GetItemText(GetDlgCtrlID(h)).GetString()); };
    // Runs once the dialog is shown: selects all of the upper box and copies it.
    dialog.during = [&](auto& d) {
        upper = d.GetItem(IDC_CRUMBS_SELECTED);
        lower = d.GetItem(IDC_CRUMBS_ADD);
        ::SetFocus(upper);
        Chord(VK_CONTROL, 'A');
        Chord(VK_CONTROL, 'C');
    };
    // The steps run one after another, each after the keys sent by the one before have been
    // handled.
    dialog.steps = {
        [&](auto&) {
            copied = ClipboardText();
            gf::testing::ClearBeeps();
            // A cut in the upper box is refused with a beep and leaves its text as it was.
            Chord(VK_CONTROL, 'A');
            Chord(VK_CONTROL, 'X');
        },
        [&](auto&) {
            upperAfterCut = text(upper);
            beeps = gf::testing::Beeps().size();
            ASSERT_TRUE(OpenClipboard(nullptr));
            EmptyClipboard();
            const std::u16string line = u"ID3, 41, 0, 0, 10, 10, 0, P";
            // The block is handed to the clipboard, which owns it after SetClipboardData.
            auto* block = static_cast<char16_t*>(GlobalAlloc(GMEM_FIXED, (line.size() + 1) * 2));
            std::copy(line.c_str(), line.c_str() + line.size() + 1, block);
            SetClipboardData(CF_UNICODETEXT, block);
            CloseClipboard();
            // Both paste keys in the upper box leave its text and the clipboard unchanged.
            Chord(VK_CONTROL, 'V');
            Chord(VK_SHIFT, VK_INSERT);
        },
        [&](auto&) {
            upperAfterPaste = text(upper);
            clipboardAfterUpperPaste = ClipboardText();
            ::SetFocus(lower);
            // In the lower box, Enter adds a line break between the two pastes rather than closing
            // the dialog.
            Chord(VK_CONTROL, 'V');
            gf::testing::PressKey(VK_RETURN);
            Chord(VK_SHIFT, VK_INSERT);
        },
        [&](auto&) {
            lowerAfterPastes = text(lower);
            // A cut empties the lower box and puts its whole text on the clipboard.
            Chord(VK_CONTROL, 'A');
            Chord(VK_CONTROL, 'X');
        },
        [&](auto&) {
            lowerAfterCut = text(lower);
            clipboardAfterCut = ClipboardText();
            Chord(VK_SHIFT, VK_INSERT);
        },
        [&](auto& d) {
            lowerAtEnd = text(lower);
            d.EndDialog(IDCANCEL);
        },
    };
    // The last step's EndDialog sets the code DoModal returns.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(copied, crumbs) << "Ctrl+A, Ctrl+C in the upper box";
    EXPECT_EQ(upperAfterCut, crumbs);
    EXPECT_GE(beeps, 1u) << "a change is refused with a beep";
    EXPECT_EQ(upperAfterPaste, crumbs);
    EXPECT_EQ(clipboardAfterUpperPaste, u"ID3, 41, 0, 0, 10, 10, 0, P");
    EXPECT_EQ(lowerAfterPastes, u"ID3, 41, 0, 0, 10, 10, 0, P\r\nID3, 41, 0, 0, 10, 10, 0, P");
    EXPECT_EQ(lowerAfterCut, u"");
    EXPECT_EQ(clipboardAfterCut, lowerAfterPastes);
    EXPECT_EQ(lowerAtEnd, lowerAfterPastes) << "Shift+Insert put the cut text back";
    gf::testing::RunUntilIdle();
    gf::testing::ResetInput();
}
