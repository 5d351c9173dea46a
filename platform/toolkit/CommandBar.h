#pragma once
// CCommandBar: a bar of controls (buttons, menu-bar items, a combo box) in a
// window of its own: the base of the menu bar and the toolbars. It lays its
// controls out in a row or a column, draws them through the paint manager,
// tracks the hot control (its tooltip, and its prompt in the frame's status
// bar), sends a clicked button's command to its owner as WM_COMMAND, and lets
// the owner's update handlers (CCmdUI) enable, check and press its buttons at
// idle time.
//
// CBarControl: one control of a bar.

#include "platform/base/Geometry.h"
#include "platform/base/String.h"
#include "platform/toolkit/PaintManager.h"
#include "platform/ui/CmdUI.h"

#include <memory>
#include <vector>

// Control types; a WM_NOTIFY from a control names its type (NMBARCONTROL).
enum BarControlType
{
    xtpControlButton = 1,
    xtpControlPopup = 2,
    xtpControlEdit = 4,
    xtpControlComboBox = 5,
    xtpControlCustom = 7
};

// The toolkit asks the bar's owner for a control of its own while it builds a
// bar from a resource (wParam 0, lParam the request). An owner that makes one
// sets `control` (the bar takes it) and answers 1.
#define WM_CREATECONTROL 0x285E
class CCommandBar;
class CBarControl;
struct CREATECONTROLSTRUCT
{
    UINT id;              // the command of the resource's button
    BOOL beginGroup;      // the separator before it; the owner may clear it
    CCommandBar* bar;     // the bar being built
    UINT barId;           // the bar's id (its resource id for toolbars)
    CBarControl* control; // out: the control to use, owned by the bar from then on
};

// A notification from a bar's control (WM_NOTIFY to the bar's owner).
struct NMBARCONTROL
{
    NMHDR hdr; // idFrom: the control's id
    CBarControl* control;
};

class CBarControl
{
public:
    explicit CBarControl(UINT id = 0, BarControlType type = xtpControlButton) : m_id(id), m_type(type) {}
    virtual ~CBarControl() = default;

    UINT GetID() const { return m_id; }
    BarControlType GetType() const { return m_type; }
    CString GetCaption() const { return m_caption; }
    void SetCaption(LPCTSTR text) { m_caption = text; }
    BOOL GetBeginGroup() const { return m_beginGroup; }
    void SetBeginGroup(BOOL on) { m_beginGroup = on; }
    BOOL GetEnabled() const { return m_enabled; }
    void SetEnabled(BOOL on);
    BOOL GetChecked() const { return m_checked; }
    void SetChecked(BOOL on);
    // Pressed: shown pushed in, independent of the check (the editors' tool buttons).
    BOOL GetPressed() const { return m_pressed; }
    void SetPressed(BOOL on);
    BOOL IsVisible() const { return m_visible; }
    void SetVisible(BOOL on) { m_visible = on; }
    // Did not fit into the bar.
    BOOL IsHidden() const { return m_hidden; }
    RECT GetRect() const { return m_rect; }
    CCommandBar* GetParent() const { return m_parent; }
    // Width the control wants along a horizontal bar (0: the bar's button size).
    int GetWidth() const { return m_width; }
    void SetWidth(int width) { m_width = width; }
    // Hot (under the mouse or the keyboard's choice).
    BOOL IsHot() const;

    // A control with a window of its own (a combo box) places it here.
    virtual void OnPlaced() {}
    virtual void OnAttached() {}

protected:
    friend class CCommandBar;
    void Redraw();

    UINT m_id;
    BarControlType m_type;
    CString m_caption;
    BOOL m_beginGroup = FALSE;
    BOOL m_enabled = TRUE;
    BOOL m_checked = FALSE;
    BOOL m_pressed = FALSE;
    BOOL m_visible = TRUE;
    BOOL m_hidden = FALSE;
    int m_width = 0;
    RECT m_rect{};
    CCommandBar* m_parent = nullptr;
};

