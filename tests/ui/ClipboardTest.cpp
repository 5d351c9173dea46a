#include "platform/ui/Clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// A packed 3 × 2 24-bit DIB: header and two rows of 12 bytes (9 and padding).
HGLOBAL MakeDib(LONG width = 3, LONG height = 2, WORD bits = 24)
{
    BITMAPINFOHEADER h{sizeof h, width, height, 1, bits, BI_RGB, 0, 0, 0, 0, 0};
    const size_t size = sizeof h + 12 * 2;
    auto* block = static_cast<uint8_t*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size));
    std::memcpy(block, &h, sizeof h);
    for (size_t i = sizeof h; i < size; ++i)
        block[i] = static_cast<uint8_t>(i);
    return block;
}

class Clipboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::ui::SetTextClipboardBridge({});
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }
    void TearDown() override { gf::ui::SetTextClipboardBridge({}); }
};

TEST_F(Clipboard, ABitmapGoesRoundWithinTheProgram)
{
    HGLOBAL dib = MakeDib();
    EXPECT_EQ(SetClipboardData(CF_DIB, dib), nullptr) << "not open";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_DIB, dib), dib);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr) << "not open";
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE got = GetClipboardData(CF_DIB);
    ASSERT_NE(got, nullptr);
    const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(got));
    EXPECT_EQ(h->biWidth, 3);
    EXPECT_EQ(h->biBitCount, 24);
    EXPECT_EQ(static_cast<const uint8_t*>(got)[sizeof(BITMAPINFOHEADER) + 5], sizeof(BITMAPINFOHEADER) + 5);
    GlobalUnlock(got);
    CloseClipboard();
}

TEST_F(Clipboard, DamagedBitmapHeadersAreRefused)
{
    struct Case
    {
        LONG width, height;
        WORD bits;
    };
    ASSERT_TRUE(OpenClipboard(nullptr));
    for (const Case& c : {Case{0, 2, 24}, Case{3, 0, 24}, Case{3, 2, 7}, Case{0x7FFFFFFF, 0x7FFFFFFF, 32}})
    {
        HGLOBAL dib = MakeDib(c.width, c.height, c.bits);
        EXPECT_EQ(SetClipboardData(CF_DIB, dib), nullptr) << c.width << " " << c.height << " " << c.bits;
        GlobalFree(dib); // still the caller's
    }
    EXPECT_EQ(gf::ui::PackedDibSize(nullptr, 100), 0u);
    HGLOBAL dib = MakeDib();
    EXPECT_EQ(gf::ui::PackedDibSize(dib, 1000), sizeof(BITMAPINFOHEADER) + 24);
    EXPECT_EQ(gf::ui::PackedDibSize(dib, 50), 0u) << "more than the block holds";
    GlobalFree(dib);
    CloseClipboard();
}

TEST_F(Clipboard, OneOpenerAtATime)
{
    HWND a = reinterpret_cast<HWND>(1);
    HWND b = reinterpret_cast<HWND>(2);
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_FALSE(OpenClipboard(b));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(OpenClipboard(b));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
}

TEST_F(Clipboard, TextFormsAreMadeFromEachOtherAndSharedWithOtherPrograms)
{
    std::u16string shared;
    std::u16string outside;
    gf::ui::SetTextClipboardBridge({[&](const std::u16string& t) {
                                        shared = t;
                                        return true;
                                    },
                                    [&] { return outside; }});
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const std::u16string path = u"/home/me/Bilder/Grüße.png";
    auto* block = static_cast<char16_t*>(GlobalAlloc(GMEM_FIXED, (path.size() + 1) * 2));
    std::memcpy(block, path.c_str(), (path.size() + 1) * 2);
    EXPECT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
    EXPECT_EQ(shared, path);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    const auto* narrow = static_cast<const char*>(GetClipboardData(CF_TEXT));
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(narrow, "/home/me/Bilder/Gr\xC3\xBC\xC3\x9F" "e.png");
    // Emptied, the text comes from other programs.
    EmptyClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    outside = u"elsewhere";
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT))), u"elsewhere");
    CloseClipboard();
}
TEST_F(Clipboard, AfterAnotherProgramCopiesAPasteTakesItsText)
{
    std::u16string outside = u"before";
    std::u16string shared;
    gf::ui::SetTextClipboardBridge({[&](const std::u16string& t) {
                                        shared = t;
                                        return true;
                                    },
                                    [&] { return outside; }});
    auto put = [](const std::u16string& text) {
        auto* block = static_cast<char16_t*>(GlobalAlloc(GMEM_FIXED, (text.size() + 1) * 2));
        std::memcpy(block, text.c_str(), (text.size() + 1) * 2);
        EXPECT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
    };
    auto text = [] {
        const auto* got = static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT));
        return got ? std::u16string(got) : std::u16string(u"(none)");
    };
    HWND program = reinterpret_cast<HWND>(7);
    ASSERT_TRUE(OpenClipboard(program));
    EmptyClipboard();
    put(u"ours");
    EXPECT_NE(SetClipboardData(CF_DIB, MakeDib()), nullptr);
    CloseClipboard();
    // Another program copies: what the program had put there is gone.
    outside = u"theirs";
    gf::ui::ClipboardTakenElsewhere();
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    ASSERT_TRUE(OpenClipboard(program));
    EXPECT_EQ(text(), u"theirs");
    // While a window has the clipboard open, its blocks stay until it closes it.
    const auto* held = static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT));
    outside = u"later";
    gf::ui::ClipboardTakenElsewhere();
    EXPECT_EQ(std::u16string(held), u"theirs");
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(program));
    EXPECT_EQ(text(), u"later");
    // A copy of the program's own after the news stays its own.
    gf::ui::ClipboardTakenElsewhere();
    EmptyClipboard();
    put(u"ours again");
    CloseClipboard();
    EXPECT_EQ(shared, u"ours again");
    ASSERT_TRUE(OpenClipboard(program));
    EXPECT_EQ(text(), u"ours again");
    CloseClipboard();
}
} // namespace
