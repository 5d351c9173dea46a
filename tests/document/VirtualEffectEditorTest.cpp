// The virtual-effect editor: publishing rows, editing them, the box, the
// thumbnail, storing into the Parameters Group and exporting; and its templates.

#include "DocFakes.h"

#include "document/dialogs/EmbeddedImageDlg.h"
#include "resources/DialogItems.h"
#include "resources/DialogTemplates.h"
#include "platform/files/ProtectedStore.h"
#include "platform/ui/Input.h"
#include "platform/ui/Testing.h"
#include "resources/Menus.h"
#include "tests/support/DrivenDialog.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

using namespace doctest;

namespace
{
// Fixture that puts a Resize object at (150, 100) between the flow's Main Image and Output and
// points a fresh, never-shown editor at the document. Each test below starts from this
// three-object flow.
class VirtualEffectEditor : public EffectDocTest
{
protected:
    VirtualEffectEditor()
    {
        resize = doc.m_Flow.AddNodeAt(NODE_RESIZE, 150, 100, nullptr);
        doc.m_Flow.Connect(doc.m_Flow.m_nMainImageID, resize, 1);
        doc.m_Flow.Connect(resize, doc.m_Flow.m_nOutputID, 1);
        // Every editor in this file gets m_pDocument set before it fills from, stores into or
        // exports the flow. The editors made inside individual tests repeat this step.
        dialog.m_pDocument = &doc;
    }
    // Id returned by AddNodeAt. Tests use it to select the object, to bind records and to look the
    // node up again with FindNode.
    int resize = 0;
    CVirtualDeviceDlg dialog;
};

} // namespace

// Publishing parameter 1 of the selected Resize adds one record bound to the pair (resize, 1),
// takes the node's own label and becomes the current row. Publishing the same pair again is
// refused and leaves the count at 1.
TEST_F(VirtualEffectEditor, PublishingTheSameParameterTwiceKeepsOneRecord)
{
    // The project list is filled from the flow before an object is selected, as in the other
    // direct tests.
    dialog.FillFromFlow();
    dialog.SelectProjectObject(resize, CVirtualDeviceDlg::kPreviewLongMs);
    EXPECT_TRUE(dialog.PublishParameter(1));
    ASSERT_EQ(dialog.m_Params.GetCount(), 1);
    const GraphParameterItem* record = dialog.m_Params.GetAt(0);
    CGraphNode* node = doc.m_Flow.FindNode(resize);
    EXPECT_EQ(record->nBoundID, resize);
    EXPECT_EQ(record->nBoundParam, 1);
    EXPECT_EQ(record->strLabel, node->GetParamLabel(1));
    EXPECT_EQ(dialog.m_nCurrentRow, 0);

    // The refusal returns false rather than adding a second record for the same object and
    // parameter.
    EXPECT_FALSE(dialog.PublishParameter(1));
    EXPECT_EQ(dialog.m_Params.GetCount(), 1);
    // Exactly one message is expected because the first, successful publish raised none.
    ASSERT_EQ(messages.size(), 1u);
    // The refusal text is the title line, the explanation, then the existing record's label in
    // quotes.
    EXPECT_EQ(messages[0],
              "Item already exist\nThis control already exist in the Visible Parameter Group as:\n'" +
                  Utf8(node->GetParamLabel(1)) + "'");
}

// The refusal quotes the record's current label, not the node's. A list label such as
// "Mode|Fast|Slow" is cut to its first entry plus ",...", giving 'Mode,...'.
TEST_F(VirtualEffectEditor, AListLabelIsCutInTheRefusal)
{
    dialog.FillFromFlow();
    dialog.SelectProjectObject(resize, 0);
    dialog.PublishParameter(0);
    // The label is changed after publishing, so the message can only have taken it from the stored
    // record.
    dialog.m_Params.SetLabel(0, u"Mode|Fast|Slow");
    dialog.PublishParameter(0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].find("as:\n'Mode,...'") != std::string::npos) << messages[0];
}

// Publishing is refused with no object selected, and again for parameter index 99, which the
// Resize does not have. Neither call adds a record.
TEST_F(VirtualEffectEditor, NothingIsPublishedWithoutAProjectObject)
{
    dialog.FillFromFlow();
    EXPECT_FALSE(dialog.PublishParameter(0));
    dialog.SelectProjectObject(resize, 0);
    EXPECT_FALSE(dialog.PublishParameter(99));
    EXPECT_EQ(dialog.m_Params.GetCount(), 0);
}

// Each case pairs the typed width with the box width that results, while the height stays at 120.
// The cases show 20 and 200 are accepted as typed. Below 20 (10, 19) the width falls back to 50,
// not to 20. Above 200 (201, 500) it becomes 150. Empty or non-numeric text also gives 50.
TEST_F(VirtualEffectEditor, TypedBoxSizesAreKeptWithinTheirLimits)
{
    const struct
    {
        const char16_t* typed;
        int box;
    } cases[] = {{u"10", 50},   {u"19", 50},   {u"20", 20}, {u"120", 120}, {u"200", 200},
                 {u"201", 150}, {u"500", 150}, {u"", 50},   {u"abc", 50}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Utf8(c.typed));
        dialog.m_strWidth = c.typed;
        // A height of 120 lies inside the accepted range, so it must come through unchanged in
        // every case.
        dialog.m_strHeight = u"120";
        dialog.UpdatePreviewBox();
        EXPECT_EQ(dialog.m_Preview.m_nWidth, c.box);
        EXPECT_EQ(dialog.m_Preview.m_nHeight, 120);
    }
}

