/*
 * Tests the message-box hook. With no hook installed, AfxMessageBox gives a fixed answer for each
 * button type; an installed hook receives the text and type and decides the answer.
 * AfxMessageBoxHelpId reports the help id of the box currently being answered, even when boxes are
 * nested. Each test puts the previous hook back.
 */
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MessageBox, WithoutAHookTheAnswerChangesNothing)
{
    const MessageBoxHook previous = SetMessageBoxHook(nullptr);
    // With no hook, a Yes/No box answers IDNO and a plain box answers IDOK.
    EXPECT_EQ(AfxMessageBox(u"Delete?", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(AfxMessageBox(u"Done"), IDOK);
    SetMessageBoxHook(previous);
}

TEST(MessageBox, TheHookSeesTextAndTypeAndAnswers)
{
    CString seen;
    UINT seenType = 0;
    const MessageBoxHook previous = SetMessageBoxHook([&](const CString& text, UINT type) {
        seen = text;
        seenType = type;
        return IDYES;
    });
    EXPECT_EQ(AfxMessageBox(u"Group Delete\nSure?", MB_YESNO), IDYES);
    EXPECT_EQ(seen, u"Group Delete\nSure?");
    EXPECT_EQ(seenType, MB_YESNO);
    // Setting the hook returns the one it replaces, here the lambda, which shows that it was
    // stored.
    const MessageBoxHook mine = SetMessageBoxHook(previous);
    EXPECT_TRUE(static_cast<bool>(mine));
}

TEST(MessageBox, TheHookReadsTheHelpIdOfTheBoxItAnswers)
{
    std::vector<UINT> ids;
    const MessageBoxHook previous = SetMessageBoxHook([&](const CString& text, UINT) {
        ids.push_back(AfxMessageBoxHelpId());
        if (text == u"outer")
            AfxMessageBox(u"inner", MB_OK, 7); // a box asked from inside another
        ids.push_back(AfxMessageBoxHelpId());
        return IDOK;
    });
    AfxMessageBox(u"outer", MB_OK, 300);
    // The outer box reads 300; the nested box reads 7 both before and after; once the nested box
    // returns, the outer box reads 300 again; after all boxes close, the help id is 0.
    EXPECT_EQ(ids, (std::vector<UINT>{300, 7, 7, 300}));
    EXPECT_EQ(AfxMessageBoxHelpId(), 0u);
    SetMessageBoxHook(previous);
}
