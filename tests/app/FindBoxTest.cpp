// The toolbar's Find Object box, used with the keys as a desktop's editable combo box: its
// list drops right under the box, in a maximised window and in a smaller one; Enter runs the
// search and closes the list; Escape closes it and leaves the text typed in the box as it was.
#include "tests/app/AppFixture.h"

#include "platform/toolkit/ControlComboBox.h"
#include "platform/ui/Input.h"
#include "tests/support/ProgramLoop.h"

#include <string>
#include <vector>

namespace find_box_test
{
namespace
{
std::string Show(const RECT& r)
{
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + "}";
}

class FindBox : public AppFixture
{
protected:
    void TearDown() override
    {
        gf::testing::ResetInput();
        AppFixture::TearDown();
    }
    // The program started, its window shown as asked, the box clicked.
    CControlComboBox* StartAndClickTheBox(int show = SW_SHOWNORMAL)
    {
        Start();
        Frame()->ShowWindow(show);
        gf::testing::PumpProgramLoop();
        CControlComboBox* box = Frame()->GetFindCombo();
        if (!box || !box->GetEditCtrl())
            return nullptr;
        gf::testing::Click(box->GetEditCtrl(), POINT{5, 5});
        gf::testing::PumpProgramLoop();
        return box;
    }
    static void Press(UINT vk)
    {
        gf::testing::PressKey(vk);
        gf::testing::PumpProgramLoop();
    }
    static void AltDown()
    {
        gf::testing::KeyDown(VK_MENU);
        gf::testing::PressKey(VK_DOWN);
        gf::testing::KeyUp(VK_MENU);
        gf::testing::PumpProgramLoop();
    }
    // Letters (typed as their keys) and Backspaces ('\b').
    static void Type(const std::string& keys)
    {
        for (char c : keys)
            Press(c == '\b' ? VK_BACK : static_cast<UINT>(c >= 'a' && c <= 'z' ? c - 32 : c));
    }
    static bool Dropped(const CControlComboBox& box)
    {
        return ::SendMessage(box.GetComboWindow(), CB_GETDROPPEDSTATE, 0, 0) != 0;
    }
    static std::vector<std::u16string> History(const CControlComboBox& box)
    {
        std::vector<std::u16string> texts;
        for (int i = 0; i < box.GetCount(); ++i)
            texts.emplace_back(static_cast<LPCTSTR>(box.GetLBText(i)));
        return texts;
    }
    static std::u16string Text(const CControlComboBox& box) { return static_cast<LPCTSTR>(box.GetEditText()); }
};

// The dropped list: the pop-up window the box owns.
HWND ListOf(const CControlComboBox& box)
{
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetWindow(h, GW_OWNER) == box.GetComboWindow())
            return h;
    return nullptr;
}

TEST_F(FindBox, AltDownDropsTheListRightUnderTheBox)
{
    for (int show : {SW_SHOWNORMAL, SW_SHOWMAXIMIZED})
    {
        SCOPED_TRACE(show == SW_SHOWMAXIMIZED ? "maximised" : "not maximised");
        CControlComboBox* box = StartAndClickTheBox(show);
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(GetFocus(), box->GetEditCtrl()) << "the click gave the box no keyboard";
        AltDown();
        ASSERT_TRUE(Dropped(*box)) << "Alt+Down opened no list";
        HWND list = ListOf(*box);
        ASSERT_NE(list, nullptr);
        RECT field{}, edit{}, dropped{};
        GetWindowRect(box->GetComboWindow(), &field);
        GetWindowRect(box->GetEditCtrl(), &edit);
        GetWindowRect(list, &dropped);
        EXPECT_EQ(dropped.top, field.bottom) << "field " << Show(field) << ", list " << Show(dropped);
        EXPECT_EQ(dropped.left, field.left);
        EXPECT_EQ(dropped.right, field.right);
        EXPECT_LE(dropped.top - edit.bottom, 4) << "edit " << Show(edit) << ", list " << Show(dropped);
        EXPECT_GT(dropped.bottom - dropped.top, 20) << "the list shows no row";
        // The box itself is one line high, all of it on its toolbar.
        RECT bar{};
        GetWindowRect(GetParent(box->GetComboWindow()), &bar);
        EXPECT_LE(field.bottom, bar.bottom) << "the box reaches past its toolbar " << Show(bar);
        Press(VK_ESCAPE);
        EXPECT_FALSE(Dropped(*box));
        app.reset();
        Drain();
    }
}

TEST_F(FindBox, EnterRunsTheSearchAndClosesTheList)
{
    CControlComboBox* box = StartAndClickTheBox();
    ASSERT_NE(box, nullptr);
    Type("inv");
    Press(VK_RETURN);
    ASSERT_EQ(History(*box), std::vector<std::u16string>{u"inv"}) << "Enter ran no search";
    Type("\b\b\bblur");
    AltDown();
    ASSERT_TRUE(Dropped(*box));
    Press(VK_RETURN);
    EXPECT_FALSE(Dropped(*box)) << "the list stayed open";
    EXPECT_EQ(History(*box), (std::vector<std::u16string>{u"blur", u"inv"})) << "the search did not run";
    EXPECT_EQ(Text(*box), u"blur");
}

TEST_F(FindBox, EscapeClosesTheListLeavingTheTypedText)
{
    struct Case
    {
        const char* what;
        std::string typed; // after a search for "inv" and one for "blur"
        int downs;         // Downs in the open list before Escape
        std::u16string kept;
    };
    const Case cases[] = {
        {"a text of the history's", "", 0, u"blur"},
        {"a text typed", "\b\b\b\bsharp", 0, u"sharp"},
        {"an empty box", "\b\b\b\b", 0, u""},
        {"an empty box, an entry lit in the list", "\b\b\b\b", 1, u""},
        {"a text typed, entries lit in the list", "\b\b\b\bsharp", 2, u"sharp"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CControlComboBox* box = StartAndClickTheBox();
        ASSERT_NE(box, nullptr);
        Type("inv");
        Press(VK_RETURN);
        Type("\b\b\bblur");
        Press(VK_RETURN);
        ASSERT_EQ(History(*box), (std::vector<std::u16string>{u"blur", u"inv"}));
        Type(c.typed);
        AltDown();
        ASSERT_TRUE(Dropped(*box));
        for (int i = 0; i < c.downs; ++i)
            Press(VK_DOWN);
        Press(VK_ESCAPE);
        EXPECT_FALSE(Dropped(*box));
        EXPECT_EQ(Text(*box), c.kept);
        EXPECT_EQ(History(*box), (std::vector<std::u16string>{u"blur", u"inv"})) << "Escape ran a search";
        // The box still has the keyboard: typing goes on at the text's end.
        EXPECT_EQ(GetFocus(), box->GetEditCtrl());
        Press(VK_END);
        Type("x");
        EXPECT_EQ(Text(*box), c.kept + u"x");
        app.reset();
        Drain();
    }
}
} // namespace
} // namespace find_box_test
