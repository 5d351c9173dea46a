#pragma once
// CBlackScrollBar: the dark scroll bar of the workspace, the preview and the
// mask canvas. It is a system "ScrollBar" control, which keeps the range, page
// and position (its owners set and read it with the scroll-information
// messages), while the painting and all mouse tracking are its own: a press
// runs a nested message loop while the mouse is captured, sending the owner
// WM_VSCROLL or WM_HSCROLL (SB_LINEUP/DOWN, SB_THUMBTRACK, SB_THUMBPOSITION,
// SB_ENDSCROLL) as a system scroll bar does. The owner's handlers run inside
// that loop: the bar may be destroyed by them, which ends the loop at once.

#include "platform/ui/ControlObjects.h"

class CBlackScrollBar : public CScrollBar
{
public:
    // Part codes of the hit test.
    enum HitPart
    {
        HitNone = 0,
        HitArrow1 = 60,
        HitArrow2 = 61,
        HitPageBefore = 62,
        HitPageAfter = 63,
        HitThumb = 64
    };
    static constexpr UINT kRepeatTimer = 23345;

    // Where the parts lie along the bar (client coordinates), from the scroll info.
    struct Layout
    {
        int min = 0, max = 0, page = 0, pos = 0;
        int start = 0, end = 0;           // along the bar
        int crossStart = 0, crossEnd = 0; // across it
        int thumbLength = 0;
        int arrow1End = 0;   // end of the first arrow
        int arrow2Start = 0; // start of the second arrow
        int savedThumbStart = 0;
        int thumbStart = 0, thumbEnd = 0;
        int trackLength = 0; // the thumb's travel
        int travelStart = 0;
        RECT client{};
        int lastHit = HitNone;
        bool vertical = true;
    };

    CBlackScrollBar() = default;
    ~CBlackScrollBar() override;

    // Creates the system scroll bar (SBS_VERT for an upright one) as a child of parent.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // a * b / c rounded to the nearest, halves away from zero; -1 when c is 0 or the result overflows.
    static int MulDiv(int a, int b, int c);
    // The layout of a bar with this client rectangle and scroll info. A range with
    // min > max is taken as empty and a page larger than the range as the range.
    static Layout Calc(const RECT& client, bool vertical, int min, int max, int page, int pos);
    // The part at v along the bar.
    static int HitTest(const Layout& layout, int v);
    // The position the thumb stands for when it starts at thumbStart.
    static int PositionAt(const Layout& layout, int thumbStart);

    // The layout of the last paint (or of the drag under way).
    const Layout& GetLayout() const { return m_layout; }
    // Recomputes the layout from the window and the system control's scroll info.
    void RecalcLayout();
    // True while a tracking loop runs.
    bool IsTracking() const { return m_nesting > 0; }

    DECLARE_MESSAGE_MAP()

protected:
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnPrintClient(WPARAM, LPARAM);
    LRESULT OnEraseBkgndMessage(WPARAM, LPARAM) { return 1; }
    LRESULT OnEnableMessage(WPARAM, LPARAM);
    LRESULT OnContextMenuMessage(WPARAM, LPARAM);
    LRESULT OnSetFocusMessage(WPARAM, LPARAM) { return 0; }
    LRESULT OnButtonDown(WPARAM, LPARAM);
    LRESULT OnSetScrollInfo(WPARAM, LPARAM);
    LRESULT OnGetScrollInfo(WPARAM, LPARAM);
    LRESULT OnReflectedScroll(WPARAM, LPARAM) { return 0; }

private:
    struct Tracking
    {
        BOOL inside = FALSE;
        RECT rect{};
        int command = 0; // 0 line up/left, 1 line down/right, 4 thumb
        UINT_PTR timer = 0;
        int offset = 0;
        int prevThumbStart = 0;
        int prevPos = 0;
        int newPos = 0;
        HWND hwnd = nullptr;
        BOOL thumbDrag = FALSE;
        int startPos = 0; // the position before the press, for a thumb taken back
        Layout* layout = nullptr;
    };
    void Notify(int code, int pos);
    // False when the bar was destroyed meanwhile (then nothing of it may be touched).
    bool Alive(const bool& alive) const { return alive; }
    void RunTracking(CPoint pt, UINT flags);
    bool TrackArrow(const MSG& msg, bool& alive);
    bool TrackThumb(const MSG& msg, bool& alive);
    void MoveThumb(int thumbStart, bool& alive);
    void Paint(HDC dc);
    void RepaintNow();

    Layout m_layout;
    Tracking* m_tracking = nullptr;
    int m_nesting = 0;
    bool* m_alive = nullptr; // the running loop's flag, cleared by the destructor
};
