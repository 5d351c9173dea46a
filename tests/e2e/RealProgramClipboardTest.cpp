// Text another program puts on the desktop's clipboard, on the real program under the
// openbox window manager, with xclip as the other program: two paths copied one after
// the other each become the main image by Edit > Paste Special > "Main Image (Text Path)",
// and the item is greyed once no program offers text; an xclip stopped (as a hung program
// is) after it said what it offers leaves Edit and Paste Special opening as ever, and the
// paste gives up, says so in the status bar and greys the item, the main image unchanged.
#include "tests/support/TempDir.h"
#include "tests/support/Xclip.h"

#include <gtest/gtest.h>

#include "tests/e2e/ProgramFixture.h"
#include "tests/e2e/ProgramLooks.h"

#include <signal.h>
#include <sys/wait.h>

#include <fstream>

namespace
{
using desk::Point;
using desk::Rect;
using desk::Rgb;

constexpr Rgb kRed{220, 30, 20}, kBlue{20, 40, 230};

// Where Edit's items and Paste Special's lie, from their menus' top left corners.
constexpr int kPasteSpecial = 104, kMainImageTextPath = 12;

// xclip offering a file's text as UTF8_STRING on the desktop's clipboard until it ends; it
// can be stopped and let go on as a hung program would be.
class TextOffer
{
public:
    TextOffer(const std::string& display, const std::string& file)
        : m_pid(xclip::Spawn({"xclip", "-quiet", "-display", display, "-selection", "clipboard", "-t", "UTF8_STRING",
                              "-i", file},
                             -1))
    {
    }
    ~TextOffer()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGCONT);
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    TextOffer(const TextOffer&) = delete;
    TextOffer& operator=(const TextOffer&) = delete;
    bool Stop() { return m_pid > 0 && kill(m_pid, SIGSTOP) == 0; }

private:
    pid_t m_pid;
};

