// Edit boxes take their own editing keys: with the toolbar's Find box, a pane's edit box or
// a pane's search bar holding the focus, Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+A, Ctrl+Z, Ctrl+Insert,
// Shift+Insert and Shift+Delete act on the box's text and the desktop's clipboard, and the
// flow (its objects, its own object clipboard, its undo) stays as it was; with the workspace
// holding the focus the same keys copy, paste and undo objects as before.
#include "tests/app/AppFixture.h"

#include "flow/GraphConstants.h"
#include "platform/toolkit/ControlComboBox.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Controls.h"
#include "app/AppServices.h"
#include "app/PaneDlg.h"
#include "browser/MultipleSelector.h"
#include "tests/support/ProgramLoop.h"

#include <cstring>
#include <functional>
#include <string>

namespace
{
void PutClipboardText(const std::u16string& text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(char16_t);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes);
    std::memcpy(block, text.c_str(), bytes);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

std::u16string ClipboardText()
{
    std::u16string text;
    if (!OpenClipboard(nullptr))
        return text;
    if (const auto* block = static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT)))
        text = block;
    CloseClipboard();
    return text;
}

std::u16string BoxText(HWND box)
{
    char16_t text[64] = {};
    GetWindowText(box, text, 64);
    return text;
}

// A key with a modifier held, as a hand presses it.
void Chord(UINT modifier, UINT vk)
{
    gf::testing::KeyDown(modifier);
    gf::testing::PressKey(vk);
    gf::testing::KeyUp(modifier);
    gf::testing::PumpProgramLoop();
}

class EditBoxKeys : public AppFixture
{
protected:
    // The program's own panes.
    void SetUp() override
    {
        AppFixture::SetUp();
        gf::app::InstallAppServices();
    }
    void TearDown() override
    {
        gf::testing::ResetInput();
        AppFixture::TearDown();
        gf::app::RemoveAppServices();
    }
    // A flow that every one of the keys would change: an object selected, copied onto the
    // flow's own clipboard, and an undo step to go back to.
    void MakeFlowTheKeysWouldChange()
    {
        CGraphMaster& flow = Doc()->m_Flow;
        flow.m_nSelectedID = flow.AddNodeAt(NODE_BW, 200, 100, nullptr);
        flow.Checkpoint();
        CWnd* workspace = Frame()->GetSplitter().GetPane(1, 0);
        workspace->SetFocus();
        Chord(VK_CONTROL, 'C');
        ASSERT_NE(Doc()->m_pClipFile, nullptr) << "the workspace's Ctrl+C copied nothing";
    }
    int SelectedObjects() const
    {
        int n = 0;
        for (int i = 0; i < Doc()->m_Flow.GetNodeCount(); ++i)
            n += Doc()->m_Flow.m_Nodes[i]->m_bMultiSelected != 0;
        return n;
    }
};

