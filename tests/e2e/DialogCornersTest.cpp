// Clicks at the very corners of dialog controls, on the real program under the openbox window
// manager, with the main window restored at a saved place: a click a few pixels inside a
// control's corner must reach that control and no other. Each click is read back from the
// screen: a check box turns, a radio button takes the choice from its group, typed text lands
// in the box that was clicked and in no other.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include "tests/e2e/ProgramFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
using desk::Point;
using desk::Rect;
using desk::ReadFile;
using desk::Rgb;

// Our dialogs draw their own frame and title bar inside the window the desktop shows: the
// window keeps the size the system frame and caption would have given (4 px each side, a
// 23 px caption), and the template's controls stand below the 30 px title.
constexpr int kTitle = 30;
constexpr int kFrameW = 8;
constexpr int kFrameH = 31;
// The base units of the dialogs' 8-point font on this system's fonts.
constexpr int kUnitX = 6;
constexpr int kUnitY = 12;
// How far inside a control's edge the corner clicks go.
constexpr int kInside = 3;

int Scale(int v, int num, int den)
{
    return (2 * v * num + den) / (2 * den); // rounds halves up, as the dialog layout does
}

// A control's rectangle on the screen from its place in the dialog template (dialog units).
Rect Control(const Rect& dialog, int x, int y, int cx, int cy)
{
    return {dialog.x + Scale(x, kUnitX, 4), dialog.y + kTitle + Scale(y, kUnitY, 8), Scale(cx, kUnitX, 4),
            Scale(cy, kUnitY, 8)};
}

enum class Kind
{
    Check, // toggles
    Radio, // takes the choice of its group
    Edit,  // takes the typed text
};

struct Target
{
    const char* name;
    Kind kind;
    int x, y, cx, cy; // dialog units
    int group = 0;    // radio buttons of one group share a number
};

struct DialogCase
{
    const char* title;
    int cx, cy; // template size, dialog units
    std::vector<Target> targets;
};

// A state read from the screen: for a check box or radio button whether its box is filled
// with the selection blue; for an edit box how much ink it shows.
int BlueCount(const std::vector<Rgb>& px)
{
    int n = 0;
    for (const Rgb& c : px)
        if (c.b - c.r > 50)
            ++n;
    return n;
}

// Pixels well darker than the box's own background (its lightest colour): text, a
// password's marks, the caret.
int InkCount(const std::vector<Rgb>& px)
{
    int background = 0;
    for (const Rgb& c : px)
        background = std::max(background, c.r + c.g + c.b);
    int n = 0;
    for (const Rgb& c : px)
        if (c.r + c.g + c.b < background - 200)
            ++n;
    return n;
}

class RealProgramDialogs : public desk::ProgramFixture
{
protected:

    // The state of every target, read from the screen with the pointer parked on the title
    // bar, where no control lights up under it.
    std::vector<int> States(const Rect& dialog, const DialogCase& d)
    {
        m_desk.MoveTo(dialog.At(dialog.w / 3, kTitle / 2));
        // Read twice alike, so that no read catches the dialog half repainted.
        std::vector<int> now = ReadStates(dialog, d), last;
        while (now != last)
        {
            last = now;
            m_desk.WaitFor([] { return true; });
            now = ReadStates(dialog, d);
        }
        return now;
    }
    std::vector<int> ReadStates(const Rect& dialog, const DialogCase& d)
    {
        std::vector<int> out;
        for (const Target& t : d.targets)
        {
            const Rect r = Control(dialog, t.x, t.y, t.cx, t.cy);
            if (t.kind == Kind::Edit) // inside the border
                out.push_back(InkCount(m_desk.Pixels({r.x + 3, r.y + 3, r.w - 6, r.h - 6})));
            else // the box at the left, which turns blue when set
                out.push_back(BlueCount(m_desk.Pixels({r.x, r.y, 16, r.h})) > 20);
        }
        return out;
    }

