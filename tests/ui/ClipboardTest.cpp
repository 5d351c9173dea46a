/*
 * Tests the program's clipboard: blocks stored with OpenClipboard, EmptyClipboard,
 * SetClipboardData and CloseClipboard, one opener at a time, and DIB headers checked before they
 * are accepted. Each text form is made from the other. Two bridges, one for text and one for
 * pictures, each hold three functions: share, read and ask-if-offered. They connect the clipboard
 * to the desktop, and ClipboardTakenElsewhere and PictureClipboardTaken tell it when another
 * program takes ownership. GlobalBlocksLive counts allocated blocks, so the tests can check that
 * anything read from outside is freed by the time the clipboard closes.
 */
#include "platform/ui/Clipboard.h"

#include "platform/base/Memory.h"
#include "platform/base/String.h"
#include "tests/support/GlobalBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// A packed 3 × 2 24-bit DIB: header and two rows of 12 bytes (9 and padding).
HGLOBAL MakeDib(LONG width = 3, LONG height = 2, WORD bits = 24)
{
    // sizeof h is 40, so the default block is 40 + 24 = 64 bytes. The block size stays fixed
    // whatever width, height or depth is asked for, which is how the damaged-header cases are
    // built.
    BITMAPINFOHEADER h{sizeof h, width, height, 1, bits, BI_RGB, 0, 0, 0, 0, 0};
    const size_t size = sizeof h + 12 * 2;
    auto* block = static_cast<uint8_t*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size));
    std::memcpy(block, &h, sizeof h);
    // Each byte after the header holds its own offset, so a copy can be checked byte by byte.
    for (size_t i = sizeof h; i < size; ++i)
        block[i] = static_cast<uint8_t>(i);
    return block;
}

class Clipboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing both bridges drops any functions a finished test installed, including lambdas
        // that captured that test's locals by reference.
        gf::ui::SetTextClipboardBridge({});
        gf::ui::SetPictureClipboardBridge({});
        // Each test starts with an empty clipboard that nobody holds open.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }
    void TearDown() override
    {
        gf::ui::SetTextClipboardBridge({});
        gf::ui::SetPictureClipboardBridge({});
    }
};

TEST_F(Clipboard, ABitmapGoesRoundWithinTheProgram)
{
    HGLOBAL dib = MakeDib();
    EXPECT_EQ(SetClipboardData(CF_DIB, dib), nullptr) << "not open";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    // An accepted block is returned as the same handle.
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
    // Offset 45 falls in the DIB's pixel bytes and holds 45 from MakeDib's fill loop.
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
    // The cases are zero width, zero height, a depth of 7 bits, and dimensions whose pixel data
    // would far exceed the 64-byte block.
    for (const Case& c : {Case{0, 2, 24}, Case{3, 0, 24}, Case{3, 2, 7}, Case{0x7FFFFFFF, 0x7FFFFFFF, 32}})
    {
        HGLOBAL dib = MakeDib(c.width, c.height, c.bits);
        EXPECT_EQ(SetClipboardData(CF_DIB, dib), nullptr) << c.width << " " << c.height << " " << c.bits;
        // A refused block is not taken over, so the test frees it itself.
        GlobalFree(dib); // still the caller's
    }
    EXPECT_EQ(gf::ui::PackedDibSize(nullptr, 100), 0u);
    HGLOBAL dib = MakeDib();
    // 3 pixels × 3 bytes = 9, padded to 12 per row, × 2 rows = 24, plus the 40-byte header gives
    // 64.
    EXPECT_EQ(gf::ui::PackedDibSize(dib, 1000), sizeof(BITMAPINFOHEADER) + 24);
    // A limit of 50 is below the 64 bytes the header calls for, so the size is reported as 0.
    EXPECT_EQ(gf::ui::PackedDibSize(dib, 50), 0u) << "more than the block holds";
    GlobalFree(dib);
    CloseClipboard();
}

TEST_F(Clipboard, OneOpenerAtATime)
{
    HWND a = reinterpret_cast<HWND>(1);
    HWND b = reinterpret_cast<HWND>(2);
    ASSERT_TRUE(OpenClipboard(a));
    // While a holds the clipboard open, another opener is refused.
    EXPECT_FALSE(OpenClipboard(b));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(OpenClipboard(b));
    EXPECT_TRUE(CloseClipboard());
    // Closing a clipboard that is not open fails.
    EXPECT_FALSE(CloseClipboard());
}

