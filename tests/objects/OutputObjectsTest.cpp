// Label, Text Note, Set DPI and Write File.
#include "ObjectHarness.h"
#include "OutputTestSupport.h"
#include "PrintCString.h"
#include "TempDir.h"
#include "flow/GraphMaster.h"
#include "imaging/ISImageEx.h"
#include "objects/common/UserData.h"
#include "objects/compose/controls/GraphLabel.h"
#include "objects/compose/outputs/GraphSetDPI.h"
#include "objects/compose/controls/GraphTextNote.h"
#include "objects/compose/outputs/GraphWriteFile.h"
#include "objects/compose/outputs/OutputHosts.h"
#include "platform/files/Paths.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace objtest;
using namespace outputtest;

namespace
{
// Each entry gives only the type id, so ExpectIdentity checks just the factory and the class that
// isClass accepts, not names, rows or colours. All four have .runs false, so ExpectRunsInFlow
// expects each to end without a valid output. They keep one input, so ExpectTemplateFailures also
// runs for each.
const ObjectEntry kOutputObjects[] = {
    {.type = NODE_LABEL, .runs = false, .isClass = IsA<CGraphLabel>},
    {.type = NODE_TEXTNOTE, .runs = false, .isClass = IsA<CGraphTextNote>},
    {.type = NODE_SETDPI, .runs = false, .isClass = IsA<CGraphSetDPI>},
    {.type = NODE_WRITEFILE, .runs = false, .isClass = IsA<CGraphWriteFile>},
};

// Only the folder's direct entries are listed, by file name alone. The std::set makes comparisons
// ignore order. std::filesystem::directory_iterator throws if the folder does not exist.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Draws the object into a w x h canvas at zoom z and gives the pixels.
gf::Pixels Drawn(CGraphNode& node, int selectedId, float z, int w = 300, int h = 200)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, w, h);
    // The old bitmap is kept so it can be put back at the end, before `bitmap` and `dc` are
    // destroyed.
    CBitmap* old = dc.SelectObject(&bitmap);
    // The grey 60 background means white or other counted colours come only from the object's
    // drawing.
    dc.FillSolidRect(CRect(0, 0, w, h), RGB(60, 60, 60));
    node.Draw(&dc, 0, 0, selectedId, z);
    // The pixels are read while the bitmap is still selected into the DC.
    gf::Pixels px = gf::ReadPixels(dc.GetSafeHdc());
    dc.SelectObject(old);
    return px;
}

// Counts exact matches only, so anti-aliased edge pixels are not counted. The tests use it as a
// rough measure of how much of a colour was drawn.
int CountColor(const gf::Pixels& px, COLORREF color)
{
    int n = 0;
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x)
            n += px.At(x, y) == color;
    return n;
}
} // namespace

TEST(OutputObjects, PassTheHarness)
{
    TempDir docs;
    // Points the documents folder at a temporary one for the whole harness run. Any file that
    // Write File puts into documents during its full-size runs lands there, not in the user's
    // folder.
    DocumentsAt at(CString::FromUtf8(docs.Path()));
    CheckObjects(kOutputObjects);
}

// --- Label ---

TEST(Label, AnEmptyTextIsDrawnAsEmptyLabel)
{
    auto empty = MakeObjectAs<CGraphLabel>(NODE_LABEL);
    auto named = MakeObjectAs<CGraphLabel>(NODE_LABEL);
    auto other = MakeObjectAs<CGraphLabel>(NODE_LABEL);
    // Before any text is set, the shown text is the row's own label.
    EXPECT_EQ(empty->GetShownText(), u"Text") << "the row's label is the text";
    // Of the three labels, only the empty one should show the placeholder text. The named one
    // spells that placeholder out, so the two can be compared pixel for pixel.
    empty->m_Params.SetLabel(CGraphLabel::kRowText, u"");
    named->m_Params.SetLabel(CGraphLabel::kRowText, u"empty label");
    other->m_Params.SetLabel(CGraphLabel::kRowText, u"something else");
    // All three sit at the same position, so their drawings can be compared byte for byte.
    for (CGraphLabel* label : {empty.get(), named.get(), other.get()})
        label->m_nX = 100, label->m_nY = 80;
    EXPECT_EQ(empty->GetShownText(), u"empty label");
    // a equal to b shows the placeholder is really drawn, not only reported by GetShownText. c
    // differing shows the comparison is not trivially equal.
    const gf::Pixels a = Drawn(*empty, 0, 1.0f), b = Drawn(*named, 0, 1.0f), c = Drawn(*other, 0, 1.0f);
    EXPECT_GT(CountColor(a, RGB(255, 255, 255)), 20) << "white text is drawn";
    EXPECT_EQ(a.bgra, b.bgra);
    EXPECT_NE(a.bgra, c.bgra);
}

