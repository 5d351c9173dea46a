// The HTML control: what it shows (a golden picture of a small page, the missing
// page, appended HTML, relative pictures and style sheets), the link notification
// and the opener, the hand cursor and scrolling.
//
// The golden picture tests/data/html/sample.png is the sample page as drawn with the
// installed Liberation fonts. After a deliberate change of the drawing, look at the
// picture the failing test saves, then write a new golden with
//   GF_UPDATE_GOLDEN=1 build/tests/test_html --gtest_filter=HtmlControl.DrawsSamplePageAsGolden

#include "platform/files/Programs.h"
#include "platform/html/Html.h"
#include "platform/imagelib/ImageLibFiles.h"
#include "platform/base/Memory.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"

#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int kId = 102;
const std::string kData = std::string(GF_TEST_DATA) + "/html/";

struct Click
{
    UINT code;
    UINT_PTR id;
    HWND from;
    std::u16string link;
};
std::vector<Click> g_clicks;
LRESULT g_answer = 0; // the result the host writes back; -1: leaves it as it is

LRESULT HtmlHostProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_NOTIFY)
    {
        auto* n = reinterpret_cast<HtmlLinkNotify*>(l);
        g_clicks.push_back({n->hdr.code, n->hdr.idFrom, n->hdr.hwndFrom, n->linkText ? n->linkText : u""});
        if (g_answer >= 0)
            n->result = g_answer;
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

struct Started
{
    std::u16string program;
    std::vector<std::u16string> args;
};

class HtmlControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(gf::html::RegisterHtmlClass(), nullptr);
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = HtmlHostProc;
            wc.lpszClassName = u"HtmlHost";
            ASSERT_NE(RegisterClass(&wc), 0);
            registered = true;
        }
        gf::testing::ResetInput();
        g_clicks.clear();
        g_answer = -1;
        m_previous = gf::SetProgramStarter(
            [this](const CString& program, const std::vector<CString>& args)
            {
                Started s{program.str(), {}};
                for (const CString& a : args)
                    s.args.push_back(a.str());
                m_started.push_back(s);
                return 0;
            });
        m_host = CreateWindowEx(0, u"HtmlHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(m_host, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(m_host);
        gf::testing::RunUntilIdle();
        gf::SetProgramStarter(m_previous);
    }
    // A control of the given client size (its border comes on top) showing `html` first.
    HWND Make(const char16_t* html, int width = 320, int height = 300)
    {
        HWND h = CreateWindowEx(0, gf::html::kHtmlClassName, html, WS_CHILD | WS_VISIBLE, 0, 0, width, height, m_host,
                                reinterpret_cast<HMENU>(kId), nullptr, nullptr);
        EXPECT_NE(h, nullptr);
        gf::testing::RunUntilIdle();
        return h;
    }
    static BOOL Load(HWND h, const std::string& path)
    {
        const std::u16string p = CString::FromUtf8(path).str();
        const LRESULT r = SendMessage(h, gf::html::kHtmlLoadFile, 0, reinterpret_cast<LPARAM>(p.c_str()));
        gf::testing::RunUntilIdle();
        return BOOL(r);
    }
    static void Add(HWND h, const char16_t* html)
    {
        SendMessage(h, gf::html::kHtmlAddHtml, 0, reinterpret_cast<LPARAM>(html));
        gf::testing::RunUntilIdle();
    }
    static gf::Pixels Shot(HWND h) { return gf::testing::WindowPixels(h); }
    // The pixels of a control showing `html`, made and destroyed for the purpose.
    gf::Pixels Picture(const char16_t* html)
    {
        HWND h = Make(html);
        gf::Pixels px = Shot(h);
        DestroyWindow(h);
        gf::testing::RunUntilIdle();
        return px;
    }
    // The bounding box of the pixels that pass `test`; empty when none does.
    static RECT Find(const gf::Pixels& px, const std::function<bool(COLORREF)>& test)
    {
        RECT r{px.width, px.height, -1, -1};
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x)
                if (test(px.At(x, y)))
                {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        if (r.right < 0)
            return RECT{0, 0, 0, 0};
        return r;
    }
    static bool IsLinkBlue(COLORREF c) { return c == RGB(0, 0, 255); }
    // The bounding box of the link drawn in h (empty when none is), and the point a click on
    // it takes: the middle of its lowest row, its underline.
    static RECT LinkIn(HWND h) { return Find(Shot(h), IsLinkBlue); }
    static POINT OnLink(const RECT& link) { return POINT{(link.left + link.right) / 2, link.bottom - 1}; }
    // A page of `lines` short paragraphs, several screens long in a small control.
    static std::u16string LongPage(int lines = 40)
    {
        std::u16string page = u"<body>";
        for (int i = 0; i < lines; ++i)
            page += u"<p>Line " + CString::FromUtf8(std::to_string(i)).str() + u"</p>";
        return page + u"</body>";
    }
    // Where a scroll bar stands.
    static int ScrollPos(HWND bar)
    {
        SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
        SendMessage(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
        return si.nPos;
    }
    static bool SamePixels(const gf::Pixels& a, const gf::Pixels& b)
    {
        return a.width == b.width && a.height == b.height && a.bgra == b.bgra;
    }

    HWND m_host = nullptr;
    std::vector<Started> m_started;
    gf::ProgramStarter m_previous;
};

