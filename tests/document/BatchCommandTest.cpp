// The "Batch Process..." command around its dialog: when it refuses, which list
// the dialog gets, and the main image put back afterwards, also when its file
// has gone or when it was an empty canvas.
#include "DocumentWindowsScope.h"
#include "document/dialogs/BatchProcessDlg.h"
#include "DocFakes.h"

#include "document/DocCommandIds.h"
#include "platform/files/Profile.h"

#include <filesystem>
#include <functional>

using namespace doctest;

namespace
{
// A document whose batch dialog is the test's: it runs what the test asks
// while "open" and records what it saw.
class BatchCommandDoc : public RecordingDoc
{
public:
    // dialogs counts the times ShowBatchDialog ran; keepSetting and listAtOpen start at -1 so a
    // dialog that never opened stays visible in the results.
    int dialogs = 0;
    int keepSetting = -1;
    INT_PTR listAtOpen = -1;
    bool dialogRecorded = false;
    std::function<void()> whileOpen;
    void RunFullSize() override {}
    // Stands in for showing the dialog: it records the keep setting, the list's size and whether
    // the document recorded this dialog and gave it itself and its own list, then runs whileOpen
    // so a test can act while the dialog counts as open.
    void ShowBatchDialog(CBatchProcessDlg& dialog)
    {
        ++dialogs;
        keepSetting = dialog.m_bKeepFiles;
        listAtOpen = m_arrBatchFiles.GetSize();
        dialogRecorded =
            m_pBatchDlg == &dialog && dialog.m_pDoc == this && dialog.m_pFileList == &m_arrBatchFiles;
        if (whileOpen)
            whileOpen();
    }

private:
    // Built with the document, this scope sends the batch window step to ShowBatchDialog, so the
    // command reaches it in place of a real dialog.
    gf::testing::DocumentWindowsScope m_windows{
        gf::docdialogs::WindowSteps{.batch = [this](CBatchProcessDlg& dialog) { ShowBatchDialog(dialog); }}};
};

// An ASSERT here only returns from this helper, so a failed write does not by itself stop the
// calling test.
void WriteSizedPicture(const std::string& path, int w, int h, COLORREF colour)
{
    CISImageEx image;
    ASSERT_EQ(image.Create(w, h, 24), 0);
    image.FillColor(colour);
    ASSERT_EQ(image.Save(CString::FromUtf8(path), IMAGEFILE_PNG), 0);
}

// Size and first pixel (B, G, R) of a bitmap.
std::string Look(const CQuickBitmap& b)
{
    if (!b.IsValid())
        return "none";
    // The bytes start with the first pixel in blue, green, red order: RGB(10, 220, 40) reads back
    // as "40,220,10".
    const BYTE* p = b.GetBits();
    return std::to_string(b.GetWidth()) + "x" + std::to_string(b.GetHeight()) + " " + std::to_string(p[0]) +
           "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

class BatchCommand : public DocTest
{
protected:
    // The two pictures differ in size (6x4 and 9x5), so Look alone tells which one is the main
    // image.
    BatchCommand()
    {
        bdoc.SetFrame(&frame);
        bdoc.SetShell(&shell);
        bdoc.SetTitle(u"Untitled");
        bdoc.OnNewDocument();
        WriteSizedPicture(photo, 6, 4, RGB(200, 30, 60));
        WriteSizedPicture(other, 9, 5, RGB(10, 220, 40));
    }
    // Clears the paused flag that some cases set, so the document is not left paused when it is
    // destroyed.
    ~BatchCommand() override { bdoc.m_Flow.m_bPaused = 0; }

    const std::string photo = dir.Utf8("photo.png");
    const std::string other = dir.Utf8("batch-file.png");
    BatchCommandDoc bdoc;
};
} // namespace

TEST_F(BatchCommand, RefusesWithoutAnImageAndWhilePaused)
{
    struct Case
    {
        bool image;
        bool paused;
        const char* heading; // the message's first line; null: the dialog opens
    };
    const Case cases[] = {
        {false, false, "Not yet ready"},
        {false, true, "Not yet ready"},
        {true, true, "Paused"},
        {true, false, nullptr},
    };
    for (const Case& c : cases)
    {
        // The trace is the two flags as digits; for example, "10" is an image and no pause.
        SCOPED_TRACE(std::to_string(c.image) + std::to_string(c.paused));
        messages.clear();
        bdoc.dialogs = 0;
        // Freed each round because the previous case may have loaded an image, and an imageless
        // case must really have none.
        bdoc.m_MainImage.Free();
        if (c.image)
        {
            ASSERT_TRUE(bdoc.LoadMainImage(CString::FromUtf8(photo), 0));
        }
        bdoc.m_Flow.m_bPaused = c.paused ? 1 : 0;
        bdoc.OnCmdMsg(doccmd::kBatchProcess, CN_COMMAND, nullptr);
        if (c.heading)
        {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].substr(0, messages[0].find('\n')), c.heading);
            EXPECT_EQ(bdoc.dialogs, 0);
        }
        else
        {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(bdoc.dialogs, 1);
            EXPECT_TRUE(bdoc.dialogRecorded) << "the dialog is recorded and given the document and its list";
        }
        // Whether the command refused or opened the dialog, no dialog stays recorded once it
        // returns.
        EXPECT_EQ(bdoc.m_pBatchDlg, nullptr);
    }
}