class RealProgramClipboard : public desk::ProgramFixture
{
protected:
    // A file holding `text`, for xclip to offer.
    std::string TextFile(const std::string& name, const std::string& text)
    {
        const std::string path = m_home + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    // Opens Edit > Paste Special and waits until it is drawn beside Edit; its submenu's
    // rectangle, or nothing (`why` says what did not happen).
    std::optional<Rect> TryPasteSpecial(desk::X11Window main, Point c, std::string* why)
    {
        const std::optional<Rect> menu = m_desk.OpenMenu(main, c + Point{48, 11}, why);
        if (!menu)
            return std::nullopt;
        const Point row = menu->At(menu->w - 40, kPasteSpecial);
        m_desk.MoveTo(row);
        std::optional<Rect> special;
        // A menu just mapped is all one colour for a moment: its items are read once drawn.
        const bool drawn = m_desk.WaitQuietly(
            [&] {
                special.reset();
                for (const auto& [w, r] : m_desk.Popups())
                    if (r.x >= menu->x + menu->w - 8 && std::abs(r.y - (row.y - 12)) < 40)
                        special = r;
                return special && desk::Desktop::Colours(m_desk.Pixels(*special)) >= 3;
            },
            desk::kDefaultWaitMs);
        if (!drawn)
            *why = special ? "Paste Special was never drawn" : "Paste Special did not open";
        return drawn ? special : std::nullopt;
    }

    // Opens Edit > Paste Special; its submenu's rectangle, or nothing (the failure said).
    std::optional<Rect> OpenPasteSpecial(desk::X11Window main, Point c)
    {
        std::string why;
        const std::optional<Rect> special = TryPasteSpecial(main, c, &why);
        EXPECT_TRUE(special) << why;
        return special;
    }

    // Escape closes Paste Special, then Edit, whose title stays lit for the keys until the
    // third leaves the menu bar. Edit is dark, and stays so, before the next click on it: a
    // pointer arriving on a title still lit sees no light come on, however the bar answers.
    // What the bar shows once the program has answered a probe sent after the keys is where the
    // keys left it. (Edit can go dark for a moment between the menu's end and the bar taking the
    // keys; one more Escape leaves the bar where a loaded machine lit it again.)
    void CloseMenus(Point c)
    {
        for (int i = 0; i < 3; ++i)
            m_desk.Key(XK_Escape);
        EXPECT_TRUE(m_desk.WaitForNoPopup()) << "the menus did not close";
        bool settled = false;
        for (int tries = 0; tries < 3 && !settled; ++tries)
        {
            if (tries > 0)
                m_desk.Key(XK_Escape);
            ASSERT_TRUE(desk::AnswersProbe(m_desk, c))
                << "the program did not answer the probe after the keys";
            settled = m_desk.Pixel(c + Point{38, 11}) == m_desk.Pixel(c + Point{700, 11});
        }
        EXPECT_TRUE(settled) << "Edit stays lit on the menu bar";
    }

    // Whether "Main Image (Text Path)" is drawn enabled: its words black, not greyed.
    bool TextPathEnabled(const Rect& special)
    {
        int black = 0;
        for (const Rgb& p : m_desk.Pixels({special.x + 16, special.y + kMainImageTextPath - 7, special.w - 32, 14}))
            black += p.r < 40 && p.g < 40 && p.b < 40;
        return black > 20;
    }

    // Pixels of the main image's colour in the preview.
    int Showing(Point c, const Rgb& colour)
    {
        int n = 0;
        for (const Rgb& p : m_desk.Pixels({c.x + 220, c.y + 20, 420, 250}))
            n += Distance(p, colour) < 40;
        return n;
    }

    // Dark pixels in the status bar's first pane, right of where "Ready" ends.
    int StatusWords(const Rect& client)
    {
        int n = 0;
        for (const Rgb& p : m_desk.Pixels({client.x + 60, client.y + client.h - 24, 300, 18}))
            n += p.r < 70 && p.g < 70 && p.b < 70;
        return n;
    }

    bool ClipboardTakenBy(bool someone)
    {
        return m_desk.WaitFor([&] { return (m_desk.ClipboardOwner() != 0) == someone; });
    }
};

TEST_F(RealProgramClipboard, TwoPathsCopiedOneAfterTheOtherEachBecomeTheMainImage)
{
    if (!xclip::Installed())
        GTEST_SKIP() << "xclip is not installed (tools/debian-packages.txt)";
    const std::string red = m_home + "/red.png", blue = m_home + "/blue.png";
    ASSERT_TRUE(desk::WritePlainPhoto(red, kRed.r / 255.0, kRed.g / 255.0, kRed.b / 255.0));
    ASSERT_TRUE(desk::WritePlainPhoto(blue, kBlue.r / 255.0, kBlue.g / 255.0, kBlue.b / 255.0));
    desk::X11Window main = 0;
    const std::optional<Rect> placed = StartAtItsPlace({GF_PROGRAM}, &main);
    ASSERT_TRUE(placed);
    const Point c{placed->x, placed->y};

    std::optional<TextOffer> offer;
    for (const auto& [path, colour] : {std::pair{red, kRed}, std::pair{blue, kBlue}})
    {
        SCOPED_TRACE(path);
        offer.reset();
        offer.emplace(m_desk.DisplayName(), TextFile("copied.txt", path));
        ASSERT_TRUE(ClipboardTakenBy(true)) << "xclip did not take the clipboard";
        const std::optional<Rect> special = OpenPasteSpecial(main, c);
        ASSERT_TRUE(special);
        EXPECT_TRUE(m_desk.PickMenuItem(special->At(special->w / 2, kMainImageTextPath)))
            << "the item did not light up";
        ASSERT_TRUE(m_desk.WaitForNoPopup());
        EXPECT_TRUE(m_desk.WaitFor([&] { return Showing(c, colour) > 20000; }))
            << "the path copied last did not become the main image";
        Shot(colour == kRed ? "clipboard-01-red" : "clipboard-02-blue");
    }

    // xclip ends: no program offers text.
    offer.reset();
    ASSERT_TRUE(ClipboardTakenBy(false));
    const std::optional<Rect> special = OpenPasteSpecial(main, c);
    ASSERT_TRUE(special);
    EXPECT_TRUE(m_desk.WaitFor([&] { return !TextPathEnabled(*special); }))
        << "Main Image (Text Path) is not greyed with no text on the clipboard";
    Shot("clipboard-03-nothing-offered");
    CloseMenus(c);
    EXPECT_TRUE(m_app->Running()) << m_app->Output();
}

TEST_F(RealProgramClipboard, AStoppedOwnerHoldsNoMenuAndThePasteSaysItDidNotAnswer)
{
    if (!xclip::Installed())
        GTEST_SKIP() << "xclip is not installed (tools/debian-packages.txt)";
    const std::string red = m_home + "/red.png";
    ASSERT_TRUE(desk::WritePlainPhoto(red, kRed.r / 255.0, kRed.g / 255.0, kRed.b / 255.0));
    desk::X11Window main = 0;
    const std::optional<Rect> placed = StartAtItsPlace({GF_PROGRAM}, &main);
    ASSERT_TRUE(placed);
    const Point c{placed->x, placed->y};

    TextOffer offer(m_desk.DisplayName(), TextFile("copied.txt", red));
    ASSERT_TRUE(ClipboardTakenBy(true)) << "xclip did not take the clipboard";
    // The program has heard what xclip offers: the item is enabled.
    {
        const std::optional<Rect> special = OpenPasteSpecial(main, c);
        ASSERT_TRUE(special);
        EXPECT_TRUE(m_desk.WaitFor([&] { return TextPathEnabled(*special); }));
        CloseMenus(c);
    }
    ASSERT_TRUE(offer.Stop());
    const int quiet = StatusWords(*placed);

    // Edit and Paste Special open as ever; the item's state is what xclip said.
    const std::optional<Rect> special = OpenPasteSpecial(main, c);
    ASSERT_TRUE(special);
    EXPECT_TRUE(TextPathEnabled(*special));
    Shot("clipboard-04-stopped-owner-menu");
    EXPECT_TRUE(m_desk.PickMenuItem(special->At(special->w / 2, kMainImageTextPath))) << "the item did not light up";
    ASSERT_TRUE(m_desk.WaitForNoPopup());
    EXPECT_TRUE(m_desk.WaitFor([&] { return StatusWords(*placed) > quiet + 100; }))
        << "the status bar does not say the program holding the clipboard did not answer";
    Shot("clipboard-05-stopped-owner-gave-up");
    EXPECT_EQ(Showing(c, kRed), 0) << "the main image changed";

    // Not asked again: the item is greyed now, read while Paste Special is open and drawn
    // beside Edit. A submenu gone before it was read (on a loaded machine) is opened again.
    std::optional<bool> enabled;
    std::string why;
    for (int tries = 0; tries < 3 && !enabled; ++tries)
    {
        const std::optional<Rect> again = TryPasteSpecial(main, c, &why);
        if (!again)
            continue;
        // Edit and Paste Special both open before and after the item is read. A menu shown
        // again may show what it showed last for a moment before its paint: the item is read
        // as greyed once it is drawn so while both stay open, and as enabled where it never is.
        const bool openBefore = m_desk.Popups().size() >= 2;
        const bool read =
            !m_desk.WaitFor([&] { return !TextPathEnabled(*again) && m_desk.Popups().size() >= 2; });
        if (openBefore && m_desk.Popups().size() >= 2)
            enabled = read;
        else
            why = "Paste Special closed before it was read";
        CloseMenus(c);
    }
    ASSERT_TRUE(enabled) << why;
    EXPECT_FALSE(*enabled) << "the item stays enabled for a program that did not answer";
    EXPECT_TRUE(m_app->Running()) << m_app->Output();
}
} // namespace