TEST(Label, TheFontFollowsTheRows)
{
    auto label = MakeObjectAs<CGraphLabel>(NODE_LABEL);
    LOGFONT menu, font;
    // At zoom 1 with the default rows, the height is -15. A negative lfHeight gives the character
    // height rather than the cell height.
    label->GetLabelFont(menu, 1.0f);
    EXPECT_EQ(menu.lfHeight, -15);
    EXPECT_EQ(menu.lfWeight, FW_NORMAL);

    // Size 21 at zoom 1.5 gives -(21 x 1.5) = -31.5, which is truncated towards zero to -31, not
    // rounded to -32.
    label->SetParamValue(CGraphLabel::kRowSize, 21);
    label->SetParamValue(CGraphLabel::kRowItalic, 1);
    label->SetParamValue(CGraphLabel::kRowBold, 1);
    label->GetLabelFont(font, 1.5f);
    EXPECT_EQ(font.lfHeight, -31) << "trunc(-(21 * 1.5))";
    EXPECT_TRUE(font.lfItalic);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_EQ(CString(font.lfFaceName), CString(menu.lfFaceName)) << "\"Default\" keeps the menu font's face";

    struct Case
    {
        const char16_t* row;
        const char16_t* face;
    } cases[] = {
        {u"Liberation Serif", u"Liberation Serif"},
        {u"A face name that is far longer than thirty-one", u"A face name that is far longer "},
        {u"default", u"default"},
    };
    for (const Case& c : cases)
    {
        label->m_Params.SetLabel(CGraphLabel::kRowFace, c.row);
        label->GetLabelFont(font, 1.0f);
        EXPECT_EQ(CString(font.lfFaceName), CString(c.face));
    }
}

TEST(Label, TheBoxFollowsTheTextMeasuredAboveZoomOne)
{
    auto label = MakeObjectAs<CGraphLabel>(NODE_LABEL);
    label->m_Params.SetLabel(CGraphLabel::kRowText, u"A rather long label");
    // Drawing at zoom 1 leaves m_nTextWidth at 0 and the box at its default width of 40.
    Drawn(*label, 0, 1.0f);
    EXPECT_EQ(label->m_nTextWidth, 0) << "nothing is measured at zoom 1";
    EXPECT_EQ(label->m_nWidth, 40);
    // The wider canvas at zoom 2 makes room for the measured text, so the measurement shows up in
    // m_nTextWidth and m_nTextHeight.
    Drawn(*label, 0, 2.0f, 600, 300);
    EXPECT_GT(label->m_nTextWidth, 60);
    EXPECT_GT(label->m_nTextHeight, 10);
    EXPECT_EQ(label->m_nWidth, 40) << "the box lags one drawing behind";
    const int w = label->m_nTextWidth, h = label->m_nTextHeight;
    // Only this later drawing copies the size measured at zoom 2 into the box, which is why the
    // box lags one drawing behind.
    Drawn(*label, 0, 1.0f);
    EXPECT_EQ(label->m_nWidth, w);
    EXPECT_EQ(label->m_nHeight, h);
}

TEST(Label, OnlyTheSelectedLabelHasAFrame)
{
    auto label = MakeObjectAs<CGraphLabel>(NODE_LABEL);
    label->m_nID = 5;
    label->m_nX = 40, label->m_nY = 40;
    label->m_nWidth = 120, label->m_nHeight = 60;
    // A red text colour ensures any white pixel comes from the selection frame, not from the text.
    label->SetParamValue(CGraphLabel::kRowColor, RGB(255, 0, 0));
    // selectedId 4 is not this label's id 5, so no frame is drawn.
    EXPECT_EQ(CountColor(Drawn(*label, 4, 1.0f), RGB(255, 255, 255)), 0);
    EXPECT_GT(CountColor(Drawn(*label, 5, 1.0f), RGB(255, 255, 255)), 50);
    // With m_bInBlackBox set, even the selected label draws no frame.
    label->m_bInBlackBox = 1;
    EXPECT_EQ(CountColor(Drawn(*label, 5, 1.0f), RGB(255, 255, 255)), 0) << "collapsed in a minimised group";
}

// --- Text Note ---

