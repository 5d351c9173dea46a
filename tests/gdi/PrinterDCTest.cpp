// Printer device contexts: the printable area at the printer's resolution, and
// the pages they write as PDF, read back through poppler.

#include "GdiTestSupport.h"
#include "platform/gdi/PrinterDC.h"
#include "tests/support/PdfPage.h"
#include "tests/support/TempDir.h"

#include <filesystem>

namespace
{
// A4 at 100 dpi with 5 mm side and 10 mm top and bottom margins.
gf::PrinterPage SmallA4()
{
    gf::PrinterPage page;
    page.dpi = 100;
    page.leftMm = page.rightMm = 5.0;
    page.topMm = page.bottomMm = 10.0;
    return page;
}

void Fill(HDC dc, RECT r, COLORREF c)
{
    HBRUSH brush = ::CreateSolidBrush(c);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

TEST(GdiPrinterDC, AnswersTheSheetItsMarginsAndResolution)
{
    HDC dc = gf::CreatePrinterDC(SmallA4());
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(gf::IsPrinterDC(dc));
    const struct
    {
        int index;
        int value;
    } caps[] = {
        {TECHNOLOGY, DT_RASPRINTER}, {LOGPIXELSX, 100},     {LOGPIXELSY, 100},     {PHYSICALWIDTH, 827},
        {PHYSICALHEIGHT, 1169},      {PHYSICALOFFSETX, 20}, {PHYSICALOFFSETY, 39}, {HORZRES, 787},
        {VERTRES, 1091},             {HORZSIZE, 200},       {VERTSIZE, 277},
    };
    for (const auto& c : caps)
        EXPECT_EQ(::GetDeviceCaps(dc, c.index), c.value) << "index " << c.index;
    // The printable area starts white and its clip box is the whole of it.
    CRect box;
    ::GetClipBox(dc, &box);
    EXPECT_EQ(box, CRect(0, 0, 787, 1091));
    EXPECT_EQ(gf::ReadPixels(dc).At(400, 500), RGB(255, 255, 255));
    EXPECT_TRUE(::DeleteDC(dc));

    HDC screen = ::GetDC(nullptr);
    EXPECT_FALSE(gf::IsPrinterDC(screen));
    EXPECT_EQ(gf::PrinterSurface(screen), nullptr);
    EXPECT_EQ(::GetDeviceCaps(screen, LOGPIXELSX), 96);
    ::ReleaseDC(nullptr, screen);
}

TEST(GdiPrinterDC, RefusesSheetsWithoutRoomOrBeyondMemory)
{
    gf::PrinterPage page = SmallA4();
    page.leftMm = page.rightMm = 106.0;
    EXPECT_EQ(gf::CreatePrinterDC(page), nullptr);
    page = SmallA4();
    page.dpi = 2400;
    page.widthMm = page.heightMm = 1000.0;
    EXPECT_EQ(gf::CreatePrinterDC(page), nullptr);
    page.dpi = 0;
    EXPECT_EQ(gf::CreatePrinterDC(page), nullptr);
}

TEST(GdiPrinterDC, PagesLandInThePdfAtTheirPlaceOnTheSheet)
{
    if (!PdfPage::ToolPresent())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    TempDir dir;
    const std::u16string pdf = (dir / "pages.pdf").GetString();
    HDC dc = gf::CreatePrinterDC(SmallA4());
    ASSERT_NE(dc, nullptr);
    DOCINFO info{};
    info.cbSize = sizeof info;
    info.lpszDocName = u"Two pages";
    info.lpszOutput = pdf.c_str();
    ASSERT_GT(::StartDoc(dc, &info), 0);
    ASSERT_GT(::StartPage(dc), 0);
    Fill(dc, RECT{0, 0, 100, 50}, RGB(255, 0, 0));       // top-left of the printable area
    Fill(dc, RECT{687, 1041, 787, 1091}, RGB(0, 0, 255)); // its bottom-right corner
    ASSERT_GT(::EndPage(dc), 0);
    // The next page starts white again.
    ASSERT_GT(::StartPage(dc), 0);
    Fill(dc, RECT{300, 300, 400, 400}, RGB(0, 160, 0));
    ASSERT_GT(::EndPage(dc), 0);
    ASSERT_GT(::EndDoc(dc), 0);
    ::DeleteDC(dc);

    const std::string path = dir.Utf8("pages.pdf");
    const PdfPage first = PdfPage::Read(path, 100);
    ASSERT_GT(first.width, 0);
    EXPECT_NEAR(first.width, 827, 1);
    EXPECT_NEAR(first.height, 1169, 1);
    EXPECT_TRUE(first.Near(20 + 50, 39 + 25, {255, 0, 0}));
    EXPECT_TRUE(first.Near(20 + 737, 39 + 1066, {0, 0, 255}));
    // The margins stay paper-white; nothing of the second page is on the first.
    EXPECT_TRUE(first.Near(10, 20, {255, 255, 255}));
    EXPECT_TRUE(first.Near(20 + 50, 39 + 60, {255, 255, 255}));
    EXPECT_TRUE(first.Near(20 + 350, 39 + 350, {255, 255, 255}));
    const PdfPage second = PdfPage::Read(path, 100, 0, 0, 0, 0, 2);
    ASSERT_GT(second.width, 0);
    EXPECT_TRUE(second.Near(20 + 350, 39 + 350, {0, 160, 0}));
    EXPECT_TRUE(second.Near(20 + 50, 39 + 25, {255, 255, 255}));
}

TEST(GdiPrinterDC, DocumentsThatCannotBeWrittenOrHoldNoPageFail)
{
    TempDir dir;
    HDC dc = gf::CreatePrinterDC(SmallA4());
    ASSERT_NE(dc, nullptr);
    DOCINFO info{};
    info.cbSize = sizeof info;
    // A folder that does not exist.
    const std::u16string missing = (dir / "no/such/folder/out.pdf").GetString();
    info.lpszOutput = missing.c_str();
    EXPECT_EQ(::StartDoc(dc, &info), SP_ERROR);
    info.lpszOutput = nullptr;
    EXPECT_EQ(::StartDoc(dc, &info), SP_ERROR);
    // A page outside a document is drawn and kept (the preview's case); no file.
    EXPECT_GT(::StartPage(dc), 0);
    EXPECT_GT(::EndPage(dc), 0);
    EXPECT_EQ(::EndDoc(dc), SP_ERROR);
    // A document without pages is no document: its file goes.
    const std::u16string empty = (dir / "empty.pdf").GetString();
    info.lpszOutput = empty.c_str();
    ASSERT_GT(::StartDoc(dc, &info), 0);
    EXPECT_EQ(::EndDoc(dc), SP_ERROR);
    EXPECT_FALSE(std::filesystem::exists(dir.Utf8("empty.pdf")));
    // An abandoned one too, and so does one left open when the DC goes.
    const std::u16string dropped = (dir / "dropped.pdf").GetString();
    info.lpszOutput = dropped.c_str();
    ASSERT_GT(::StartDoc(dc, &info), 0);
    ::StartPage(dc);
    ::EndPage(dc);
    EXPECT_GT(::AbortDoc(dc), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Utf8("dropped.pdf")));
    ASSERT_GT(::StartDoc(dc, &info), 0);
    ::DeleteDC(dc);
    EXPECT_FALSE(std::filesystem::exists(dir.Utf8("dropped.pdf")));
    // Not a printer DC.
    HDC screen = ::GetDC(nullptr);
    info.lpszOutput = empty.c_str();
    EXPECT_EQ(::StartDoc(screen, &info), SP_ERROR);
    ::ReleaseDC(nullptr, screen);
}
} // namespace
