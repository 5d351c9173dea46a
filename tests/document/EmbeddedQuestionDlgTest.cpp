/*
 * Drives the embedded-flow question dialog inside its own modal loop. While the dialog is shown, a
 * callback reads its caption, item texts and checkbox state, may flip the checkbox, then presses
 * Enter or Escape. Each case checks the return code and the texts. It checks that the checkbox
 * opened with m_bSave's value, that OK carries the box's final state into m_bSave, and that one
 * information beep sounded.
 */
#include "document/dialogs/EmbeddedQuestionDlg.h"

#include "platform/ui/Testing.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"
#include "tests/support/DrivenDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// The question that, once shown, runs `during` from inside its own modal loop.
using DrivenQuestion = gf::testing::DrivenDialog<CEmbeddedQuestionDlg>;

std::u16string TextOf(HWND h)
{
    char16_t text[256] = {};
    GetWindowText(h, text, 256);
    return text;
}

class EmbeddedQuestion : public ::testing::Test
{
protected:
    // Resources are installed first so the dialog template and its strings can load. Input and
    // beep records start empty.
    void SetUp() override
    {
        gf::res::InstallResources();
        gf::testing::ResetInput();
        gf::testing::ClearBeeps();
    }
    void TearDown() override
    {
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
};
} // namespace

TEST_F(EmbeddedQuestion, ShowsTheDocumentNameBeepsAndAnswersWithTheBox)
{
    const struct
    {
        int initial;
        bool toggle;
        UINT key;
        INT_PTR result;
        int saved;
    } cases[] = {
        {1, false, VK_RETURN, IDOK, 1},
        {1, true, VK_RETURN, IDOK, 0},
        {0, true, VK_RETURN, IDOK, 1},
        {0, false, VK_ESCAPE, IDCANCEL, 0},
    };
    for (const auto& c : cases)
    {
        // Tells cases apart in the log: 10, 11, 1 and 0 for the four rows.
        SCOPED_TRACE(c.initial * 10 + c.toggle);
        gf::testing::ClearBeeps();
        DrivenQuestion dlg;
        dlg.m_bSave = c.initial;
        dlg.m_strDocName = u"Sunset.flow";
        std::u16string caption, boxText, headText, okText, cancelText;
        // 9 is no BST_ state, so a callback that never ran fails the check below.
        UINT shownCheck = 9;
        dlg.during = [&](DrivenQuestion& d)
        {
            boxText = TextOf(d.GetItem(IDC_EMBEDDED_FLOW_SAVE_CHANGES));
            headText = TextOf(d.GetItem(IDC_EMBEDDED_FLOW_HEAD));
            caption = TextOf(d.m_hWnd);
            okText = TextOf(d.GetItem(IDOK));
            cancelText = TextOf(d.GetItem(IDCANCEL));
            shownCheck = static_cast<UINT>(
                ::SendMessage(d.GetItem(IDC_EMBEDDED_FLOW_SAVE_CHANGES), BM_GETCHECK, 0, 0));
            // Toggling sets the opposite of the initial state, so toggled rows expect saved to be
            // the reverse of initial.
            if (c.toggle)
                ::SendMessage(d.GetItem(IDC_EMBEDDED_FLOW_SAVE_CHANGES), BM_SETCHECK,
                              c.initial ? BST_UNCHECKED : BST_CHECKED, 0);
            gf::testing::PressKey(c.key);
        };
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(boxText, u"&Save Changes to: Sunset.flow");
        EXPECT_EQ(caption, u"Embedded Flow Master");
        EXPECT_EQ(headText, u"This image can be imported as a flow");
        EXPECT_EQ(okText, u"Load as &Flow");
        EXPECT_EQ(cancelText, u"Load as &Image");
        EXPECT_EQ(shownCheck, static_cast<UINT>(c.initial ? BST_CHECKED : BST_UNCHECKED));
        // m_bSave is compared only on OK; the Escape row's saved value is never checked.
        if (c.result == IDOK)
        {
            EXPECT_EQ(dlg.m_bSave, c.saved);
        }
        EXPECT_EQ(gf::testing::Beeps(),
                  std::vector<gf::sound::BeepRecord>{gf::sound::Message(MB_ICONINFORMATION)});
    }
}