TEST(TextNote, AnEmptyTextIsDrawnAsEmptyNote)
{
    auto empty = MakeObjectAs<CGraphTextNote>(NODE_TEXTNOTE);
    auto named = MakeObjectAs<CGraphTextNote>(NODE_TEXTNOTE);
    empty->m_Params.SetLabel(CGraphTextNote::kRowText, u"");
    named->m_Params.SetLabel(CGraphTextNote::kRowText, u"empty note");
    // An empty note text is shown as "empty note", much as an empty Label's text is shown as
    // "empty label".
    EXPECT_EQ(empty->GetShownText(), u"empty note");
    // a equal to b shows the placeholder text is what gets drawn.
    const gf::Pixels a = Drawn(*empty, 0, 1.0f), b = Drawn(*named, 0, 1.0f);
    EXPECT_GT(CountColor(a, RGB(0x20, 0x20, 0x20)), 10);
    EXPECT_EQ(a.bgra, b.bgra);
}

TEST(TextNote, TheHandleResizesOnlyWhileSelectedWithEditingOn)
{
    auto note = MakeObjectAs<CGraphTextNote>(NODE_TEXTNOTE);
    note->m_nID = 3;
    note->m_nX = 20, note->m_nY = 30;
    const CPoint corner(20 + 130 - 5, 30 + 50 - 5);

    // Selected id 2 is not the note's id 3, so no handle is laid out and a press on the corner is
    // ignored.
    Drawn(*note, 2, 1.0f);
    EXPECT_TRUE(note->m_rcHandle.IsRectEmpty()) << "not selected";
    EXPECT_EQ(note->OnMouseDown(corner), 0);
    note->SetParamValue(CGraphTextNote::kRowEditing, 0);
    Drawn(*note, 3, 1.0f);
    EXPECT_TRUE(note->m_rcHandle.IsRectEmpty()) << "editing off";
    EXPECT_EQ(note->OnMouseDown(corner), 0);

    note->SetParamValue(CGraphTextNote::kRowEditing, 1);
    const gf::Pixels px = Drawn(*note, 3, 1.0f);
    // The handle is the 10 x 10 square ending at the box's corner: 20 + 130 = 150 and 30 + 50 =
    // 80.
    EXPECT_EQ(note->m_rcHandle, CRect(140, 70, 150, 80));
    // The fill 0x402020 is a COLORREF, so red and green are 0x20 and blue is 0x40, the same as
    // RGB(0x20, 0x20, 0x40).
    EXPECT_EQ(px.At(145, 75), RGB(0x20, 0x20, 0x40)) << "the handle is filled with 0x402020";
    // A press away from the handle starts no drag, so the following move leaves the width at 130.
    EXPECT_EQ(note->OnMouseDown(CPoint(100, 50)), 0) << "off the handle";
    EXPECT_EQ(note->OnMouseMove(CPoint(300, 300)), 0);
    EXPECT_EQ(note->m_nWidth, 130);

    ASSERT_EQ(note->OnMouseDown(corner), 1);
    // The new size is the pointer minus the box origin, not minus the grab point: 220 - 20 = 200
    // and 130 - 30 = 100.
    EXPECT_EQ(note->OnMouseMove(CPoint(220, 130)), 1);
    EXPECT_EQ(note->m_nWidth, 200);
    EXPECT_EQ(note->m_nHeight, 100);
    // The pointer at (25, 35) would give 5 x 5, but the size is held at a minimum of 40 x 20.
    EXPECT_EQ(note->OnMouseMove(CPoint(25, 35)), 1);
    EXPECT_EQ(note->m_nWidth, 40);
    EXPECT_EQ(note->m_nHeight, 20);
    // The first release ends the drag and returns 1. A second release finds no drag and returns 0.
    EXPECT_EQ(note->OnMouseUp(CPoint(25, 35)), 1);
    EXPECT_EQ(note->OnMouseUp(CPoint(25, 35)), 0);
    EXPECT_EQ(note->OnMouseMove(CPoint(300, 300)), 0) << "the drag has ended";
    EXPECT_EQ(note->UpdateFromEditor(nullptr), 1);
}

// --- Set DPI ---