gf::Pixels ReadGolden(const std::string& path)
{
    gf::Pixels px;
    const std::u16string p = CString::FromUtf8(path).str();
    HISSRC src = _is5_OpenFileSourceW(p.c_str());
    if (!src)
        return px;
    UINT32 w = 0, h = 0;
    BYTE* bits = _is5_ReadPNG(src, &w, &h, 24, nullptr, 0);
    _is5_CloseSource(src);
    if (!bits)
        return px;
    px.width = int(w);
    px.height = int(h);
    px.bgra.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i)
    {
        px.bgra[i * 4 + 0] = bits[i * 3 + 2];
        px.bgra[i * 4 + 1] = bits[i * 3 + 1];
        px.bgra[i * 4 + 2] = bits[i * 3 + 0];
        px.bgra[i * 4 + 3] = 255;
    }
    GlobalFree(bits);
    return px;
}

// Alpha dropped, so that a picture read back from PNG compares byte for byte.
gf::Pixels Opaque(gf::Pixels px)
{
    for (size_t i = 3; i < px.bgra.size(); i += 4)
        px.bgra[i] = 255;
    return px;
}
} // namespace

TEST_F(HtmlControl, DrawsSamplePageAsGolden)
{
    HWND h = Make(gf::html::kHtmlMissingPage);
    ASSERT_TRUE(Load(h, kData + "sample.htm"));
    const gf::Pixels shot = Opaque(Shot(h));
    const std::string golden = kData + "sample.png";
    if (std::getenv("GF_UPDATE_GOLDEN"))
    {
        ASSERT_TRUE(gf::WritePng(shot, golden));
    }
    const gf::Pixels want = ReadGolden(golden);
    ASSERT_EQ(want.width, shot.width) << "golden " << golden << " missing or of another size";
    ASSERT_EQ(want.height, shot.height);
    size_t differ = 0;
    for (size_t i = 0; i < shot.bgra.size(); ++i)
        differ += shot.bgra[i] != want.bgra[i];
    EXPECT_EQ(differ, 0u) << "drawn page kept in " << gf::SaveFailureImage(shot, "html_sample");
    // The picture is drawn at its natural size, its four quarters in their colours.
    const RECT pic = Find(shot, [](COLORREF c) { return c == RGB(200, 40, 40); });
    EXPECT_EQ(pic.right - pic.left, 8);
    EXPECT_EQ(pic.bottom - pic.top, 6);
    EXPECT_EQ(shot.At(pic.left + 8, pic.top), RGB(40, 160, 40));
    EXPECT_EQ(shot.At(pic.left, pic.top + 6), RGB(40, 40, 200));
    EXPECT_EQ(shot.At(pic.left + 15, pic.top + 11), RGB(240, 200, 0));
}

TEST_F(HtmlControl, ClickOnLinkPixelsNotifiesParentWithLinkText)
{
    HWND h = Make(gf::html::kHtmlMissingPage);
    ASSERT_TRUE(Load(h, kData + "sample.htm"));
    const RECT link = LinkIn(h);
    ASSERT_GT(link.right, link.left) << "no link drawn";
    g_answer = 0;
    gf::testing::Click(h, OnLink(link));
    gf::testing::RunUntilIdle();
    ASSERT_EQ(g_clicks.size(), 1u);
    EXPECT_EQ(g_clicks[0].code, gf::html::kHtmlLinkClicked);
    EXPECT_EQ(g_clicks[0].id, UINT_PTR(kId));
    EXPECT_EQ(g_clicks[0].from, h);
    EXPECT_EQ(g_clicks[0].link, u"next.htm");
    EXPECT_TRUE(m_started.empty());

    // Text that is not a link, and the empty space below the page, send nothing.
    gf::testing::Click(h, POINT{link.left - 30, link.bottom - 3});
    gf::testing::Click(h, POINT{300, 290});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(g_clicks.size(), 1u);
}

