#pragma once
// CControlBar: a window a frame keeps along one of its edges (a status bar, a tab
// bar). The frame's layout gives each visible bar its fixed size at the edge its
// style names, in z-order, before the panes get what is left.

#include "platform/base/Geometry.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FrameworkIds.h"

// Bar styles.
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_HIDE_INPLACE 0x0008L
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

class CControlBar : public CWnd
{
public:
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style) { m_dwStyle = style; }
    // The bar's size at its edge: its thickness across, the given length along (stretch).
    virtual CSize CalcFixedLayout(BOOL stretch, BOOL horizontal);
    // Updates what the bar shows of its commands through target (idle time).
    virtual void OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler);

    static const GfMessageMap* StaticMessageMap();

protected:
    const GfMessageMap* GetMessageMap() const override;
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

    DWORD m_dwStyle = 0;
    int m_thickness = 0; // across the edge; 0: the window's own size at creation
};

namespace gf::ui
{
// Places the visible CControlBar children of frame along the edges of *rest
// (client coordinates), in the order of the children, and leaves in *rest what
// they do not take.
void PlaceControlBars(HWND frame, RECT* rest);
} // namespace gf::ui