TEST(SetDPI, ARowChangeReachesTheEngineAtOnce)
{
    CGraphMaster flow;
    CGraphNode* node = flow.CreateNode(NODE_SETDPI, 1);
    flow.AddNode(node);
    // A new flow starts at 300 DPI.
    EXPECT_EQ(flow.m_nDpi, 300);
    // 72.9 is stored in the row, and the engine later truncates it to 72.
    node->SetParamValue(CGraphSetDPI::kRowDpi, 72.9);
    node->SetParamValue(CGraphSetDPI::kRowCopyDpi, 1);
    node->SetParamValue(CGraphSetDPI::kRowFormat, 2);
    // A change to the DPI row alone pushes all three rows into the flow (DPI, copy-from-input and
    // format), and the call still returns 0.
    EXPECT_EQ(node->OnParamChanged(CGraphSetDPI::kRowDpi), 0);
    EXPECT_EQ(flow.m_nDpi, 72);
    EXPECT_EQ(flow.m_bDpiFromInput, 1);
    EXPECT_EQ(flow.m_nExportFormat, 2);
    // ResetParams puts the DPI row back to 300 but leaves the format row as it was set.
    node->ResetParams();
    EXPECT_EQ(node->GetParamValue(CGraphSetDPI::kRowDpi), 300);
    EXPECT_EQ(node->GetParamValue(CGraphSetDPI::kRowFormat), 2);
}

TEST(SetDPI, UnlinkedItShowsAnErrorWhileItsValuesArrive)
{
    for (const bool linked : {false, true})
    {
        SCOPED_TRACE(linked ? "linked" : "unlinked");
        CGraphMaster flow;
        SetTestMainImage(flow, 16, 12);
        CGraphNode* node = flow.CreateNode(NODE_SETDPI, 1);
        flow.AddNode(node);
        // Linked, the object sits between the Main Image and the Output. Unlinked, it stands alone
        // in the flow.
        if (linked)
        {
            node->m_nInput1 = flow.m_nMainImageID;
            flow.FindNode(flow.m_nOutputID)->m_nInput1 = node->m_nID;
        }
        node->SetParamValue(CGraphSetDPI::kRowDpi, 150);
        node->SetParamValue(CGraphSetDPI::kRowFormat, 3);
        flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
        RunAndWait(flow, false);
        // Even unlinked, the run hands the object's DPI and format to the flow. Only its status
        // shows the error.
        EXPECT_EQ(node->m_nStatus, linked ? STATUS_OK : STATUS_ERROR);
        EXPECT_EQ(flow.m_nDpi, 150);
        EXPECT_EQ(flow.m_nExportFormat, 3);
        if (linked)
        {
            const CGraphNode* output = flow.FindNode(flow.m_nOutputID);
            EXPECT_TRUE(output->m_bOutputValid) << "the picture passes through";
            // The Output keeps the 16-pixel width of the main image, so Set DPI passes the picture
            // through unchanged in size.
            EXPECT_EQ(output->m_bmpOutput.GetWidth(), 16);
        }
    }
}

// --- Write File ---

class WriteFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Write File takes the 24 x 16 main image. Nothing is linked to the Output, so the object
        // is reached only as a branch of the flow.
        SetTestMainImage(m_flow, 24, 16);
        m_node = static_cast<CGraphWriteFile*>(m_flow.CreateNode(NODE_WRITEFILE, 1));
        m_flow.AddNode(m_node);
        m_node->m_nInput1 = m_flow.m_nMainImageID;
    }
    // A full-size run, beside an export to `target` unless it is empty.
    void Export(const std::string& target)
    {
        // A full-size run may free the main image after its last use, as the
        // document sets it again before every run.
        SetTestMainImage(m_flow, 24, 16);
        // FakeDocument reports `target` as this flow's export during the run. An empty target
        // still makes an entry, whose empty path the object treats as a batch run.
        m_document.exports[&m_flow] = CString::FromUtf8(target);
        m_flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
        RunAndWait(m_flow, true);
        // The entry is removed so that a direct Process call later sees only the export the test
        // itself sets.
        m_document.exports.erase(&m_flow);
    }
    // Members are built in order and destroyed in reverse. The temporary folders outlive the
    // documents override, and the fake document is registered before the flow exists and
    // unregistered only after it is gone.
    TempDir m_dir, m_docs;
    DocumentsAt m_at{CString::FromUtf8(m_docs.Path())};
    FakeDocument m_document;
    CGraphMaster m_flow;
    CGraphWriteFile* m_node = nullptr;
};