// For list-like types, the maximum comes from the number of lines typed into the adjust box, and
// the lines are joined with "|" into the label. Four one-of-many lines give 3, the last index. Two
// combo lines give 1. Two push-button lines give 2, the line count. A slider keeps its maximum of
// 10 and takes the single line as its label.
TEST_F(VirtualEffectEditor, EditedListRowsTakeTheirMaximumFromTheLines)
{
    const struct
    {
        int type;
        const char16_t* text;
        double max;
        const char* label;
    } cases[] = {
        {TYPE_ONEOFMANY, u"A\r\nB\r\nC\r\nD", 3, "A|B|C|D"},
        {TYPE_COMBO, u"One\r\nTwo", 1, "One|Two"},
        {TYPE_PUSHBUTTON, u"Go\r\nStop", 2, "Go|Stop"},
        {TYPE_SLIDER, u"Amount", 10, "Amount"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        dialog.m_Params.RemoveAll();
        // The argument order is label, current value, minimum, maximum, type, special value, bound
        // object id and bound parameter. The same order is used by every Add call in this file.
        dialog.m_Params.Add(u"X", 0, 0, 10, c.type, 0, resize, 0);
        dialog.m_nCurrentRow = 0;
        // The row is first loaded into the edit fields, then the adjust text is replaced, and
        // TakeEdits writes the fields back into the record.
        dialog.ShowCurrentRow();
        dialog.m_strAdjust = c.text;
        dialog.TakeEdits();
        const GraphParameterItem* record = dialog.m_Params.GetAt(0);
        EXPECT_EQ(record->dMax, c.max);
        EXPECT_EQ(Utf8(record->strLabel), c.label);
        // The new maximum must also reach the Maximum Value field and the published list's row,
        // not only the record.
        EXPECT_EQ(dialog.m_dMax, c.max) << "the Maximum Value edit";
        EXPECT_EQ(dialog.m_wndPublished.m_dMax[0], c.max) << "the row of the published list";
        EXPECT_EQ(Utf8(dialog.m_wndPublished.m_strText[0]), c.label);
    }
}

// Slider look 0 leaves the special value as it was (7). Looks 1 to 5 set it to (look - 1) * 10, so
// look 3 gives 20.
TEST_F(VirtualEffectEditor, TheSliderLookSetsTheSpecialValue)
{
    const int expected[] = {7, 0, 10, 20, 30, 40};
    for (int look = 0; look < 6; ++look)
    {
        SCOPED_TRACE(look);
        dialog.m_Params.RemoveAll();
        dialog.m_Params.Add(u"Amount", 3, 0, 10, TYPE_SLIDER, 7, resize, 0);
        dialog.m_nCurrentRow = 0;
        dialog.ShowCurrentRow();
        dialog.m_nSliderLook = look;
        dialog.TakeEdits();
        EXPECT_EQ(dialog.m_Params.GetSpecial(0), expected[look]);
    }
}

// Shown numbers are cut, not rounded. 1.23456 becomes 1.234, and 0.9999 becomes 0.999 rather than
// 1.000. Values with three or fewer decimals, such as -0.5 and 2, come through unchanged.
TEST_F(VirtualEffectEditor, ShownNumbersAreCutToThreeDecimals)
{
    dialog.m_Params.Add(u"Amount", 1.23456, -0.5, 2, TYPE_SLIDER, 0.9999, resize, 0);
    dialog.m_nCurrentRow = 0;
    dialog.ShowCurrentRow();
    EXPECT_DOUBLE_EQ(dialog.m_dCurrent, 1.234);
    EXPECT_DOUBLE_EQ(dialog.m_dMin, -0.5);
    EXPECT_DOUBLE_EQ(dialog.m_dMax, 2);
    EXPECT_DOUBLE_EQ(dialog.m_dSpecial, 0.999);
}

// The group holds three records: one bound to object 77, which is not in the flow; a label bound
// to 78, also absent; and one bound to parameter 1 of the Resize. Filling turns only the first
// into a label named after the missing id, with its binding cleared to 0. Labels are not checked
// against the flow.
TEST_F(VirtualEffectEditor, RecordsOfDeletedObjectsBecomeLabelsAndAreStoredSo)
{
    const int group = doc.m_Flow.AddNodeAt(NODE_VFBOXPARAMS, 400, 400, nullptr);
    CGraphNode* node = doc.m_Flow.FindNode(group);
    node->m_Params.Add(u"Size", 40, 10, 100, TYPE_SLIDER, 0, 77, 0);
    node->m_Params.Add(u"Header", 0, 0, 0, TYPE_LABEL, 0, 78, 0);
    node->m_Params.Add(u"Width", 1, 0, 4, TYPE_SLIDER, 0, resize, 1);
    dialog.FillFromFlow();
    ASSERT_EQ(dialog.m_Params.GetCount(), 3);
    EXPECT_EQ(Utf8(dialog.m_Params.GetLabel(0)), "Object 77 No longer exists!");
    EXPECT_EQ(dialog.m_Params.GetType(0), TYPE_LABEL);
    EXPECT_EQ(dialog.m_Params.GetBoundId(0), 0);
    EXPECT_EQ(Utf8(dialog.m_Params.GetLabel(1)), "Header") << "labels are left alone";
    EXPECT_EQ(dialog.m_Params.GetBoundId(2), resize);
    EXPECT_EQ(Utf8(dialog.m_wndPublished.m_strText[0]), "Object 77 No longer exists!");

    // Storing copies the rewritten records back into the group node. It also sets bPublished on
    // the live parameter that a record still binds.
    dialog.StoreIntoGroup();
    EXPECT_EQ(Utf8(node->m_Params.GetLabel(0)), "Object 77 No longer exists!");
    EXPECT_EQ(node->m_Params.GetBoundId(0), 0);
    EXPECT_TRUE(doc.m_Flow.FindNode(resize)->GetParamRecord(1)->bPublished) << "the live record is marked";
}

// Filling copies the group's name, description, box colour and size, with the size turned into
// text for the width and height fields. A group with one output reads as the binding-node setting
// being on.
TEST_F(VirtualEffectEditor, FillingTakesTheGroupsSettings)
{
    const int group = doc.m_Flow.AddNodeAt(NODE_VFBOXPARAMS, 400, 400, nullptr);
    CGraphNode* node = doc.m_Flow.FindNode(group);
    node->m_strName = u"Glow";
    node->m_strDescription = u"Soft light";
    node->m_nWidth = 120;
    node->m_nHeight = 90;
    node->m_clrBox = 0x102030;
    node->m_clrText = 0x405060;
    node->SetNumOutputs(1);
    dialog.FillFromFlow();
    EXPECT_EQ(Utf8(dialog.m_strTitle), "Glow");
    EXPECT_EQ(Utf8(dialog.m_strNotes), "Soft light");
    EXPECT_EQ(Utf8(dialog.m_strWidth), "120");
    EXPECT_EQ(Utf8(dialog.m_strHeight), "90");
    EXPECT_EQ(dialog.m_clrBox, 0x102030u);
    EXPECT_EQ(dialog.m_bBindingNode, 1);
    // The project list holds only objects whose parameters can be published. Of the four objects
    // here, only the Resize remains.
    EXPECT_EQ(dialog.m_ProjectIds, std::vector<int>{resize}) << "no Main Image, Output or Parameters Group";
}

// In group mode, the object id and parameter index set beforehand make the fill select that object
// and publish its parameter 2 straight away. The flow still has no Parameters Group, since
// FindParamsGroup returns 0.
TEST_F(VirtualEffectEditor, GroupModePublishesTheNamedParameterAtOnce)
{
    dialog.m_bGroupMode = 1;
    dialog.m_nObjectId = resize;
    dialog.m_nParamIndex = 2;
    dialog.FillFromFlow();
    EXPECT_EQ(dialog.m_nSelectedObject, resize);
    ASSERT_EQ(dialog.m_Params.GetCount(), 1);
    EXPECT_EQ(dialog.m_Params.GetBoundParam(0), 2);
    EXPECT_EQ(doc.m_Flow.FindParamsGroup(), 0) << "nothing reaches the flow before OK";
}

// In group mode, storing makes a new Parameters Group only when m_bCreateGroup is set. The new
// group is placed at (100, 100), named from the title, holds the record and has no outputs.
TEST_F(VirtualEffectEditor, StoringMakesAGroupOnlyWhenAsked)
{
    for (const int create : {0, 1})
    {
        SCOPED_TRACE(create);
        CVirtualDeviceDlg editor;
        editor.m_pDocument = &doc;
        editor.m_bGroupMode = 1;
        editor.m_bCreateGroup = create;
        editor.m_strTitle = u"Face";
        editor.m_Params.Add(u"Label", 0, 0, 0, TYPE_LABEL);
        editor.StoreIntoGroup();
        CGraphNode* group = doc.m_Flow.FindNode(doc.m_Flow.FindParamsGroup());
        if (!create)
        {
            EXPECT_EQ(group, nullptr);
            continue;
        }
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->m_nX, 100);
        EXPECT_EQ(group->m_nY, 100);
        EXPECT_EQ(Utf8(group->m_strName), "Face");
        EXPECT_EQ(group->m_Params.GetCount(), 1);
        EXPECT_EQ(group->m_nOutputs, 0);
    }
}