TEST_F(HtmlControl, ResultOneOpensWebAndMailAddressesOnly)
{
    struct Case
    {
        const char16_t* href;
        LRESULT answer; // -1: the parent leaves the result as the control set it
        bool opened;
    };
    const Case cases[] = {
        {u"http://example.org/a?b=1&c=2", -1, true},
        {u"https://example.org/", 1, true},
        {u"mailto:someone@example.org", -1, true},
        {u"https://example.org/", 0, false},
        {u"blur.htm", -1, false},
        {u"file:///bin/sh", -1, false},
        {u"command:12", 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.href).ToUtf8());
        g_clicks.clear();
        m_started.clear();
        g_answer = c.answer;
        const std::u16string page = std::u16string(u"<body><p><a href=\"") + c.href +
                                    u"\">AAAAAAAAAAAAAAAAAAAAAAAAAAAA</a></p></body>";
        HWND h = Make(page.c_str());
        const RECT link = LinkIn(h);
        ASSERT_GT(link.right, link.left);
        gf::testing::Click(h, OnLink(link));
        gf::testing::RunUntilIdle();
        ASSERT_EQ(g_clicks.size(), 1u);
        EXPECT_EQ(g_clicks[0].link, c.href);
        if (c.opened)
        {
            ASSERT_EQ(m_started.size(), 1u);
            EXPECT_EQ(m_started[0].program, u"xdg-open");
            ASSERT_EQ(m_started[0].args.size(), 1u);
            EXPECT_EQ(m_started[0].args[0], c.href);
        }
        else
        {
            EXPECT_TRUE(m_started.empty());
        }
        DestroyWindow(h);
    }
}

TEST_F(HtmlControl, HandCursorOverLinks)
{
    HWND h = Make(gf::html::kHtmlMissingPage);
    ASSERT_TRUE(Load(h, kData + "sample.htm"));
    const RECT link = LinkIn(h);
    ASSERT_GT(link.right, link.left);
    gf::testing::MouseMove(h, OnLink(link));
    gf::testing::RunUntilIdle();
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
    gf::testing::MouseMove(h, POINT{300, 290});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
}