TEST_F(Clipboard, TextFormsAreMadeFromEachOtherAndSharedWithOtherPrograms)
{
    std::u16string shared;
    std::u16string outside;
    // The bridge's functions in order: share the program's text, read another program's text, and
    // say whether another program offers text.
    gf::ui::SetTextClipboardBridge({[&](const std::u16string& t) {
                                        shared = t;
                                        return true;
                                    },
                                    [&] { return outside; }, [&] { return !outside.empty(); }});
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const std::u16string path = u"/home/me/Bilder/Grüße.png";
    auto* block = static_cast<char16_t*>(GlobalAlloc(GMEM_FIXED, (path.size() + 1) * 2));
    std::memcpy(block, path.c_str(), (path.size() + 1) * 2);
    // The text is handed to the share function at once, while the clipboard is still open.
    EXPECT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
    EXPECT_EQ(shared, path);
    // Only CF_UNICODETEXT was put, yet CF_TEXT is offered as well, made from it.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    const auto* narrow = static_cast<const char*>(GetClipboardData(CF_TEXT));
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(narrow, "/home/me/Bilder/Gr\xC3\xBC\xC3\x9F" "e.png");
    // Emptied, the text comes from other programs.
    EmptyClipboard();
    // At this point outside is empty, so no program offers text either.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    outside = u"elsewhere";
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT))), u"elsewhere");
    CloseClipboard();
}
// Another program's text is read when a paste asks for it, once for that paste, and kept
// after it by nothing: the next paste reads what is on the desktop's clipboard then.
// Whether text is offered is asked of what the other program announced, never read.
TEST_F(Clipboard, AnotherProgramsTextIsReadForEachPasteAndKeptByNothing)
{
    std::u16string outside = u"/pictures/red.png";
    int reads = 0, questions = 0;
    bool silent = false;
    gf::ui::SetTextClipboardBridge({[](const std::u16string&) { return true; },
                                    [&] {
                                        ++reads;
                                        // Reporting no answer from inside the read models an owner
                                        // that stays silent; the read then gives nothing.
                                        if (silent)
                                            gf::ui::ClipboardOwnerDidNotAnswer();
                                        return silent ? std::u16string() : outside;
                                    },
                                    [&] {
                                        ++questions;
                                        return !outside.empty();
                                    }});
    auto paste = [] {
        std::string text = "(none)";
        if (!OpenClipboard(nullptr))
            return std::string("(not opened)");
        const auto* wide = static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT));
        if (const auto* narrow = static_cast<const char*>(GetClipboardData(CF_TEXT)))
        {
            text = narrow;
            // The two forms should agree; a mismatch is marked so the expected strings below would
            // catch it.
            if (!wide || gf::Utf16ToUtf8(wide) != text)
                text += " (the two forms differ)";
        }
        CloseClipboard();
        return text;
    };
    // The baseline for the allocated-block count. Text read from outside must be freed again by
    // each closing.
    const long live = gf::testing::GlobalBlocksLive();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // Each availability check asks the third function once, and neither check reads the text.
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(reads, 0) << "a question read the text";
    EXPECT_EQ(paste(), "/pictures/red.png");
    // The CF_UNICODETEXT and CF_TEXT requests in one paste share a single read.
    EXPECT_EQ(reads, 1) << "one read for both forms of one paste";
    EXPECT_TRUE(gf::ui::ClipboardOwnerAnswered());
    // Another program copies; the program hears nothing of it.
    outside = u"/pictures/blue.png";
    EXPECT_EQ(paste(), "/pictures/blue.png");
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(gf::testing::GlobalBlocksLive(), live) << "the text read was kept after the paste";
    // An owner that does not answer: the paste gets nothing and can say why.
    silent = true;
    EXPECT_EQ(paste(), "(none)");
    EXPECT_FALSE(gf::ui::ClipboardOwnerAnswered());
    silent = false;
    EXPECT_EQ(paste(), "/pictures/blue.png");
    // A new opening clears the no-answer flag from the previous one.
    EXPECT_TRUE(gf::ui::ClipboardOwnerAnswered()) << "a new opening starts without the news";
    // No program offers text any more.
    outside.clear();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(paste(), "(none)");
    EXPECT_EQ(gf::testing::GlobalBlocksLive(), live);
}

