// Pictures on the desktop's clipboard, on a private Xvfb server with xclip as the other
// program: a picture xclip offers reads as the clipboard's DIB, the program's DIB reads in
// xclip as image/png and image/bmp with the same pixels, pictures too large for one
// property go in steps both ways, and another program taking the clipboard over ends the
// program's offer while a picture the program puts again replaces its own. The program's
// own text (SDL's) leaves the picture targets answered.
#include "platform/display/Display.h"
#include "tests/display/ClipboardPictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/Xclip.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

// After gtest: X defines macros (None) that gtest uses as names.
#include "tests/support/ScreenSession.h"
#include "tests/support/PumpUntil.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace clipboard_pictures;

// Asks `done` until it holds: another program answers in its own time.
bool Eventually(const std::function<bool()>& done)
{
    return gf::testing::PumpUntil(nullptr, nullptr, [] { gf::display::Pump(); }, done);
}

std::string RunXclip(std::vector<std::string> args)
{
    return xclip::Run(std::move(args), [] { gf::display::Pump(); });
}

bool WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

// Puts a picture on the clipboard as a program's DIB.
bool PutPicture(const Picture& p)
{
    const Bytes png = PngOf(p);
    HGLOBAL dib = gf::imagelib::PictureFileToDib(png.data(), png.size());
    if (!dib || !OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    const bool put = SetClipboardData(CF_DIB, dib) != nullptr;
    CloseClipboard();
    return put;
}

} // namespace

TEST(ClipboardOnScreen, PicturesGoBothWaysAndLargeOnesInSteps)
{
    GF_SKIP_WITHOUT_XCLIP();
    GF_OPEN_SCREEN("640x480x24");
    TempDir dir;
    // A small picture, and one whose PNG is larger than one property takes (it goes in steps).
    for (bool large : {false, true})
    {
        SCOPED_TRACE(large ? "large" : "small");
        const Picture theirs = large ? MakePicture(1500, 1200, true) : MakePicture(7, 5, false);
        const std::string file = dir.Path() + (large ? "/theirs-large.png" : "/theirs.png");
        ASSERT_TRUE(WriteFile(file, PngOf(theirs)));
        {
            xclip::Offer xclip("image/png", file);
            // Until xclip has the clipboard, the program's picture of the round before is there.
            ASSERT_TRUE(Eventually([&] { return Same(ClipboardPicture(), theirs); }))
                << "the clipboard's DIB never was xclip's picture";
            EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));

            // The program's own picture ends xclip's offer.
            const Picture ours = large ? MakePicture(500, 400, true) : MakePicture(9, 4, false);
            ASSERT_TRUE(PutPicture(ours));
            EXPECT_TRUE(Eventually([&] { return xclip.Ended(); })) << "xclip kept the clipboard";
            const std::string targets = RunXclip({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"});
            EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
            EXPECT_NE(targets.find("image/bmp"), std::string::npos) << targets;
            for (const char* type : {"image/png", "image/bmp"})
            {
                const std::string got = RunXclip({"xclip", "-o", "-selection", "clipboard", "-t", type});
                EXPECT_TRUE(Same(PixelsOfFile(Bytes(got.begin(), got.end())), ours))
                    << type << ": " << got.size() << " bytes";
            }
            // Read back by the program, the picture is its own.
            EXPECT_TRUE(Same(ClipboardPicture(), ours));
        }
    }

    // A picture put on the clipboard again replaces the one before for other programs too
    // (giving up the first offer tells the clipboard's thread the clipboard was taken).
    const Picture second = MakePicture(6, 6, false);
    ASSERT_TRUE(PutPicture(MakePicture(5, 5, false)));
    ASSERT_TRUE(PutPicture(second));
    const std::string again = RunXclip({"xclip", "-o", "-selection", "clipboard", "-t", "image/png"});
    EXPECT_TRUE(Same(PixelsOfFile(Bytes(again.begin(), again.end())), second));
    EXPECT_TRUE(Same(ClipboardPicture(), second));

    // Another program's text takes the clipboard: the program's picture is gone.
    const std::string text = dir.Path() + "/text.txt";
    std::ofstream(text) << "a path";
    xclip::Offer words("UTF8_STRING", text);
    EXPECT_TRUE(Eventually([] { return IsClipboardFormatAvailable(CF_DIB) == FALSE; }))
        << "the program's picture outlived the clipboard";
    EXPECT_TRUE(ClipboardPicture().rgb.empty());
}

TEST(ClipboardOnScreen, TheProgramsTextLeavesThePictureQuestionAnswered)
{
    GF_SKIP_WITHOUT_XCLIP();
    GF_OPEN_SCREEN("640x480x24");
    // The program's text goes to the desktop through SDL, as the program sets it up.
    gf::ui::SetTextClipboardBridge({&gf::display::SetClipboardText, &gf::display::GetClipboardText});
    ASSERT_TRUE(PutPicture(MakePicture(3, 3, false)));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    auto* block = static_cast<char*>(GlobalAlloc(GMEM_FIXED, 8));
    std::memcpy(block, "/a/path", 8);
    ASSERT_NE(SetClipboardData(CF_TEXT, block), nullptr);
    CloseClipboard();
    // SDL's window owns the clipboard now and answers while the question waits.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(ClipboardPicture().rgb.empty());
    EXPECT_EQ(RunXclip({"xclip", "-o", "-selection", "clipboard"}), "/a/path");
    // Read back from the desktop, it is asked of SDL's window, which answers meanwhile.
    EXPECT_EQ(gf::display::GetClipboardText(), u"/a/path");
    gf::ui::SetTextClipboardBridge({});
}
