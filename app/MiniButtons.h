#pragma once
// A row of small picture buttons under the Adjustment pane's editor: toggles
// that stay on or off and plain buttons, each with a tooltip. A click sends
// WM_COMMAND with the button's command id to the notify window, which asks
// TakeClickedButton which one it was. A disabled button is drawn greyed and
// takes no clicks.

#include "platform/gdi/DC.h"
#include "platform/ui/ControlObjects.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Wnd.h"

#include <functional>
#include <vector>

// What the toggle row and the "Add Parameters Group" button (CMiniButton) share.
namespace gf::minibutton
{
// Creates `wnd` as a visible child (id `id`) over the placeholder's rectangle in the
// parent's client coordinates, hides the placeholder and makes the parent the notify window.
BOOL CreateAtPlaceholder(CWnd& wnd, CWnd* parent, CWnd* placeholder, UINT id, CWnd*& notify);
// Answers WM_PAINT: `paint` draws the whole client area through an off-screen DC.
LRESULT PaintBuffered(CWnd& wnd, const std::function<void(CDC*, const RECT&)>& paint);
// Asks for WM_MOUSELEAVE unless `tracking` says it has been asked for already.
void TrackLeave(CWnd& wnd, BOOL& tracking);
} // namespace gf::minibutton

class CMiniButtons : public CWnd
{
public:
    static constexpr UINT kControlId = 123456;
    static constexpr int kDisabled = 10; // added to a disabled button's state
    static constexpr COLORREF kBack = RGB(112, 117, 131);

    CMiniButtons() = default;

    // A visible child over the placeholder's rectangle; hides the placeholder.
    BOOL CreateAtPlaceholder(CWnd* parent, CWnd* placeholder);
    // The pictures: a strip of imageWidth-wide pictures, magenta transparent.
    void LoadImages(UINT bitmapId, int imageWidth);
    void AddButton(LPCTSTR tooltip, UINT command, BOOL toggle);
    void EnableButton(int index, BOOL enable);
    void SetButtonState(int index, int value);
    // The state without the disabled marker; -1 for no such button.
    int GetButtonState(int index) const;
    BOOL IsButtonEnabled(int index) const;
    int GetButtonCount() const { return static_cast<int>(m_arrIds.size()); }
    // The last clicked button, once; -1 afterwards.
    int TakeClickedButton();
    // The enabled button under the point, or -1.
    int HitTest(POINT p) const;
    int GetHeight() const { return m_nTopMargin + m_nImageHeight + 1; }
    RECT GetButtonRect(int index) const;
    // Draws the row into dc over client.
    void Paint(CDC* dc, const RECT& client);

    BOOL PreTranslateMessage(MSG* msg) override;

    CImageList m_images;
    CWnd* m_pNotify = nullptr;
    std::vector<int> m_arrIds;
    std::vector<int> m_arrToggle;
    std::vector<int> m_arrState;
    int m_nClicked = -1;
    COLORREF m_clrBack = kBack;
    int m_nImageHeight = 12;
    int m_nButtonWidth = 16;
    CToolTipCtrl m_tips;
    int m_nPressed = -1;
    int m_nHover = -1;
    BOOL m_bTracking = FALSE;
    int m_nTopMargin = 2;
    int m_nLeftMargin = 5;

protected:
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnErase(WPARAM, LPARAM) { return 0; }
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    BOOL InRange(int index) const { return index >= 0 && index < GetButtonCount(); }
};