    // Clicks the four corners of every target of the open dialog, one corner of each in turn,
    // and checks after every click that the clicked control, and only it, answered.
    void ClickCorners(desk::X11Window window, const DialogCase& d, const char* shot)
    {
        // Placed where the window manager leaves it (the same place twice running), drawn
        // (the dialog's face around the outline of every box, the edit boxes light, where the
        // layout puts them) and given the focus.
        Rect dialog, last;
        const bool ready = m_desk.WaitFor([&] {
            last = dialog;
            dialog = m_desk.ClientRect(window);
            if (dialog.w <= 0 || dialog.x != last.x || dialog.y != last.y || m_desk.ActiveWindow() != window)
                return false;
            for (const Target& t : d.targets)
            {
                if (t.kind == Kind::Edit)
                {
                    // A light box inside its border.
                    const Rect r = Control(dialog, t.x, t.y, t.cx, t.cy);
                    int light = 0;
                    for (const Rgb& p : m_desk.Pixels({r.x + 3, r.y + 3, r.w - 6, r.h - 6}))
                        light += p.r + p.g + p.b > 540;
                    if (light < (r.w - 6) * (r.h - 6) / 2)
                        return false;
                    continue;
                }
                int outline = 0, face = 0;
                for (const Rgb& p : m_desk.Pixels(Control(dialog, t.x, t.y, 16, t.cy)))
                {
                    outline += p.r < 48 && p.g < 48 && p.b < 48;
                    face += p == Rgb{0x84, 0x89, 0x96};
                }
                if (outline < 12 || face < 12)
                    return false;
            }
            return true;
        });
        ASSERT_TRUE(ready) << d.title << " was not drawn in place with the focus";
        // The layout below holds for this font; another one would move every control.
        ASSERT_EQ(dialog.w, Scale(d.cx, kUnitX, 4) + kFrameW) << d.title << ": the dialog font's units changed";
        ASSERT_EQ(dialog.h, Scale(d.cy, kUnitY, 8) + kFrameH) << d.title << ": the dialog font's units changed";
        // What the screen shows now; from here on the test knows what each click must change
        // (a read taken while the dialog repaints could show a control half drawn).
        std::vector<int> state = States(dialog, d);
        const char* corners[] = {"top left", "top right", "bottom left", "bottom right"};
        for (int corner = 0; corner < 4; ++corner)
            for (size_t i = 0; i < d.targets.size(); ++i)
            {
                const Target& t = d.targets[i];
                const Rect r = Control(dialog, t.x, t.y, t.cx, t.cy);
                // The dialog draws its edit boxes' border itself, inside their rectangle and
                // shorter: their corners are taken a little further in.
                const int inside = t.kind == Kind::Edit ? kInside + 2 : kInside;
                const Point at{corner % 2 ? r.x + r.w - 1 - inside : r.x + inside,
                               corner / 2 ? r.y + r.h - 1 - inside : r.y + inside};
                const std::vector<int> before = state;
                m_desk.Click(at);
                if (t.kind == Kind::Edit)
                {
                    // Typed once the caret shows in the box, as a hand does.
                    const Rect inner{r.x + 3, r.y + 3, r.w - 6, r.h - 6};
                    EXPECT_TRUE(m_desk.WaitFor([&] { return InkCount(m_desk.Pixels(inner)) > before[i] + 4; }, 5000))
                        << d.title << ": no caret in \"" << t.name << "\" after the click at " << at.x << ", "
                        << at.y;
                    m_desk.Type("w");
                }
                std::vector<int> after;
                const bool answered = m_desk.WaitFor([&] {
                    after = States(dialog, d);
                    for (size_t k = 0; k < d.targets.size(); ++k)
                    {
                        const Target& o = d.targets[k];
                        if (k == i && o.kind == Kind::Check && after[k] == before[k])
                            return false;
                        if (k == i && o.kind == Kind::Radio && !after[k])
                            return false;
                        // The typed letter more than before, caret or not (a caret alone is less).
                        if (k == i && o.kind == Kind::Edit && after[k] < before[k] + 18)
                            return false;
                        // The others keep their state: a radio button of the same group lets
                        // its choice go, an edit box may lose its caret but gains no text.
                        if (k != i && o.kind == Kind::Check && after[k] != before[k])
                            return false;
                        if (k != i && o.kind == Kind::Radio &&
                            after[k] != (t.kind == Kind::Radio && o.group == t.group ? 0 : before[k]))
                            return false;
                        if (k != i && o.kind == Kind::Edit && after[k] > before[k] + 2)
                            return false;
                    }
                    return true;
                }, 5000);
                for (size_t k = 0; k < d.targets.size(); ++k)
                    if (d.targets[k].kind == Kind::Edit)
                        state[k] = after[k];
                    else if (k == i)
                        state[k] = d.targets[k].kind == Kind::Check ? !before[k] : 1;
                    else if (t.kind == Kind::Radio && d.targets[k].kind == Kind::Radio &&
                             d.targets[k].group == t.group)
                        state[k] = 0;
                EXPECT_TRUE(answered) << d.title << ": the click " << inside << " px inside the " << corners[corner]
                                      << " corner of \"" << t.name << "\" at " << at.x << ", " << at.y
                                      << " did not reach it alone";
                if (!answered)
                {
                    for (size_t k = 0; k < d.targets.size(); ++k)
                        std::printf("  %s: %d -> %d\n", d.targets[k].name, before[k], after[k]);
                    return;
                }
            }
        Shot(shot);
    }

};