TEST_F(Clipboard, AfterAnotherProgramCopiesAPasteTakesItsText)
{
    std::u16string outside = u"before";
    std::u16string shared;
    gf::ui::SetTextClipboardBridge({[&](const std::u16string& t) {
                                        shared = t;
                                        return true;
                                    },
                                    [&] { return outside; }, [&] { return !outside.empty(); }});
    auto put = [](const std::u16string& text) {
        auto* block = static_cast<char16_t*>(GlobalAlloc(GMEM_FIXED, (text.size() + 1) * 2));
        std::memcpy(block, text.c_str(), (text.size() + 1) * 2);
        EXPECT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
    };
    auto text = [] {
        const auto* got = static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT));
        return got ? std::u16string(got) : std::u16string(u"(none)");
    };
    // The handle only marks one opener; the same value is used for every opening in this test.
    HWND program = reinterpret_cast<HWND>(7);
    ASSERT_TRUE(OpenClipboard(program));
    EmptyClipboard();
    put(u"ours");
    EXPECT_NE(SetClipboardData(CF_DIB, MakeDib()), nullptr);
    CloseClipboard();
    // Another program copies: what the program had put there is gone.
    outside = u"theirs";
    // No picture bridge is installed here, so once the program's own DIB is dropped, nothing
    // offers CF_DIB.
    gf::ui::ClipboardTakenElsewhere();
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

// Another program's pictures and the program's own offer, as a fake desktop sees them.
struct FakeDesktop
{
    std::vector<uint8_t> offered; // what the program offers; empty when nothing
    int offers = 0, withdrawals = 0;
    LONG outsideWidth = 0; // another program's picture, 0: none
    int reads = 0;
    gf::ui::PictureClipboardBridge Bridge()
    {
        return {[this](const void* dib, size_t size) {
                    // A null block means the program withdraws its offer; otherwise the bytes are
                    // copied, so the offer does not depend on the program's block.
                    if (!dib)
                    {
                        ++withdrawals;
                        offered.clear();
                        return true;
                    }
                    ++offers;
                    offered.assign(static_cast<const uint8_t*>(dib), static_cast<const uint8_t*>(dib) + size);
                    return true;
                },
                [this]() -> HGLOBAL {
                    ++reads;
                    // Each read makes a new block. The clipboard frees it at the closing, as the
                    // live-block checks show.
                    return outsideWidth ? MakeDib(outsideWidth) : nullptr;
                },
                [this] { return outsideWidth != 0; }};
    }
};

LONG WidthOf(HANDLE dib)
{
    // A null handle gives width 0.
    return dib ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib))->biWidth : 0;
}

TEST_F(Clipboard, AnotherProgramsPictureIsReadWhileOpenAndAgainAtTheNextOpening)
{
    FakeDesktop desktop;
    gf::ui::SetPictureClipboardBridge(desktop.Bridge());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    desktop.outsideWidth = 3;
    // The program's own text does not hide another program's picture.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    auto* text = static_cast<char*>(GlobalAlloc(GMEM_FIXED, 3));
    std::memcpy(text, "hi", 3);
    // Putting text does not offer a picture, and the outside picture stays visible.
    ASSERT_NE(SetClipboardData(CF_TEXT, text), nullptr);
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr) << "not open";
    const long live = gf::testing::GlobalBlocksLive();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(WidthOf(GetClipboardData(CF_DIB)), 3);
    EXPECT_EQ(WidthOf(GetClipboardData(CF_DIB)), 3);
    // Two requests during one opening share a single read.
    EXPECT_EQ(desktop.reads, 1) << "read once while open";
    CloseClipboard();
    // The block read from outside is freed when the clipboard closes.
    EXPECT_EQ(gf::testing::GlobalBlocksLive(), live) << "released at the closing";
    // The other program copied another picture meanwhile.
    desktop.outsideWidth = 5;
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Each opening reads again, so the new width 5 is seen.
    EXPECT_EQ(WidthOf(GetClipboardData(CF_DIB)), 5);
    CloseClipboard();
    desktop.outsideWidth = 0;
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    CloseClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(desktop.offered.empty()) << "nothing was offered";
}