TEST_F(WriteFile, WritesNumberedFilesBesideTheExport)
{
    // The file goes into the export's folder, named after the export's stem with "_thumb" and a
    // 4-digit number, and it takes the export's extension.
    Export(m_dir.Utf8("photo.jpg"));
    EXPECT_EQ(FilesIn(m_dir.Path()), (std::set<std::string>{"photo_thumb0001.jpg"}));
    // The number row advances after each write, so the next export writes 0002.
    EXPECT_EQ(m_node->GetParamValue(CGraphWriteFile::kRowNumber), 2);
    EXPECT_EQ(m_node->m_nStatus, STATUS_OK);
    Export(m_dir.Utf8("photo.jpg"));
    EXPECT_EQ(FilesIn(m_dir.Path()), (std::set<std::string>{"photo_thumb0001.jpg", "photo_thumb0002.jpg"}));
    // With an export path set, nothing is written into the documents folder.
    EXPECT_TRUE(FilesIn(m_docs.Path()).empty());

    CISImageEx written;
    ASSERT_EQ(written.Load(m_dir / "photo_thumb0001.jpg", IMAGEFILE_AUTO, 0), 0);
    // The file is written at the full main-image size of 24 x 16.
    EXPECT_EQ(written.m_nWidth, 24);
    EXPECT_EQ(written.m_nHeight, 16);
}