TEST_F(RealProgramDialogs, CornerClicksReachTheControlUnderThePointer)
{
    m_app = std::make_unique<desk::Program>(m_desk, m_home);
    ASSERT_TRUE(m_app->Start({GF_PROGRAM, m_photo}));
    const desk::X11Window main = m_desk.WaitForWindow("Untitled - GlowFurnace", desk::kStartWaitMs);
    ASSERT_NE(main, 0u) << "the main window did not appear";
    // The splash screen shows over the window for a moment at the start, and takes the clicks
    // that land on it: it is let go by first (gone already, the wait ends at its deadline).
    m_desk.WaitForPopupToPass();
    EXPECT_FALSE(m_desk.HasState(main, "_NET_WM_STATE_MAXIMIZED_VERT"));
    const std::optional<Rect> placed = WaitForMainWindowAtItsPlace(main);
    ASSERT_TRUE(placed);
    const Rect client = *placed;
    const Point c{client.x, client.y};
    // The photo named on the command line shows in the preview; the export and the batch
    // want it.
    const Point preview = c + Point{388, 150};
    ASSERT_TRUE(m_desk.WaitFor([&] {
        const Rgb p = m_desk.Pixel(preview);
        return p.r > 200 && p.g > 90 && p.g < 190 && p.b < 60;
    })) << "the photo did not open";

    // Tools > General Settings: its three check boxes.
    const DialogCase settings{"Settings", 300, 262,
                              {{"Embed Flow", Kind::Check, 12, 22, 150, 10},
                               {"Save Archive Backup", Kind::Check, 12, 86, 280, 10},
                               {"Use Export Settings Step", Kind::Check, 12, 208, 280, 10}}};
    std::string why;
    std::optional<Rect> menu = m_desk.OpenMenu(main, c + Point{352, 11}, &why);
    ASSERT_TRUE(menu) << why;
    EXPECT_TRUE(m_desk.PickMenuItem(menu->At(menu->w - 40, 12)));
    desk::X11Window dialog = m_desk.WaitForWindow("Settings");
    ASSERT_NE(dialog, 0u);
    ClickCorners(dialog, settings, "corners-settings");
    if (HasFatalFailure())
        return;
    // OK, at the right of the dialog's bottom row: every check box, clicked four times, is
    // kept as it was.
    const Rect settingsRect = m_desk.ClientRect(dialog);
    m_desk.Click(settingsRect.FromEnd(56, 19));
    ASSERT_TRUE(m_desk.WaitForWindowGone(dialog));
    std::string ini;
    EXPECT_TRUE(m_desk.WaitFor([&] {
        ini = ReadFile(m_config + "/settings.ini");
        return ini.find("\"KeepFarch\"") != std::string::npos;
    })) << "the settings were not saved:\n" << ini;
    EXPECT_NE(ini.find("\"EmbedData\"=dword:00000001"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\"KeepFarch\"=dword:00000000"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\"UseExportStep\"=dword:00000001"), std::string::npos) << ini;

    // File > Export Output Image...: the two export types and the check boxes. A radio button
    // already set is clicked last, so that every click changes something to look at.
    const DialogCase exportSettings{"Export Settings", 330, 236,
                                    {{"32-bit PNG", Kind::Radio, 12, 36, 165, 10, 1},
                                     {"Standard RGB Image", Kind::Radio, 12, 22, 165, 10, 1},
                                     {"Open in default viewer", Kind::Check, 12, 152, 165, 10},
                                     {"Use this Step in the future", Kind::Check, 12, 194, 165, 10}}};
    menu = m_desk.OpenMenu(main, c + Point{16, 11}, &why);
    ASSERT_TRUE(menu) << why;
    EXPECT_TRUE(m_desk.PickMenuItem(menu->At(menu->w - 40, 60)));
    dialog = m_desk.WaitForWindow("Export Settings");
    ASSERT_NE(dialog, 0u);
    ClickCorners(dialog, exportSettings, "corners-export-settings");
    if (HasFatalFailure())
        return;
    m_desk.Key(XK_Escape);
    ASSERT_TRUE(m_desk.WaitForWindowGone(dialog));

    // File > Batch Process...: the three output choices and the name boxes.
    const DialogCase batch{"Batch Process", 474, 268,
                           {{"One Output Folder", Kind::Radio, 185, 33, 135, 10, 1},
                            {"Relative Sub-folders", Kind::Radio, 185, 45, 135, 10, 1},
                            {"Same Folder as original", Kind::Radio, 185, 21, 135, 10, 1},
                            {"Prefix", Kind::Edit, 217, 105, 103, 12},
                            {"Suffix", Kind::Edit, 217, 121, 103, 12}}};
    menu = m_desk.OpenMenu(main, c + Point{16, 11}, &why);
    ASSERT_TRUE(menu) << why;
    EXPECT_TRUE(m_desk.PickMenuItem(menu->At(menu->w - 40, 82)));
    dialog = m_desk.WaitForWindow("Batch Process");
    ASSERT_NE(dialog, 0u);
    ClickCorners(dialog, batch, "corners-batch");
    if (HasFatalFailure())
        return;
    m_desk.Key(XK_Escape);
    ASSERT_TRUE(m_desk.WaitForWindowGone(dialog));
}
} // namespace