TEST_F(EditBoxKeys, TheFindBoxAndAPanesBoxTakeTheirEditingKeysAndTheFlowStaysAsItWas)
{
    Start();
    ASSERT_NE(Frame()->GetFindCombo(), nullptr);
    ASSERT_NE(Frame()->ImagesPane(), nullptr);
    gf::testing::PumpProgramLoop();
    MakeFlowTheKeysWouldChange();
    // An edit box in a pane's dialog, as the panes' editors make them.
    HWND paneBox =
        CreateWindowEx(WS_EX_CLIENTEDGE, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0,
                       0, 120, 20, Frame()->ImagesPane()->m_hWnd, nullptr, nullptr, nullptr);
    ASSERT_NE(paneBox, nullptr);
    struct Box
    {
        const char* name;
        HWND hwnd;
    };
    const Box boxes[] = {
        {"the Find box", Frame()->GetFindCombo()->GetEditCtrl()},
        {"a pane's edit box", paneBox},
    };
    struct Case
    {
        const char* what;
        UINT modifier;
        UINT vk;
        const char16_t* edited; // typed over the whole text, so that the box can undo it
        bool allSelected;       // the box's text selected before the key
        const char16_t* clipBefore;
        const char16_t* after;
        const char16_t* clipAfter;
    };
    const Case cases[] = {
        {"Ctrl+C copies", VK_CONTROL, 'C', nullptr, true, u"-", u"glow", u"glow"},
        {"Ctrl+Insert copies", VK_CONTROL, VK_INSERT, nullptr, true, u"-", u"glow", u"glow"},
        {"Ctrl+X cuts", VK_CONTROL, 'X', nullptr, true, u"-", u"", u"glow"},
        {"Shift+Delete cuts", VK_SHIFT, VK_DELETE, nullptr, true, u"-", u"", u"glow"},
        {"Ctrl+V pastes", VK_CONTROL, 'V', nullptr, true, u"fire", u"fire", u"fire"},
        {"Shift+Insert pastes", VK_SHIFT, VK_INSERT, nullptr, true, u"fire", u"fire", u"fire"},
        {"Ctrl+A selects the whole text", VK_CONTROL, 'A', nullptr, false, u"-", u"glow", u"-"},
        {"Ctrl+Z undoes the box's edit", VK_CONTROL, 'Z', u"ember", true, u"-", u"glow", u"-"},
    };
    const int objects = Doc()->m_Flow.GetNodeCount();
    const CMemFile* objectClipboard = Doc()->m_pClipFile.get();
    const int selected = SelectedObjects();
    for (const Box& box : boxes)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(box.name) + ": " + c.what);
            SetFocus(box.hwnd);
            SetWindowText(box.hwnd, u"glow");
            SendMessage(box.hwnd, EM_SETSEL, 0, -1);
            if (c.edited)
            {
                SendMessage(box.hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(c.edited));
                SendMessage(box.hwnd, EM_SETSEL, 0, -1);
            }
            if (!c.allSelected)
                SendMessage(box.hwnd, EM_SETSEL, 1, 1);
            PutClipboardText(c.clipBefore);
            gf::testing::PumpProgramLoop();
            ASSERT_EQ(GetFocus(), box.hwnd);

            Chord(c.modifier, c.vk);
            EXPECT_EQ(BoxText(box.hwnd), c.after);
            EXPECT_EQ(ClipboardText(), c.clipAfter);
            if (c.vk == 'A')
            {
                DWORD start = 9, end = 9;
                SendMessage(box.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                            reinterpret_cast<LPARAM>(&end));
                EXPECT_EQ(start, 0u);
                EXPECT_EQ(end, 4u);
            }
            EXPECT_EQ(GetFocus(), box.hwnd);
            // Nothing of it reached the flow.
            EXPECT_EQ(Doc()->m_Flow.GetNodeCount(), objects);
            EXPECT_EQ(Doc()->m_pClipFile.get(), objectClipboard) << "the flow's objects were copied";
            EXPECT_EQ(SelectedObjects(), selected);
        }

    // The Images pane's search bar, clicked into: Ctrl+V pastes into the search, Ctrl+C copies
    // it, and the flow stays as it was.
    CMultipleSelector& blocks = Frame()->ImagesPane()->m_wndBlocks;
    blocks.Invalidate();
    gf::testing::PumpProgramLoop();
    ASSERT_TRUE(blocks.m_bShowSearch);
    const POINT inBar{blocks.m_rcSearch.left + 40, (blocks.m_rcSearch.top + blocks.m_rcSearch.bottom) / 2};
    gf::testing::MouseDown(blocks.m_hWnd, inBar);
    gf::testing::MouseUp(blocks.m_hWnd, inBar);
    gf::testing::PumpProgramLoop();
    ASSERT_EQ(GetFocus(), blocks.m_hWnd);
    PutClipboardText(u"curves");
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(blocks.GetSearchText(), CString(u"curves"));
    PutClipboardText(u"-");
    Chord(VK_CONTROL, 'C');
    EXPECT_EQ(ClipboardText(), u"curves");
    EXPECT_EQ(Doc()->m_Flow.GetNodeCount(), objects) << "Ctrl+V in the search bar pasted objects";
    EXPECT_EQ(Doc()->m_pClipFile.get(), objectClipboard) << "Ctrl+C in the search bar copied objects";
    Chord(VK_SHIFT, VK_DELETE);
    EXPECT_EQ(blocks.GetSearchText(), CString(u""));

    // The workspace has the keys of the flow: Ctrl+V pastes the copied object, Shift+Insert
    // another, Ctrl+Z takes the last paste back.
    Frame()->GetSplitter().GetPane(1, 0)->SetFocus();
    gf::testing::PumpProgramLoop();
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(Doc()->m_Flow.GetNodeCount(), objects + 1) << "Ctrl+V in the workspace pasted no object";
    Chord(VK_SHIFT, VK_INSERT);
    EXPECT_EQ(Doc()->m_Flow.GetNodeCount(), objects + 2) << "Shift+Insert in the workspace pasted no object";
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(Doc()->m_Flow.GetNodeCount(), objects + 1) << "Ctrl+Z in the workspace undid nothing";
    DestroyWindow(paneBox);
}
} // namespace