// Each added record becomes the current row, so after three adds the current row is 2.
// MoveRecord(-1) swaps the current row with the one above and follows it: [Label, Text, Space]
// becomes [Label, Space, Text] at row 1, then [Space, Label, Text] at row 0. At row 0 a further
// move changes nothing. Removing row 0 leaves [Label, Text] with the current row still 0.
TEST_F(VirtualEffectEditor, RowsAreAddedMovedAndRemoved)
{
    dialog.AddLabelRecord();
    dialog.AddTextRecord();
    dialog.AddSpaceRecord();
    ASSERT_EQ(dialog.m_Params.GetCount(), 3);
    EXPECT_EQ(dialog.m_nCurrentRow, 2);
    EXPECT_EQ(dialog.m_Params.GetType(0), TYPE_LABEL);
    EXPECT_EQ(Utf8(dialog.m_Params.GetLabel(1)), "Multiline Text");
    EXPECT_EQ(dialog.m_Params.GetType(2), TYPE_SPACE);
    double min = 0, max = 0;
    // A new space record comes with the range maximum of 10.
    dialog.m_Params.GetRange(2, min, max);
    EXPECT_EQ(max, 10);
    dialog.MoveRecord(-1);
    EXPECT_EQ(dialog.m_nCurrentRow, 1);
    EXPECT_EQ(dialog.m_Params.GetType(1), TYPE_SPACE);
    dialog.MoveRecord(-1);
    dialog.MoveRecord(-1); // already first
    EXPECT_EQ(dialog.m_nCurrentRow, 0);
    EXPECT_EQ(dialog.m_Params.GetType(0), TYPE_SPACE);
    dialog.RemoveRecord(0);
    EXPECT_EQ(dialog.m_Params.GetCount(), 2);
    EXPECT_EQ(dialog.m_nCurrentRow, 0);
    EXPECT_EQ(dialog.m_Params.GetType(0), TYPE_LABEL);
}