TEST_F(Clipboard, TheProgramsPictureIsOfferedUntilEmptiedOrTakenOver)
{
    FakeDesktop desktop;
    gf::ui::SetPictureClipboardBridge(desktop.Bridge());
    desktop.outsideWidth = 5;
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL dib = MakeDib();
    ASSERT_EQ(SetClipboardData(CF_DIB, dib), dib);
    CloseClipboard();
    // By the time the clipboard closes, the picture has been offered once.
    EXPECT_EQ(desktop.offers, 1);
    // The offered size follows the header: 40 + 24 = 64 bytes.
    ASSERT_EQ(desktop.offered.size(), sizeof(BITMAPINFOHEADER) + 24);
    EXPECT_EQ(0, std::memcmp(desktop.offered.data(), dib, desktop.offered.size()));
    // The program's own picture comes first.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The program's own block is returned without asking the desktop.
    EXPECT_EQ(GetClipboardData(CF_DIB), dib);
    EXPECT_EQ(desktop.reads, 0);
    // Emptied, the offer is withdrawn.
    EmptyClipboard();
    EXPECT_EQ(desktop.withdrawals, 1);
    // Once the own picture is emptied, another program's picture shows through again.
    EXPECT_EQ(WidthOf(GetClipboardData(CF_DIB)), 5) << "another program's picture again";
    HGLOBAL second = MakeDib();
    ASSERT_EQ(SetClipboardData(CF_DIB, second), second);
    CloseClipboard();
    // Another program takes the desktop's clipboard: the program's picture is gone.
    gf::ui::PictureClipboardTaken();
    desktop.outsideWidth = 7;
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(WidthOf(GetClipboardData(CF_DIB)), 7);
    EmptyClipboard();
    CloseClipboard();
    // After the takeover nothing of the program's is on offer, so emptying withdraws nothing more.
    EXPECT_EQ(desktop.withdrawals, 1) << "nothing of the program's was offered any more";
    // A picture the desktop would not take stays the program's own.
    desktop.outsideWidth = 0;
    gf::ui::PictureClipboardBridge refusing = desktop.Bridge();
    // This share function refuses every offer, so the desktop never takes the picture.
    refusing.set = [](const void*, size_t) { return false; };
    gf::ui::SetPictureClipboardBridge(refusing);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL third = MakeDib();
    ASSERT_EQ(SetClipboardData(CF_DIB, third), third);
    CloseClipboard();
    gf::ui::PictureClipboardTaken();
    // The picture was never taken by the desktop, so the takeover notice leaves it the program's
    // own.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
}
// The desktop tells of every change of owner, the program's own offer of a picture
// included: that offer stays until the picture's own window loses it.
TEST_F(Clipboard, TheProgramsOfferedPictureOutlivesTheChangeOfOwnerItCauses)
{
    FakeDesktop desktop;
    gf::ui::SetPictureClipboardBridge(desktop.Bridge());
    HWND program = reinterpret_cast<HWND>(7);
    ASSERT_TRUE(OpenClipboard(program));
    EmptyClipboard();
    HGLOBAL dib = MakeDib(4);
    ASSERT_EQ(SetClipboardData(CF_DIB, dib), dib);
    CloseClipboard();
    ASSERT_FALSE(desktop.offered.empty());
    // This notice alone is the one the program's own offer causes, so the picture stays.
    gf::ui::ClipboardTakenElsewhere();
    ASSERT_TRUE(OpenClipboard(program));
    EXPECT_EQ(WidthOf(GetClipboardData(CF_DIB)), 4);
    // The own picture answers without a read from the desktop.
    EXPECT_EQ(desktop.reads, 0) << "the program's own picture, not the desktop's";
    CloseClipboard();
    // Another program copies: the picture's window loses the clipboard.
    gf::ui::PictureClipboardTaken();
    gf::ui::ClipboardTakenElsewhere();
    ASSERT_TRUE(OpenClipboard(program));
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    CloseClipboard();
}
} // namespace