TEST_F(HtmlControl, UnreadablePagesShowTheMissingPage)
{
    TempDir dir;
    WriteFileBytes(dir.Utf8("binary.htm"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    const gf::Pixels missing = Picture(gf::html::kHtmlMissingPage);
    for (const std::string& path : {dir.Utf8("absent.htm"), dir.Utf8("binary.htm"), dir.Path()})
    {
        SCOPED_TRACE(path);
        HWND h = Make(u"<body><h1>Something else</h1></body>");
        EXPECT_FALSE(SamePixels(Shot(h), missing));
        EXPECT_FALSE(Load(h, path));
        EXPECT_TRUE(SamePixels(Shot(h), missing));
        DestroyWindow(h);
    }
}

TEST_F(HtmlControl, AddedHtmlJoinsTheShownPage)
{
    const gf::Pixels want =
        Picture(u"<body><p>Start</p><p align=\"center\"><strong>Title</strong></p><p>Added</p></body>");

    // Appended to a page whose body is left open, as a page template ends.
    HWND h = Make(u"<body><p>Start</p>");
    Add(h, u"<p align=\"center\"><strong>Title</strong></p><p>Added</p></body>");
    EXPECT_TRUE(SamePixels(Shot(h), want));
}

TEST_F(HtmlControl, RelativePicturesAndStyleSheetsComeFromThePageFolder)
{
    HWND h = Make(gf::html::kHtmlMissingPage);
    ASSERT_TRUE(Load(h, kData + "styled.htm"));
    const RECT red = Find(Shot(h), [](COLORREF c) { return c == RGB(255, 0, 0); });
    EXPECT_GT(red.right, red.left) << "the style sheet beside the page was not applied";

    // Appended HTML reads its pictures from the folder of the file shown.
    TempDir dir;
    WriteFileBytes(dir.Utf8("quad.png"), ReadFileBytes(kData + "quad.png"));
    WriteFileBytes(dir.Utf8("empty.htm"), "<html><body>");
    ASSERT_TRUE(Load(h, dir.Utf8("empty.htm")));
    Add(h, u"<p><img src=\"quad.png\"></p></body>");
    const RECT pic = Find(Shot(h), [](COLORREF c) { return c == RGB(240, 200, 0); });
    EXPECT_EQ(pic.right - pic.left, 8);
    EXPECT_EQ(pic.bottom - pic.top, 6);

    // A web address is never fetched: the picture is left out.
    Add(h, u"<p><img src=\"http://127.0.0.1:9/quad.png\" width=\"20\" height=\"20\"></p>");
    EXPECT_EQ(Find(Shot(h), [](COLORREF c) { return c == RGB(240, 200, 0); }).left, pic.left);
}

TEST_F(HtmlControl, ScrollsLongPagesWithWheelAndScrollBar)
{
    HWND h = Make(LongPage().c_str(), 200, 150);
    // The wheel turns the page under the pointer, whichever window has the keyboard.
    HWND other = CreateWindowEx(0, u"HtmlHost", u"", WS_CHILD | WS_VISIBLE, 250, 0, 100, 100, m_host, nullptr,
                                nullptr, nullptr);
    SetFocus(other);
    HWND bar = GetWindow(h, GW_CHILD);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(IsWindowVisible(bar));
    const gf::Pixels top = Shot(h);
    const int textWidth = 200 - GetSystemMetrics(SM_CXVSCROLL);
    // The text area of `after` shows `before` moved up by dy pixels.
    const auto movedUp = [&](const gf::Pixels& before, const gf::Pixels& after, int dy)
    {
        for (int y = 0; y + dy < 150; ++y)
            for (int x = 0; x < textWidth; ++x)
                if (after.At(x, y) != before.At(x, y + dy))
                    return false;
        return true;
    };

    // One notch down moves the page by three steps of 16 pixels.
    gf::testing::Wheel(h, POINT{50, 50}, -WHEEL_DELTA);
    gf::testing::RunUntilIdle();
    const gf::Pixels notch = Shot(h);
    EXPECT_TRUE(movedUp(top, notch, 48));
    EXPECT_EQ(ScrollPos(bar), 48);

    // The scroll bar's line down moves it 16 more; up past the start stops at the top.
    SendMessage(h, WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar));
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(movedUp(top, Shot(h), 64));
    for (int i = 0; i < 5; ++i)
        gf::testing::Wheel(h, POINT{50, 50}, WHEEL_DELTA);
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(SamePixels(Shot(h), top));

    // The bottom ends with the page's end at the window's bottom: more is no further.
    SendMessage(h, WM_VSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(bar));
    gf::testing::RunUntilIdle();
    const gf::Pixels end = Shot(h);
    gf::testing::Wheel(h, POINT{50, 50}, -WHEEL_DELTA);
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(SamePixels(Shot(h), end));
    EXPECT_FALSE(SamePixels(end, top));

    // A page that fits has no scroll bar.
    HWND small = Make(u"<body><p>Short</p></body>", 200, 150);
    EXPECT_FALSE(IsWindowVisible(GetWindow(small, GW_CHILD)));
}

TEST_F(HtmlControl, TheKeysScrollThePageThatHasTheFocus)
{
    HWND h = Make(LongPage().c_str(), 200, 150);
    HWND bar = GetWindow(h, GW_CHILD);
    ASSERT_NE(bar, nullptr);
    SCROLLINFO all{sizeof all, SIF_ALL, 0, 0, 0, 0, 0};
    SendMessage(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&all));
    const int last = all.nMax + 1 - static_cast<int>(all.nPage);
    ASSERT_GT(last, 2 * 150) << "a page of several screens";
    // A click makes the page take the keyboard.
    gf::testing::Click(h, POINT{60, 140});
    gf::testing::RunUntilIdle();
    ASSERT_EQ(GetFocus(), h);
    struct Case
    {
        UINT vk;
        int pos; // a line is 16 pixels, a screen the height less a line
    };
    const Case cases[] = {
        {VK_DOWN, 16},  {VK_DOWN, 32}, {VK_UP, 16},      {VK_NEXT, 16 + 134}, {VK_NEXT, 16 + 268},
        {VK_PRIOR, 150}, {VK_END, last}, {VK_DOWN, last}, {VK_HOME, 0},        {VK_UP, 0},
        {VK_LEFT, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vk);
        const gf::Pixels before = Shot(h);
        const int from = ScrollPos(bar);
        // Through the dialog manager, as in a dialog or pane: the arrows are the page's own.
        gf::testing::PressKey(c.vk);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessage(m_host, &msg))
            {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        gf::testing::RunUntilIdle();
        EXPECT_EQ(ScrollPos(bar), c.pos);
        EXPECT_EQ(GetFocus(), h);
        EXPECT_EQ(SamePixels(Shot(h), before), c.pos == from) << "the pixels move with the page";
    }
}

