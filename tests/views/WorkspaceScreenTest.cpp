// On a private Xvfb screen: a kind dragged from a list onto the workspace view
// is created where the button was released, the view reading the pointer itself.
#include "document/GlowFurnaceDoc.h"
#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "platform/display/Display.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Input.h"
#include "platform/ui/Window.h"
#include "resources/Menus.h"
#include "tests/support/Xvfb.h"
#include "tests/support/ProgramLoop.h"
#include "views/ImageConnectionView.h"

#include <gtest/gtest.h>

// After gtest: X defines macros (None) that gtest uses as names.
#include "tests/support/ScreenSession.h"
#include "tests/support/XScreen.h"
#include "tests/support/PumpUntil.h"

#include <SDL.h>

#include <chrono>
#include <thread>

namespace
{
// A list of object kinds: the release of a press ends the drag and sends the
// kind, synchronously, to the window under the pointer.
class KindList : public CWnd
{
public:
    void OnLButtonDown(UINT, CPoint)
    {
        SetCapture();
        dragging = true;
    }
    void OnLButtonUp(UINT, CPoint)
    {
        ::ReleaseCapture();
        if (!dragging)
            return;
        dragging = false;
        POINT at{};
        ::GetCursorPos(&at);
        HWND target = ::WindowFromPoint(at);
        if (target && target != m_hWnd)
            ::SendMessage(target, WM_DROP_OBJECT, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(&path));
    }
    bool dragging = false;
    int kind = NODE_GAUSSIANBLUR;
    CString path;

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(KindList, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void Pump()
{
    gf::testing::PumpProgramLoop();
}

template <typename Pred> bool PumpUntil(Display* x, Pred pred)
{
    return gf::testing::PumpUntil(x, nullptr, Pump, pred);
}

void PushMotion(uint32_t windowId, int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowId;
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}
} // namespace

TEST(WorkspaceOnScreen, AKindDraggedFromAListIsCreatedWhereReleased)
{
    GF_OPEN_SCREEN("1024x768x24");
    gf::res::InstallResources();
    gf::ui::RegisterControlClasses();
    {
        CGlowFurnaceDoc doc;
        doc.m_Flow.NewFlow();
        CFrameWnd frame;
        ASSERT_TRUE(frame.CreateEx(0, nullptr, u"workspace", WS_POPUP | WS_VISIBLE, RECT{0, 0, 900, 600},
                                   nullptr, 0));
        KindList list;
        ASSERT_TRUE(list.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 600}, &frame, 2));
        CImageConnectionView view;
        doc.AddView(&view);
        ASSERT_TRUE(view.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{100, 0, 900, 600}, &frame, 1));
        view.OnInitialUpdate();
        ASSERT_TRUE(PumpUntil(x, [&] { return ScreenPixel(x, 500, 400) == RGB(0x66, 0x6B, 0x79); }))
            << "the workspace is not shown";
        const uint32_t id = gf::display::ScreenWindowId(frame.GetSafeHwnd());
        ASSERT_NE(id, 0u);

        const int count = doc.m_Flow.GetNodeCount();
        PushButton(id, SDL_MOUSEBUTTONDOWN, 50, 50);
        ASSERT_TRUE(PumpUntil(x, [&] { return list.dragging; }));
        PushMotion(id, 200, 150);
        PushMotion(id, 500, 400);
        Pump();
        PushButton(id, SDL_MOUSEBUTTONUP, 500, 400);
        ASSERT_TRUE(PumpUntil(x, [&] { return doc.m_Flow.GetNodeCount() == count + 1; }));
        CGraphNode* made = doc.m_Flow.GetSelectedNode();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->m_nType, NODE_GAUSSIANBLUR);
        // Released at client (400, 400) of the view: the box's corner 50 left and 25 above.
        EXPECT_EQ(made->m_nX, 350);
        EXPECT_EQ(made->m_nY, 375);
        view.DestroyWindow();
        list.DestroyWindow();
        frame.DestroyWindow();
    }
}