TEST_F(WriteFile, NamesAreComposedFromTheRows)
{
    struct Case
    {
        bool name, suffix, number;
        const char16_t* nameText;
        const char16_t* suffixText;
        std::string expected;
    } cases[] = {
        {true, false, false, u"my-file.copy", u"_thumb", "myfilecopy.png"},
        {true, true, true, u"a#b%c;d", u"_s(1)+[2]", "abcd_s120001.png"},
        {false, false, false, u"MyFile", u"_thumb", "photo_ID" + std::to_string(m_node->m_nID) + ".png"},
        {false, true, false, u"MyFile", u"=x@y", "photoxy.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // Each case writes into its own fresh folder, so the set holds exactly that case's one
        // file.
        TempDir out;
        m_node->SetParamValue(CGraphWriteFile::kRowUseName, c.name);
        m_node->SetParamValue(CGraphWriteFile::kRowUseSuffix, c.suffix);
        m_node->SetParamValue(CGraphWriteFile::kRowAddNumber, c.number);
        // The number is reset to 1 so that case two's file ends in 0001.
        m_node->SetParamValue(CGraphWriteFile::kRowNumber, 1);
        m_node->m_Params.SetLabel(CGraphWriteFile::kRowName, c.nameText);
        m_node->m_Params.SetLabel(CGraphWriteFile::kRowSuffix, c.suffixText);
        Export(out.Utf8("photo.png"));
        EXPECT_EQ(FilesIn(out.Path()), (std::set<std::string>{c.expected}));
    }
}

TEST_F(WriteFile, TheJpegTakesTheEngineDpiEvenWhenCopyIsOn)
{
    // The flow is set to 144 DPI with copy-from-input on. The written JPEG still carries 144 in
    // both directions, as the next lines check.
    m_flow.SetOutputFormat(144, 1, 0);
    Export(m_dir.Utf8("shot.jpg"));
    CISImageEx written;
    ASSERT_EQ(written.Load(m_dir / "shot_thumb0001.jpg", IMAGEFILE_AUTO, 0), 0);
    EXPECT_EQ(written.m_dResX, 144);
    EXPECT_EQ(written.m_dResY, 144);
}

TEST_F(WriteFile, ABatchRunWritesAPngIntoDocuments)
{
    // With an empty export path, the file goes into documents as a PNG whose name has an empty
    // stem, so it starts with "_thumb".
    Export("");
    EXPECT_EQ(FilesIn(m_docs.Path()), (std::set<std::string>{"_thumb0001.png"}));
    // Unlike a run with an export path, a batch run leaves the number row at 1.
    EXPECT_EQ(m_node->GetParamValue(CGraphWriteFile::kRowNumber), 1) << "the number stays";

    for (int row : {CGraphWriteFile::kRowUseName, CGraphWriteFile::kRowUseSuffix, CGraphWriteFile::kRowAddNumber})
        m_node->SetParamValue(row, 0);
    // With the name, suffix and number rows all off in a batch run, the file is called "temp.png".
    Export("");
    EXPECT_EQ(FilesIn(m_docs.Path()), (std::set<std::string>{"_thumb0001.png", "temp.png"}));
    CISImageEx written;
    // Alpha must be asked for, or the 32-bit check below could not tell whether the PNG kept its
    // alpha channel.
    written.m_bWantAlpha = 1;
    ASSERT_EQ(written.Load(m_docs / "temp.png", IMAGEFILE_AUTO, 0), 0);
    EXPECT_EQ(written.m_nBpp, 32);
}

TEST_F(WriteFile, APartialOrScaledPreviewWritesNothing)
{
    CQuickBitmap image;
    image.Create(24, 16);
    image.Fill(RGB(1, 2, 3), 255);
    // Process is called directly here, so the export path is set by hand without a run.
    m_document.exports[&m_flow] = m_dir / "photo.jpg";
    // (full width, full height, this run's width, height, region, scale)
    EXPECT_EQ(m_node->OnSizeInfo(48, 32, 24, 16, 0, 0, 1, 1, 0.5), 1);
    EXPECT_EQ(m_node->Process(&image), 1);
    // The region 0.25 to 0.75 at scale 1 is a partial preview, which also writes nothing.
    EXPECT_EQ(m_node->OnSizeInfo(48, 32, 24, 16, 0.25, 0.25, 0.75, 0.75, 1.0), 1);
    EXPECT_EQ(m_node->Process(&image), 1);
    EXPECT_TRUE(FilesIn(m_dir.Path()).empty());
    // Since nothing was written, the number has not moved.
    EXPECT_EQ(m_node->GetParamValue(CGraphWriteFile::kRowNumber), 1);

    // Only a full-size, full-region call at scale 1 lets Process write a file.
    EXPECT_EQ(m_node->OnSizeInfo(24, 16, 24, 16, 0, 0, 1, 1, 1.0), 1);
    EXPECT_EQ(m_node->Process(&image), 1);
    EXPECT_EQ(FilesIn(m_dir.Path()).size(), 1u);
    // A return of 0 means the sizes are refused, so the previous full-size values stay in force.
    EXPECT_EQ(m_node->OnSizeInfo(24, 0, 24, 16, 0, 0, 1, 1, 1.0), 0) << "a size of 0 is not stored";
}

TEST_F(WriteFile, AnUnwritableFolderGivesAnErrorStatus)
{
    // The "missing" subfolder does not exist, so the write fails with an error status.
    Export(m_dir.Utf8("missing/photo.jpg"));
    EXPECT_EQ(m_node->m_nStatus, STATUS_ERROR);
    EXPECT_EQ(m_node->GetParamValue(CGraphWriteFile::kRowNumber), 2) << "the number advances all the same";
    // The next export succeeds and takes the number 0002, since the failed write already used
    // 0001.
    Export(m_dir.Utf8("photo.jpg"));
    EXPECT_EQ(m_node->m_nStatus, STATUS_OK);
    EXPECT_EQ(FilesIn(m_dir.Path()), (std::set<std::string>{"photo_thumb0002.jpg"}));

    // Points the documents folder at a path that does not exist, so the batch write below fails.
    // The m_at member clears this override when the test ends.
    CUserData::SetDocumentsFolderOverride(m_dir / "no/such/folder");
    Export("");
    EXPECT_EQ(m_node->m_nStatus, STATUS_ERROR);
}

TEST_F(WriteFile, TheTagShowsTheNamePart)
{
    // The tag is the part of the file name the object itself adds (suffix and number), without the
    // export's stem.
    EXPECT_EQ(m_node->GetTagText(), u"_thumb0001");
    m_node->SetParamValue(CGraphWriteFile::kRowUseSuffix, 0);
    m_node->SetParamValue(CGraphWriteFile::kRowAddNumber, 0);
    CString id;
    // With suffix and number off and no name row, the tag falls back to "_ID" plus the object's
    // id, as the file name does.
    id.Format(u"_ID%d", m_node->m_nID);
    EXPECT_EQ(m_node->GetTagText(), id);
    m_node->SetParamValue(CGraphWriteFile::kRowUseName, 1);
    m_node->m_Params.SetLabel(CGraphWriteFile::kRowName, u"a.b");
    EXPECT_EQ(m_node->GetTagText(), u"ab");
    // Draws the object with this non-default tag, before the reset.
    DrawOnCanvas(*m_node);
    // Reset brings back the defaults that give "_thumb0001": name off, suffix on, number on.
    m_node->ResetParams();
    EXPECT_EQ(m_node->GetParamValue(CGraphWriteFile::kRowUseName), 0);
    EXPECT_EQ(m_node->GetParamValue(CGraphWriteFile::kRowUseSuffix), 1);
    EXPECT_EQ(m_node->GetParamValue(CGraphWriteFile::kRowAddNumber), 1);
}