TEST_F(BatchCommand, ThePreviousListSurvivesOnlyWithKeepFiles)
{
    ASSERT_TRUE(bdoc.LoadMainImage(CString::FromUtf8(photo), 0));
    struct Case
    {
        int keep;
        int previous;
        INT_PTR atOpen;
    };
    // Each case lists the keep setting, the list size before the command and the size the dialog
    // sees; for example, {0, 2, 0} means two old entries are dropped when keep is 0.
    const Case cases[] = {{0, 0, 0}, {0, 2, 0}, {1, 2, 2}, {1, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.keep) + "/" + std::to_string(c.previous));
        // The setting is written before each command; keepSetting then shows what the dialog was
        // given.
        WriteProfileInt(u"Batch", u"KeppFiles", c.keep);
        bdoc.m_arrBatchFiles.RemoveAll();
        for (int i = 0; i < c.previous; ++i)
            bdoc.m_arrBatchFiles.Add(
                CString::FromUtf8(dir.Utf8(("old" + std::to_string(i) + ".png").c_str())));
        bdoc.OnBatchProcess();
        EXPECT_EQ(bdoc.keepSetting, c.keep);
        EXPECT_EQ(bdoc.listAtOpen, c.atOpen);
    }
}

TEST_F(BatchCommand, AfterTheDialogTheMainImageIsTheOneFromBefore)
{
    ASSERT_TRUE(bdoc.LoadMainImage(CString::FromUtf8(photo), 0));
    const std::string before = Look(bdoc.m_MainImage);
    CGraphNode* output = bdoc.m_Flow.FindNode(2);
    ASSERT_NE(output, nullptr);
    // It is set to 7 before opening. Inside the dialog it is zeroed, so reading 7 after
    // ProcessBatchFile can only come from the counts saved when the command began.
    output->m_nUses = 7;
    int usesInBatch = -1;
    bdoc.whileOpen = [&]
    {
        output->m_nUses = 0;
        ASSERT_TRUE(bdoc.ProcessBatchFile(CString::FromUtf8(other)));
        usesInBatch = output->m_nUses;
        EXPECT_EQ(Look(bdoc.m_MainImage), "9x5 40,220,10")
            << "the batch file is the main image while it runs";
    };
    bdoc.OnBatchProcess();
    EXPECT_EQ(usesInBatch, 7) << "each batch file starts from the use counts saved at the opening";
    EXPECT_EQ(Utf8(bdoc.m_strMainImagePath), photo);
    EXPECT_EQ(Utf8(bdoc.m_Flow.m_strMainImagePath), photo);
    EXPECT_EQ(Look(bdoc.m_MainImage), before);
    EXPECT_TRUE(messages.empty());
}

TEST_F(BatchCommand, AMainImageFileThatIsGoneKeepsThePictureFromBeforeAndSaysSo)
{
    ASSERT_TRUE(bdoc.LoadMainImage(CString::FromUtf8(photo), 0));
    const std::string before = Look(bdoc.m_MainImage);
    bdoc.whileOpen = [&]
    {
        ASSERT_TRUE(bdoc.ProcessBatchFile(CString::FromUtf8(other)));
        // Removing the photo while the dialog is open makes reloading it fail afterwards. The
        // document keeps the earlier picture and path and shows one message naming the file.
        std::filesystem::remove(photo);
    };
    bdoc.OnBatchProcess();
    EXPECT_EQ(Utf8(bdoc.m_strMainImagePath), photo);
    EXPECT_EQ(Utf8(bdoc.m_Flow.m_strMainImagePath), photo);
    EXPECT_EQ(Look(bdoc.m_MainImage), before) << "not the last batch file's picture";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].substr(0, messages[0].find('\n')), "Main image not reloaded");
    EXPECT_NE(messages[0].find(photo), std::string::npos) << messages[0];
}

TEST_F(BatchCommand, AnEmptyCanvasComesBackAsTheCanvas)
{
    // The 5x3 blue canvas must come back as the canvas, still flagged empty, and not as the 9x5
    // batch file last processed.
    bdoc.CreateEmptyCanvas(5, 3, RGB(0, 0, 255), 0, 0);
    const std::string before = Look(bdoc.m_MainImage);
    bdoc.whileOpen = [&] { ASSERT_TRUE(bdoc.ProcessBatchFile(CString::FromUtf8(other))); };
    bdoc.OnBatchProcess();
    EXPECT_EQ(Look(bdoc.m_MainImage), before);
    EXPECT_EQ(bdoc.m_bEmptyCanvas, 1);
    EXPECT_TRUE(messages.empty());
}