TEST_F(HtmlControl, MarkupOfThePagesDrawsAsItsStyleEquivalent)
{
    struct Case
    {
        const char16_t* markup;
        const char16_t* equivalent;
        bool same;
    };
    const Case cases[] = {
        {u"<b>Bold words</b>", u"<span style=\"font-weight: bold\">Bold words</span>", true},
        {u"<strong>Bold words</strong>", u"<b>Bold words</b>", true},
        {u"<i>Slanted words</i>", u"<span style=\"font-style: italic\">Slanted words</span>", true},
        {u"<font color=\"#FF0000\">Red words</font>", u"<span style=\"color: #FF0000\">Red words</span>", true},
        {u"<p align=\"center\">Centred</p>", u"<p style=\"text-align: center\">Centred</p>", true},
        {u"<style>p { color: #00A000; }</style><p>Green</p>", u"<p style=\"color: #00A000\">Green</p>", true},
        {u"<p>Text</p><script>document.write('More');</script>", u"<p>Text</p>", true},
        {u"<font size=\"6\">Large</font>", u"Large", false},
        {u"<b>Bold words</b>", u"Bold words", false},
        {u"<i>Slanted words</i>", u"Slanted words", false},
        {u"One<br>Two", u"One Two", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.markup).ToUtf8());
        // One at a time: children at the same place share their top-level's pixels.
        const gf::Pixels pa = Picture((std::u16string(u"<body>") + c.markup + u"</body>").c_str());
        const gf::Pixels pb = Picture((std::u16string(u"<body>") + c.equivalent + u"</body>").c_str());
        EXPECT_EQ(SamePixels(pa, pb), c.same);
        // Nothing of either is lost: some ink is drawn.
        EXPECT_GT(Find(pa, [](COLORREF px) { return px != RGB(255, 255, 255); }).right, 0);
    }
    // A line break puts the second word under the first.
    const auto ink = [](COLORREF px) { return px != RGB(255, 255, 255); };
    const RECT both = Find(Picture(u"<body>One<br>Two</body>"), ink);
    const RECT first = Find(Picture(u"<body>One</body>"), ink);
    EXPECT_GT(both.bottom - both.top, 2 * (first.bottom - first.top) - 2);
}

TEST_F(HtmlControl, PagesInWindows1252ReadAsSuch)
{
    TempDir dir;
    WriteFileBytes(dir.Utf8("old.htm"), "<body><p>Caf\xE9 cr\xE8me \x80 5</p></body>");
    HWND h = Make(gf::html::kHtmlMissingPage);
    ASSERT_TRUE(Load(h, dir.Utf8("old.htm")));
    const gf::Pixels old = Shot(h);
    DestroyWindow(h);
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(SamePixels(old, Picture(u"<body><p>Caf\u00E9 cr\u00E8me \u20AC 5</p></body>")));
}

TEST_F(HtmlControl, DestroyingTheControlFreesItsDrawingObjects)
{
    gf::testing::RunUntilIdle();
    const size_t before = gf::CountGdiObjects();
    HWND h = Make(gf::html::kHtmlMissingPage);
    ASSERT_TRUE(Load(h, kData + "sample.htm"));
    Add(h, u"<p><font size=\"6\" color=\"#123456\"><i>More fonts</i></font></p>");
    gf::testing::MouseMove(h, POINT{20, 20});
    gf::testing::RunUntilIdle();
    EXPECT_GT(gf::CountGdiObjects(), before);
    DestroyWindow(h);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(gf::CountGdiObjects(), before);
}
