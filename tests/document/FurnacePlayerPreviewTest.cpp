// The effect player's preview against what "Process" writes: objects that size and
// place themselves from the picture show, made smaller, what the full-size run gives.
#include "FurnacePlayerFixture.h"

#include "objects/compose/sources/GraphDrawText.h"
#include "resources/DialogItems.h"

#include <climits>

using namespace playertest;

namespace
{
struct TextCase
{
    const char16_t* text;
    double fontSize;
    double x, y; // position in percent of the picture
};

// An effect of one Draw Text object without shadow, in yellow.
void WriteTextEffect(const std::string& path, const TextCase& c)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    CGraphMaster flow;
    const int id = flow.AddNodeAt(NODE_DRAWTEXT, 100, 100, nullptr);
    flow.Connect(flow.m_nMainImageID, id, 1);
    flow.Connect(id, flow.m_nOutputID, 1);
    CGraphNode* text = flow.FindNode(id);
    ASSERT_NE(text, nullptr);
    text->m_Params.SetLabel(CGraphDrawText::kRowText, c.text);
    text->SetParamValue(CGraphDrawText::kRowFontSize, c.fontSize);
    text->SetParamValue(CGraphDrawText::kRowPosition, c.x);
    text->m_Params.SetSpecial(CGraphDrawText::kRowPosition, c.y);
    text->SetParamValue(CGraphDrawText::kRowShadow, 0);
    text->SetParamValue(CGraphDrawText::kRowColor, RGB(255, 255, 0));
    CGraphParameter params;
    VfboxHeader header;
    header.name = u"Text";
    WriteVfboxFile(path, flow, params, header);
}

struct Box
{
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// The bounding box of the text's yellow on the brown picture, in rows from the top.
Box TextBox(const CQuickBitmap& image)
{
    Box box;
    const int w = image.GetWidth(), h = image.GetHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const BYTE* p = image.GetBits() + (static_cast<size_t>(h - 1 - y) * w + x) * 4;
            if (p[2] > 170 && p[1] > 150)
            {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    return box;
}
} // namespace

TEST_F(PlayerTest, ThePreviewShowsTextWhereAndAsLargeAsProcessWritesIt)
{
    const TextCase cases[] = {
        {u"WWWWWWWWWWWWWWWWWWWW", 30, 49, 47}, // wider than the picture, across its middle
        {u"Wg", 8, 25, 70},                    // small, below and left of the middle
    };
    CQuickBitmap picture;
    picture.Create(1200, 900);
    picture.Fill(RGB(90, 60, 30), 255);
    for (const TextCase& c : cases)
    {
        const std::string name = Utf8(CString(c.text)).substr(0, 2) + std::to_string(int(c.fontSize));
        const std::string path = LibraryFile((name + ".vfbox").c_str());
        WriteTextEffect(path, c);
        Open(&picture);
        ASSERT_LT(player->m_dScale, 0.5) << "the preview is smaller than the picture";
        player->ChooseEffect(CString::FromUtf8(path), u"Text");
        ASSERT_EQ(player->m_nPreviewRuns, 1) << name;
        WaitForRun();
        CQuickBitmap preview;
        preview.CopyFrom(&player->m_wndPreview.GetShown());
        ASSERT_TRUE(preview.IsValid());

        std::vector<BYTE> written(static_cast<size_t>(picture.GetWidth()) * picture.GetHeight() * 4, 0);
        player->SetResultBuffer(written.data(), picture.GetWidth(), picture.GetHeight());
        // Process is pressed once no preview is owed or running any more, the run debounce
        // past: the preview run's last messages may come late and ask for a run, and from the
        // second case on the effect the first one left remembered is loaded again at Open,
        // whose first preview falls due while the clock moves. Each such preview (its
        // request, or its run's end, stamps the debounce) is let run to its end first.
        for (int round = 0;; ++round)
        {
            ASSERT_LT(round, 10) << name << ": previews kept coming";
            gf::testing::RunUntilIdle();
            const DWORD requested = player->m_pFlow->m_dwLastRunRequest.load();
            Tick(1000);
            if (!player->m_pFlow->m_hThread.load() && player->m_pFlow->m_dwLastRunRequest.load() == requested)
                break;
            WaitForRun();
        }
        Click(IDOK);
        ASSERT_EQ(player->m_nFullRuns, 1) << name;
        WaitForRun();
        CQuickBitmap result;
        result.SetFromBGRA(written.data(), picture.GetWidth(), picture.GetHeight());
        result.Resize(preview.GetWidth(), preview.GetHeight());

        const Box shown = TextBox(preview), expected = TextBox(result);
        ASSERT_GE(expected.Height(), 10) << name << ": the written text, made smaller, is still large";
        EXPECT_NEAR(shown.left, expected.left, 2) << name;
        EXPECT_NEAR(shown.right, expected.right, 2) << name;
        EXPECT_NEAR(shown.top, expected.top, 2) << name;
        EXPECT_NEAR(shown.bottom, expected.bottom, 2) << name;
        player.reset();
        gf::testing::RunUntilIdle();
        Tick(1000);
    }
}