// A 64 x 16 picture is fitted into the 160 x 100 thumbnail. The width limits the scale to 2.5,
// giving 40 rows of picture centred at rows 30 to 69, with transparent rows above and below.
TEST_F(VirtualEffectEditor, TheThumbnailIsFittedAndCentred)
{
    const std::string wide = dir.Utf8("wide.png");
    {
        CISImageEx image;
        ASSERT_EQ(image.Create(64, 16, 24), 0);
        image.FillColor(RGB(200, 30, 60));
        ASSERT_EQ(image.Save(CString::FromUtf8(wide), 3), 0);
    }
    ASSERT_TRUE(dialog.LoadThumbnailFile(CString::FromUtf8(wide)));
    EXPECT_EQ(dialog.m_bmpThumbnail.GetWidth(), 160);
    EXPECT_EQ(dialog.m_bmpThumbnail.GetHeight(), 100);
    EXPECT_EQ(Utf8(dialog.m_strThumbName), "wide.png");
    // A successful load records the picture's folder under Document/thumbPathVirtual.
    EXPECT_EQ(Utf8(GetProfileString(u"Document", u"thumbPathVirtual", u"")),
              std::filesystem::path(wide).parent_path().string());
    // 64 x 16 fills the width: 40 rows of picture in the middle, empty above and below.
    const BYTE* bits = dialog.m_bmpThumbnail.GetBits();
    // The thumbnail is four bytes per pixel, with alpha as the fourth byte, and rows counted from
    // the bottom.
    auto alpha = [&](int x, int yFromBottom) { return bits[(yFromBottom * 160 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(80, 50), 255);
    EXPECT_EQ(alpha(80, 5), 0);
    EXPECT_EQ(alpha(80, 95), 0);

    // Loading a missing file returns false and keeps the thumbnail already loaded. Only
    // ClearThumbnail drops it, which resets the name to "default".
    EXPECT_FALSE(dialog.LoadThumbnailFile(CString::FromUtf8(dir.Utf8("none.png"))));
    EXPECT_TRUE(dialog.m_bmpThumbnail.IsValid()) << "a failed load keeps the thumbnail";
    dialog.ClearThumbnail();
    EXPECT_FALSE(dialog.m_bmpThumbnail.IsValid());
    EXPECT_EQ(Utf8(dialog.m_strThumbName), "default");
}

// The export carries a pass-key only when protection is on and the Settings key is non-empty. In
// every case the title becomes the effect's name, and the typed width of 500 is stored as 150, the
// same fallback the preview box uses.
TEST_F(VirtualEffectEditor, TheExportIsLockedOnlyWithAKeyToLockWith)
{
    const struct
    {
        int protect;
        const char16_t* userKey;
        const char* locked;
    } cases[] = {{1, kUserKey, "Sunrise-42"}, {1, u"", ""}, {0, kUserKey, ""}};
    for (const auto& c : cases)
    {
        // Protect times 10 plus the key's length labels the cases. With protection on, the empty
        // key gives 10. With protection off, only the key's length remains.
        SCOPED_TRACE(c.protect * 10 + Utf8(c.userKey).size());
        // The editor takes the key it locks with from this protected Settings entry.
        WriteProfileProtectedString(u"Settings", u"EbedPSK", c.userKey);
        CVirtualDeviceDlg editor;
        editor.m_pDocument = &doc;
        editor.m_bProtect = c.protect;
        editor.m_strTitle = u"Locked?";
        editor.m_strWidth = u"500";
        const std::string path = dir.Utf8("lock.vfbox");
        ASSERT_TRUE(editor.ExportFile(CString::FromUtf8(path)));
        CGraphVirtualDevice effect;
        effect.LoadFile(CString::FromUtf8(path));
        EXPECT_EQ(Utf8(effect.m_strPassKey), c.locked);
        EXPECT_EQ(Utf8(effect.m_strName), "Locked?");
        EXPECT_EQ(effect.m_nWidth, 150);
    }
}

// Two editors each write their own temporary effect. Both files sit in the tmp folder under the
// test directory, end in ".vfbox" and are not readable by others.
TEST_F(VirtualEffectEditor, TheTemporaryEffectIsANewFileEachTime)
{
    ASSERT_TRUE(dialog.WriteTemporaryEffect());
    const CString first = dialog.m_strTempPath;
    CVirtualDeviceDlg other;
    other.m_pDocument = &doc;
    ASSERT_TRUE(other.WriteTemporaryEffect());
    EXPECT_NE(first, other.m_strTempPath);
    for (const CString& path : {first, other.m_strTempPath})
    {
        EXPECT_EQ(Utf8(path).rfind(dir.Utf8("tmp") + "/", 0), 0u) << Utf8(path);
        EXPECT_EQ(Utf8(path).substr(Utf8(path).size() - 6), ".vfbox");
        EXPECT_EQ(std::filesystem::status(Utf8(path)).permissions() & std::filesystem::perms::others_read,
                  std::filesystem::perms::none);
    }
}

// --- Templates ---

TEST(VirtualEffectTemplates, TheEditorAndTheImageQuestionHaveTheirControls)
{
    // Each case names a dialog template id, its caption and control ids that must be present. Only
    // presence is checked, so a template may hold further controls.
    const struct
    {
        UINT id;
        const char* caption;
        std::set<int> controls;
    } cases[] = {
        {304, "Create Virtual Effect", {1072, 1073, 1074, 1075, 1076, 1077, 1083, 1084, 1090,    1088,
                                        1089, 143,  1098, 1121, 1037, 199,  198,  1052, 1054,    1051,
                                        1096, 1091, 1097, 1117, 1086, 1087, 1118, 1078, 1079,    1080,
                                        1082, 1085, 1092, 1031, 1032, 1033, 1034, IDOK, IDCANCEL}},
        {328, "External Images inside Virtual Effect", {1078, 178, 179, IDOK, IDCANCEL}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const DialogTemplate* tmpl = gf::res::FindDialogTemplate(c.id);
        ASSERT_NE(tmpl, nullptr);
        EXPECT_EQ(Utf8(CString(tmpl->caption)), c.caption);
        std::set<int> ids;
        for (const auto& item : tmpl->items)
            ids.insert(item.id);
        for (int id : c.controls)
            EXPECT_TRUE(ids.count(id)) << id;
    }
}

// --- The dialogs shown ---

namespace
{
// A dialog that, once shown, runs `during` from inside its own modal loop.
template <class Base> using Driven = gf::testing::DrivenDialog<Base>;

// Reads a window's text into a zeroed 256-character buffer. Longer text comes back cut, and a
// failed read gives an empty string.
std::u16string ShownText(HWND h)
{
    char16_t text[256] = {};
    GetWindowText(h, text, 256);
    return text;
}

// The shown-dialog tests install the dialog resources before each test. Afterwards they let
// pending messages run before clearing the simulated input, so nothing left queued by one dialog
// is handled during the next test.
class ShownDialogs : public VirtualEffectEditor
{
protected:
    void SetUp() override
    {
        gf::res::InstallResources();
        gf::testing::ResetInput();
    }
    void TearDown() override
    {
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
};
} // namespace

// Marking the Resize with status 1 puts one error in the flow. The list entry then ends in "
// (ERR)" and the editor's error text reads "1 error". Group mode shows the caption "Edit
// Parameters Group", an OK button, the binding check box and a disabled protect box.
TEST_F(ShownDialogs, TheEditorInGroupModeListsTheProjectAndStoresOnOK)
{
    doc.m_Flow.FindNode(resize)->m_nStatus = 1;
    Driven<CVirtualDeviceDlg> editor;
    editor.m_pDocument = &doc;
    editor.m_bGroupMode = 1;
    editor.m_nObjectId = resize;
    editor.m_nParamIndex = 0;
    std::u16string caption, listItem, okText, itemText;
    LRESULT listCount = 0, selected = -1;
    BOOL bindingShown = FALSE, protectEnabled = TRUE;
    // The callback runs inside the dialog's modal loop and ends with OK, which makes DoModal
    // return IDOK.
    editor.during = [&](Driven<CVirtualDeviceDlg>& d)
    {
        caption = ShownText(d.m_hWnd);
        HWND list = d.GetItem(IDC_VIRTUAL_PROJECT_LIST);
        listCount = ::SendMessage(list, LB_GETCOUNT, 0, 0);
        selected = ::SendMessage(list, LB_GETCURSEL, 0, 0);
        char16_t text[256] = {};
        ::SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
        listItem = text;
        okText = ShownText(d.GetItem(IDOK));
        itemText = ShownText(d.GetItem(IDC_VIRTUAL_ITEM_ID));
        bindingShown = ::IsWindowVisible(d.GetItem(IDC_VIRTUAL_BINDING_NODE));
        protectEnabled = ::IsWindowEnabled(d.GetItem(IDC_VIRTUAL_PROTECT));
        // The typed title reaches the stored group's name only through the OK path, which reads
        // the controls back.
        d.SetItemText(IDC_VIRTUAL_TITLE, u"Shown Face");
        ::SendMessage(d.m_hWnd, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(editor.DoModal(), IDOK);
    EXPECT_EQ(caption, u"Edit Parameters Group");
    EXPECT_EQ(listCount, 1);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(Utf8(CString(listItem.c_str())), Utf8(doc.m_Flow.FindNode(resize)->m_strName) + " (ERR)");
    EXPECT_EQ(okText, u"OK");
    EXPECT_EQ(Utf8(CString(itemText.c_str())), "ID: " + std::to_string(resize));
    EXPECT_TRUE(bindingShown);
    EXPECT_FALSE(protectEnabled);
    EXPECT_EQ(editor.m_strErrorText, CString(u"1 error"));
    CGraphNode* group = doc.m_Flow.FindNode(doc.m_Flow.FindParamsGroup());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Utf8(group->m_strName), "Shown Face");
    ASSERT_EQ(group->m_Params.GetCount(), 1);
    EXPECT_EQ(group->m_Params.GetBoundId(0), resize);
}

// A click on a parameter's label area selects that parameter without changing its value. Add Item
// then publishes the selected parameter of the chosen object.
TEST_F(ShownDialogs, AClickAnywhereOnAProjectRowChoosesTheRowAddItemPublishes)
{
    const int tone = doc.m_Flow.AddNodeAt(NODE_TONEMAPBLENDER, 300, 100, nullptr);
    constexpr int kDetail = 2;
    // The value is taken before the dialog runs, so both the record and the node can be compared
    // with it afterwards.
    const double detail = doc.m_Flow.FindNode(tone)->GetParamValue(kDetail);
    Driven<CVirtualDeviceDlg> editor;
    editor.m_pDocument = &doc;
    int rowsBefore = -1;
    std::u16string itemText;
    editor.during = [&](Driven<CVirtualDeviceDlg>& d)
    {
        // The parameter panel has no rows until an object is chosen.
        rowsBefore = d.m_wndProject.GetRowCount();
        // The Tone Mapper chosen in the project list.
        const auto at = std::find(d.m_ProjectIds.begin(), d.m_ProjectIds.end(), tone);
        EXPECT_NE(at, d.m_ProjectIds.end());
        // LB_SETCURSEL does not notify the parent, so the selection-change command is sent by hand
        // for the dialog to load the object.
        HWND list = d.GetItem(IDC_VIRTUAL_PROJECT_LIST);
        ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(at - d.m_ProjectIds.begin()), 0);
        ::SendMessage(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_VIRTUAL_PROJECT_LIST, LBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(list));
        // The panel is redrawn and the queue drained before m_rcRow is read for the click's
        // position.
        d.m_wndProject.Redraw();
        gf::testing::RunUntilIdle();
        // A click on the label "Detail", above its track.
        const RECT track = d.m_wndProject.m_rcRow[kDetail];
        // The click lands at x = 10, 12 pixels above the top of the Detail track, where its label
        // sits.
        gf::testing::Click(d.m_wndProject.m_hWnd, POINT{10, track.top - 12});
        gf::testing::RunUntilIdle();
        itemText = ShownText(d.GetItem(IDC_VIRTUAL_ITEM_ID));
        ::SendMessage(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_VIRTUAL_ADD_ITEM, BN_CLICKED),
                      reinterpret_cast<LPARAM>(d.GetItem(IDC_VIRTUAL_ADD_ITEM)));
        ::SendMessage(d.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    };
    editor.DoModal();
    EXPECT_EQ(rowsBefore, 0) << "no row stands there before an object is chosen";
    EXPECT_EQ(itemText, u"Item: 2");
    ASSERT_EQ(editor.m_Params.GetCount(), 1);
    EXPECT_EQ(editor.m_Params.GetBoundId(0), tone);
    EXPECT_EQ(editor.m_Params.GetBoundParam(0), kDetail);
    EXPECT_EQ(editor.m_Params.GetValue(0), detail) << "the click changed no value";
    EXPECT_EQ(doc.m_Flow.FindNode(tone)->GetParamValue(kDetail), detail);
}

// The wheel scrolls the list under the pointer, whichever control has the focus: the project
// list of more objects than it shows, and the chosen object's parameters, each to its last row whole.
TEST_F(ShownDialogs, TheWheelTakesEachListToItsLastRowWhole)
{
    // Twenty-four Draw Text objects are added, 10 pixels apart, so the project list has more
    // entries than it shows. The id of the last one is kept.
    int text = 0;
    for (int i = 0; i < 24; ++i)
        text = doc.m_Flow.AddNodeAt(NODE_DRAWTEXT, 300 + 10 * i, 100, nullptr);
    Driven<CVirtualDeviceDlg> editor;
    editor.m_pDocument = &doc;
    int count = 0, top = -1, rows = 0, scrollBefore = 1, scroll = 1, scrollMin = 0;
    RECT last{}, client{}, lastRow{}, editorClient{};
    editor.during = [&](Driven<CVirtualDeviceDlg>& d)
    {
        HWND list = d.GetItem(IDC_VIRTUAL_PROJECT_LIST);
        count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
        ::GetClientRect(list, &client);
        // The click gives the project list the focus before twenty notches of downward wheel.
        gf::testing::Click(list, POINT{5, 5});
        gf::testing::RunUntilIdle();
        for (int i = 0; i < 20; ++i)
            gf::testing::Wheel(list, POINT{5, 5}, -WHEEL_DELTA);
        gf::testing::RunUntilIdle();
        top = static_cast<int>(::SendMessage(list, LB_GETTOPINDEX, 0, 0));
        ::SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&last));

        // The last Draw Text chosen: the focus stays in the project list, the pointer goes to its rows.
        const auto at = std::find(d.m_ProjectIds.begin(), d.m_ProjectIds.end(), text);
        ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(at - d.m_ProjectIds.begin()), 0);
        ::SendMessage(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_VIRTUAL_PROJECT_LIST, LBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(list));
        d.m_wndProject.Redraw();
        gf::testing::RunUntilIdle();
        rows = d.m_wndProject.GetRowCount();
        scrollBefore = d.m_wndProject.m_nScroll;
        // The parameter panel's scroll starts at 0 and runs down to the negative m_nScrollMin.
        // Forty notches are more than enough to reach it, so the check is that it stops exactly
        // there.
        for (int i = 0; i < 40; ++i)
            gf::testing::Wheel(d.m_wndProject.m_hWnd, POINT{20, 20}, -WHEEL_DELTA);
        d.m_wndProject.Redraw();
        gf::testing::RunUntilIdle();
        scroll = d.m_wndProject.m_nScroll;
        scrollMin = d.m_wndProject.m_nScrollMin;
        // The last row's rectangle must end inside the panel's client area to count as shown
        // whole.
        lastRow = d.m_wndProject.m_rcRow[rows - 1];
        ::GetClientRect(d.m_wndProject.m_hWnd, &editorClient);
        ::SendMessage(d.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    };
    editor.DoModal();
    ASSERT_GT(count, 20);
    EXPECT_GT(top, 0) << "the wheel scrolled the project list";
    EXPECT_GE(last.top, 0);
    EXPECT_LE(last.bottom, client.bottom) << "the last object's row is whole";
    ASSERT_GT(rows, 5);
    ASSERT_LT(scrollMin, 0) << "the Draw Text's rows are more than the list shows";
    EXPECT_EQ(scrollBefore, 0);
    EXPECT_EQ(scroll, scrollMin) << "the wheel took the parameters to their end";
    EXPECT_GT(lastRow.bottom, lastRow.top);
    EXPECT_LE(lastRow.bottom, editorClient.bottom) << "the last parameter row is whole";
}

// Create mode labels OK as "Create". With an error in the flow, OK first asks "Existing Errors".
// No keeps the dialog open, and Yes closes it with IDOK after writing the temporary effect, which
// is then deleted.
TEST_F(ShownDialogs, TheEditorInCreateModeSaysCreateAndAsksAboutErrors)
{
    doc.m_Flow.FindNode(resize)->m_nStatus = 1;
    for (const int reply : {IDNO, IDYES})
    {
        SCOPED_TRACE(reply);
        // The fixture's message hook answers every question with this case's reply.
        answer = [reply](const std::string&) { return reply; };
        messages.clear();
        Driven<CVirtualDeviceDlg> editor;
        editor.m_pDocument = &doc;
        editor.m_bCreateMode = 1;
        std::u16string okText;
        editor.during = [&](Driven<CVirtualDeviceDlg>& d)
        {
            okText = ShownText(d.GetItem(IDOK));
            ::SendMessage(d.m_hWnd, WM_COMMAND, IDOK, 0);
            // After No the dialog is still open, so Cancel is sent to end the loop, and DoModal
            // returns IDCANCEL.
            if (reply == IDNO)
                ::SendMessage(d.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        };
        const INT_PTR result = editor.DoModal();
        EXPECT_EQ(okText, u"Create");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(StartsWith(messages[0], "Existing Errors\n"));
        EXPECT_EQ(result, reply == IDYES ? IDOK : IDCANCEL);
        EXPECT_EQ(editor.m_bTempWritten, reply == IDYES ? 1 : 0);
        if (reply == IDYES)
            std::filesystem::remove(Utf8(editor.m_strTempPath));
    }
}

// The image question lists both texture paths and checks the embedded button when m_nChoice is 1.
// Flipping the two buttons and pressing OK stores the other choice, 1 - initial.
TEST_F(ShownDialogs, TheImageQuestionListsTheFilesAndAnswersTheChoice)
{
    for (const int initial : {0, 1})
    {
        SCOPED_TRACE(initial);
        Driven<CEmbeddedImageDlg> question;
        question.m_nChoice = initial;
        question.m_arrTextures.Add(u"/img/a.png");
        question.m_arrTextures.Add(u"/img/b.jpg");
        LRESULT count = 0;
        UINT embeddedChecked = 9;
        question.during = [&](Driven<CEmbeddedImageDlg>& d)
        {
            count = ::SendMessage(d.GetItem(IDC_VIRTUAL_IMAGES_LIST), LB_GETCOUNT, 0, 0);
            embeddedChecked =
                static_cast<UINT>(::SendMessage(d.GetItem(IDC_VIRTUAL_IMAGES_EMBEDDED), BM_GETCHECK, 0, 0));
            ::SendMessage(d.GetItem(initial ? IDC_VIRTUAL_IMAGES_EMBEDDED : IDC_VIRTUAL_IMAGES_LINKED),
                          BM_SETCHECK, BST_UNCHECKED, 0);
            ::SendMessage(d.GetItem(initial ? IDC_VIRTUAL_IMAGES_LINKED : IDC_VIRTUAL_IMAGES_EMBEDDED),
                          BM_SETCHECK, BST_CHECKED, 0);
            ::SendMessage(d.m_hWnd, WM_COMMAND, IDOK, 0);
        };
        EXPECT_EQ(question.DoModal(), IDOK);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(embeddedChecked, static_cast<UINT>(initial ? BST_CHECKED : BST_UNCHECKED));
        EXPECT_EQ(question.m_nChoice, 1 - initial);
    }
}

TEST_F(ShownDialogs, TheSnapshotHidesItselfAndTheDialogComesBackAfterLocating)
{
    // A manual clock stands in for real time, so the timers fire only when AdvanceClock moves it.
    gf::ManualClock clock;
    gf::ScopedClock installed(clock);
    Driven<CVirtualDeviceDlg> editor;
    editor.m_pDocument = &doc;
    editor.m_bGroupMode = 1;
    editor.m_nObjectId = resize;
    editor.m_nParamIndex = 0;
    std::vector<std::string> seen;
    editor.during = [&](Driven<CVirtualDeviceDlg>& d)
    {
        auto snapshot = [&] { return ::IsWindowVisible(d.m_wndSnapshot.m_hWnd) ? "shown" : "hidden"; };
        auto top = [&]
        {
            RECT r{};
            d.GetWindowRect(&r);
            return static_cast<int>(r.top);
        };
        // Chosen by the dialog itself: the short preview.
        seen.push_back(snapshot());
        // The snapshot is still shown one millisecond before kPreviewShortMs and is hidden at
        // exactly that time.
        gf::testing::AdvanceClock(clock, CVirtualDeviceDlg::kPreviewShortMs - 1);
        seen.push_back(snapshot());
        gf::testing::AdvanceClock(clock, 1);
        seen.push_back(snapshot());

        const int before = top();
        ::SendMessage(d.m_hWnd, WM_COMMAND, IDC_VIRTUAL_LOCATE, 0);
        // Locate selects the bound object in the flow and moves the dialog so its top sits 20
        // pixels above the bottom of the screen.
        seen.push_back(top() == ::GetSystemMetrics(SM_CYSCREEN) - 20 ? "moved down" : "not moved");
        EXPECT_EQ(doc.m_Flow.m_nSelectedID, resize) << "the bound object is shown on the workspace";
        // The dialog stays away until exactly kMoveBackMs has passed, then returns to its earlier
        // top.
        gf::testing::AdvanceClock(clock, CVirtualDeviceDlg::kMoveBackMs - 1);
        seen.push_back(top() == before ? "back" : "away");
        gf::testing::AdvanceClock(clock, 1);
        seen.push_back(top() == before ? "back" : "away");
        ::SendMessage(d.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_EQ(editor.DoModal(), IDCANCEL);
    EXPECT_EQ(seen, (std::vector<std::string>{"shown", "shown", "hidden", "moved down", "away", "back"}));
    EXPECT_EQ(doc.m_Flow.FindParamsGroup(), 0) << "Cancel stores nothing";
}

// With no key set, the protect label says so. The Settings command opens the settings through the
// shell and then reads the key again. After the settings set a key, the label becomes "Protect
// with Pass-key " with its trailing space.
TEST_F(ShownDialogs, TheLockLabelSaysWhenNoPassKeyIsSetAndSettingsRefreshIt)
{
    WriteProfileProtectedString(u"Settings", u"EbedPSK", u"");
    Driven<CVirtualDeviceDlg> editor;
    editor.m_pDocument = &doc;
    std::vector<std::u16string> labels;
    editor.during = [&](Driven<CVirtualDeviceDlg>& d)
    {
        labels.push_back(ShownText(d.GetItem(IDC_VIRTUAL_PROTECT)));
        // The user sets a pass-key in the settings the button opens.
        WriteProfileProtectedString(u"Settings", u"EbedPSK", u"Fresh-1");
        ::SendMessage(d.m_hWnd, WM_COMMAND, IDC_VIRTUAL_PASS_KEY_SETTINGS, 0);
        labels.push_back(ShownText(d.GetItem(IDC_VIRTUAL_PROTECT)));
        ::SendMessage(d.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_EQ(editor.DoModal(), IDCANCEL);
    EXPECT_EQ(shell.settingsShown, 1);
    EXPECT_EQ(labels, (std::vector<std::u16string>{u"Protect with Pass-key (none set in Settings)",
                                                   u"Protect with Pass-key "}));
}

namespace
{
// The width text takes in window h's own font.
int TextWidthIn(HWND h, const std::u16string& text)
{
    // The control's font is selected into its device context so the measured width matches what is
    // drawn. Without a font, the context's default is measured. The old font is restored before
    // the context is released.
    HDC dc = ::GetDC(h);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessage(h, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    SIZE size{};
    ::GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(h, dc);
    return size.cx;
}

// Converts the child's screen rectangle to the parent's client coordinates. The two corners are
// mapped as two points.
RECT RectIn(HWND parent, HWND child)
{
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}
} // namespace

// What the lock's check box says of the user's pass-key: none set, set, or set but kept in a
// store out of reach now; each on one line beside the box, clear of the "Settings" button.
TEST_F(ShownDialogs, TheLockLabelSaysWhereTheKeyIsOnOneLineClearOfSettings)
{
    // The third case stores no key but records that the key is kept in a keyring, which gives the
    // "out of reach now" label.
    const struct
    {
        const char* what;
        const char16_t* key;
        bool noted;
        std::u16string label;
    } cases[] = {
        {"none set", u"", false, u"Protect with Pass-key (none set in Settings)"},
        {"set", u"Kept-7", false, u"Protect with Pass-key "},
        {"set, out of reach", u"", true, u"Protect with Pass-key (out of reach now)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets its own key file, so keys written in one case are not seen by the next.
        const std::string keys = dir.Utf8((std::string("keys-") + c.what).c_str());
        gf::ResetProtectedStore(gf::MakePrivateFileBackend(keys));
        WriteProfileProtectedString(u"Settings", u"EbedPSK", c.key);
        if (c.noted)
            WriteProfileString(u"Settings", u"EbedPSKKept", u"keyring"); // a keyring this start has not
        // The editor opens at a later start, which has read nothing yet.
        gf::ResetProtectedStore(gf::MakePrivateFileBackend(keys));
        Driven<CVirtualDeviceDlg> editor;
        editor.m_pDocument = &doc;
        std::u16string label;
        int textWidth = 0;
        RECT box{}, settings{};
        editor.during = [&](Driven<CVirtualDeviceDlg>& d)
        {
            HWND check = d.GetItem(IDC_VIRTUAL_PROTECT);
            label = ShownText(check);
            textWidth = TextWidthIn(check, label);
            box = RectIn(d.m_hWnd, check);
            settings = RectIn(d.m_hWnd, d.GetItem(IDC_VIRTUAL_PASS_KEY_SETTINGS));
            ::SendMessage(d.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        };
        EXPECT_EQ(editor.DoModal(), IDCANCEL);
        EXPECT_EQ(label, c.label);
        // The box and the gap before the text take 18 pixels.
        EXPECT_LE(18 + textWidth, box.right - box.left) << "the text is cut or runs on";
        EXPECT_LE(box.right, settings.left) << "the check box runs under the Settings button";
    }
}

// The red warning over a flow in error is shown whole within its band, on two lines where
// one cannot hold it.
TEST_F(ShownDialogs, TheErrorWarningIsShownWholeInItsBand)
{
    // The error band must show the warning within its client area. Its white ink is checked pixel
    // by pixel: it must form exactly two runs of rows, one per line, and never touch the band's
    // first or last column.
    doc.m_Flow.FindNode(resize)->m_nStatus = 1;
    Driven<CVirtualDeviceDlg> editor;
    editor.m_pDocument = &doc;
    bool shown = false;
    std::u16string text;
    RECT client{}, caption{};
    gf::Pixels px;
    editor.during = [&](Driven<CVirtualDeviceDlg>& d)
    {
        HWND band = d.GetItem(IDC_VIRTUAL_ERRORS);
        shown = ::IsWindowVisible(band);
        text = ShownText(band);
        ::GetClientRect(band, &client);
        caption = d.m_wndErrorBar.CaptionBounds();
        gf::testing::RunUntilIdle();
        px = gf::testing::WindowPixels(band);
        ::SendMessage(d.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_EQ(editor.DoModal(), IDCANCEL);
    ASSERT_TRUE(shown);
    EXPECT_EQ(text, u"You should go back and fix the Errors in the Flow");
    EXPECT_GE(caption.left, client.left);
    EXPECT_LE(caption.right, client.right) << "the text is wider than its band";
    EXPECT_GE(caption.top, client.top);
    EXPECT_LE(caption.bottom, client.bottom) << "the lines are taller than the band";

    // The white ink, drawn: in two bands of rows, clear of the band's left and right edges.
    ASSERT_EQ(px.width, client.right - client.left);
    auto ink = [&](int x, int y)
    {
        const COLORREF c = px.At(x, y);
        // A pixel counts as ink when all three channels exceed 200.
        return GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200;
    };
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < px.height; ++y)
    {
        bool any = false;
        for (int x = 0; x < px.width; ++x)
            any = any || ink(x, y);
        // A line is counted at each change from a row without ink to a row with ink.
        lines += any && !inLine;
        inLine = any;
        EXPECT_FALSE(ink(0, y) || ink(px.width - 1, y)) << "ink at the band's edge on row " << y;
    }
    EXPECT_EQ(lines, 2) << "band colour " << std::hex << px.At(px.width / 2, px.height / 2);
}

TEST_F(ShownDialogs, ExportModeAsksForAFileAndStaysOpenWhenCancelled)
{
    // Replaces the file question with scripted answers. The first, empty answer acts as a
    // cancelled file dialog. The second gives the export path.
    struct ExportingEditor : Driven<CVirtualDeviceDlg>
    {
        std::vector<CString> answers;
        int asked = 0;
        CString AskExportFile() override { return answers[static_cast<size_t>(asked++)]; }
    } editor;
    const std::string path = dir.Utf8("exported.vfbox");
    editor.m_pDocument = &doc;
    editor.answers = {CString(), CString::FromUtf8(path)};
    bool openAfterCancel = false;
    editor.during = [&](Driven<CVirtualDeviceDlg>& d)
    {
        d.SetItemText(IDC_VIRTUAL_TITLE, u"Exported Face");
        ::SendMessage(d.m_hWnd, WM_COMMAND, IDOK, 0);
        // After the cancelled file question, the editor must still be open and visible for the
        // second OK.
        openAfterCancel = ::IsWindow(d.m_hWnd) && ::IsWindowVisible(d.m_hWnd);
        ::SendMessage(d.m_hWnd, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(editor.DoModal(), IDOK);
    // Each OK asked once for a file.
    EXPECT_EQ(editor.asked, 2);
    EXPECT_TRUE(openAfterCancel);
    EXPECT_EQ(Utf8(GetProfileString(u"Document", u"outPathVirtual", u"")),
              std::filesystem::path(path).parent_path().string());
    CGraphVirtualDevice effect;
    effect.LoadFile(CString::FromUtf8(path));
    EXPECT_EQ(Utf8(effect.m_strName), "Exported Face");
    // The exported flow holds the three original objects plus the Parameters Group made on OK.
    EXPECT_EQ(effect.m_Flow.GetNodeCount(), 4) << "Main Image, Output, Resize and the new Parameters Group";
    EXPECT_NE(doc.m_Flow.FindParamsGroup(), 0) << "the settings were stored in the flow too";
}

// An effect to be protected with a pass-key kept in the desktop's keyring, on a start
// without one: the user is told it would go out unlocked, and No leaves the editor open.
TEST_F(ShownDialogs, AProtectedEffectWhoseKeyIsOutOfReachAsksBeforeItGoesOutUnlocked)
{
    // The key store starts empty on a file backend, while Settings notes that the key is kept in a
    // keyring. This leaves the key out of reach for the export.
    gf::ResetProtectedStore(gf::MakePrivateFileBackend(dir.Utf8("keys")));
    WriteProfileString(u"Settings", u"EbedPSKKept", u"keyring");
    std::vector<int> answers = {IDNO, IDYES};
    std::vector<std::string> asked;
    // The previous hook is kept so it can be put back once the dialog is done. Answers are used up
    // in order: No for the first question, Yes for the next.
    const MessageBoxHook before = SetMessageBoxHook([&](const CString& text, UINT) {
        asked.push_back(Utf8(text));
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    struct ExportingEditor : Driven<CVirtualDeviceDlg>
    {
        CString path;
        int asked = 0;
        // The comma expression counts the call and returns the path.
        CString AskExportFile() override { return ++asked, path; }
    } editor;
    const std::string path = dir.Utf8("unlocked.vfbox");
    editor.m_pDocument = &doc;
    editor.path = CString::FromUtf8(path);
    bool openAfterNo = false;
    int fileAskedAfterNo = -1;
    editor.during = [&](Driven<CVirtualDeviceDlg>& d)
    {
        ::SendMessage(d.GetItem(IDC_VIRTUAL_PROTECT), BM_SETCHECK, BST_CHECKED, 0);
        ::SendMessage(d.m_hWnd, WM_COMMAND, IDOK, 0);
        openAfterNo = ::IsWindow(d.m_hWnd) && ::IsWindowVisible(d.m_hWnd);
        // The count is read while the dialog is still open after No. It shows that no export file
        // was asked for.
        fileAskedAfterNo = editor.asked;
        ::SendMessage(d.m_hWnd, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(editor.DoModal(), IDOK);
    SetMessageBoxHook(before);
    EXPECT_TRUE(openAfterNo);
    EXPECT_EQ(fileAskedAfterNo, 0) << "nothing is written after No";
    // Each OK raised one question, so there are two messages.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("Pass-Key not available"), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find("the Virtual Effect"), std::string::npos) << asked[0];
    CGraphVirtualDevice effect;
    effect.LoadFile(CString::FromUtf8(path));
    // The user accepted on the second question, so the file is written without a pass-key but with
    // the full flow.
    EXPECT_TRUE(effect.m_strPassKey.IsEmpty()) << "written unlocked, as the user chose";
    EXPECT_EQ(effect.m_Flow.GetNodeCount(), 4);
}