// CalcDockingLayout modes.
#define LM_STRETCH 0x01
#define LM_HORZ 0x02
#define LM_HORZDOCK 0x04
#define LM_VERTDOCK 0x08
#define LM_COMMIT 0x20

class CCommandBar : public CWnd
{
public:
    CCommandBar();
    ~CCommandBar() override;

    // The bar's window, a child of parent; commands go to the owner (parent when null).
    BOOL CreateBar(CWnd* parent, UINT id, LPCTSTR title, BarPosition position, CWnd* owner = nullptr);
    CString GetTitle() const { return m_title; }
    UINT GetBarID() const { return m_barId; }
    BarPosition GetPosition() const { return m_position; }
    void SetPosition(BarPosition position);
    BOOL IsVerticalBar() const { return m_position == xtpBarLeft || m_position == xtpBarRight; }
    CWnd* GetOwner() const;
    void SetOwner(CWnd* owner) { m_owner = owner; }

    // Controls, owned by the bar.
    int GetControlCount() const { return static_cast<int>(m_controls.size()); }
    CBarControl* GetControl(int index) const;
    CBarControl* FindControl(UINT id) const;
    CBarControl* Add(std::unique_ptr<CBarControl> control);
    CBarControl* AddButton(UINT id, BOOL beginGroup = FALSE);
    void RemoveAll();
    int HitTest(POINT pt) const;
    int GetHotIndex() const { return m_hot; }

    // Lays the controls out within `length` pixels along the bar (LM_VERTDOCK: a
    // column, else a row); the bar's size. With LM_COMMIT the places are kept.
    virtual CSize CalcDockingLayout(int length, DWORD mode);
    // Its size at its edge (the row's or column's thickness and the length used).
    CSize CalcDockedSize(int length);
    // Where the body of the bar (its controls) ends; the rest is dock strip.
    RECT GetBodyRect() const { return m_body; }

    // Updates the controls' states through target (idle time).
    virtual void OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler);
    // Runs a button's command: WM_COMMAND to the owner.
    virtual void OnExecute(CBarControl* control);
    // The overflow button: the buttons that did not fit, offered as a pop-up menu.
    virtual void OnOverflow();
    BOOL HasOverflow() const { return m_overflow; }
    RECT GetOverflowRect() const { return m_overflowRect; }
    // The text of a control's tooltip (its string after the line break).
    virtual CString GetTooltip(CBarControl* control) const;
    // The tooltip control that shows the buttons' tooltips; tool id n is control n - 1.
    HWND GetToolTipWindow() const { return m_toolTip; }

    static const GfMessageMap* StaticMessageMap();

protected:
    const GfMessageMap* GetMessageMap() const override;
    void OnPaint();
    void OnMouseMove(UINT flags, CPoint pt);
    void OnLButtonDown(UINT flags, CPoint pt);
    // The second click of a quick pair is a click of its own: two on Zoom In zoom twice.
    void OnLButtonDblClk(UINT flags, CPoint pt) { OnLButtonDown(flags, pt); }
    void OnLButtonUp(UINT flags, CPoint pt);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnIdleUpdate(WPARAM, LPARAM);
    LRESULT OnSizeMessage(WPARAM, LPARAM);
    LRESULT OnCaptureChanged(WPARAM, LPARAM);
    // A press on a control: buttons wait for the release, menu-bar items open.
    virtual void OnControlPressed(int index);
    void SetHot(int index);
    void UpdateToolTips();
    // The frame that shows prompts (the top-level window).
    HWND PromptWindow() const;

    std::vector<std::unique_ptr<CBarControl>> m_controls;
    CString m_title;
    UINT m_barId = 0;
    BarPosition m_position = xtpBarTop;
    CWnd* m_owner = nullptr;
    int m_hot = -1;
    int m_pressedIndex = -1; // the button held down by the mouse
    bool m_tracking = false;
    bool m_overflow = false; // some controls did not fit
    RECT m_overflowRect{};
    RECT m_body{};
    HWND m_toolTip = nullptr;
    int m_toolCount = 0; // tool ids 1..m_toolCount may be in the tooltip
};
