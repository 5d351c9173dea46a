#pragma once
// A short-lived field over a row of the parameter editor: free text, or an
// integer kept between a minimum and a maximum while the user types. Every
// change of the text is sent to the parent as WM_INPLACE_CHANGE; losing the
// focus closes the field and, unless Esc cancelled it, sends the final text as
// WM_INPLACE_ENDEDIT. Enter (single line), Tab and a right click close it too. The
// object deletes itself when its window is gone; the parent keeps no pointer
// to it once it has lost the focus.

#include "platform/base/String.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/ControlObjects.h"
#include "ui/controls/BlackEdit.h"

class CInplaceEdit : public CEdit
{
public:
    CInplaceEdit() = default;

    // A single-line field (control id -1) with the text, the focus and the
    // selection; the text limit applies when above 0.
    BOOL Create(const RECT& rect, CWnd* parent, LPCTSTR text);
    // The same with several lines; no text limit.
    BOOL CreateMultiline(const RECT& rect, CWnd* parent, LPCTSTR text);

    BOOL PreTranslateMessage(MSG* msg) override;
    HBRUSH CtlColor(HDC dc, UINT) { return m_back.Apply(dc); }

    CFont m_font;
    int m_bNumeric = 1;
    int m_bSelectAll = 1;
    CString m_strInitial;
    int m_nRowId = 0;
    int m_bChangeGuard = 0;
    int m_nMax = 255; // 0 or less: no upper bound
    int m_nMin = 0;
    int m_nTextLimit = 0; // 0: no limit
    gf::theme::FieldColours m_back;
    int m_bMultiline = 0;
    int m_bCancelled = 0;
    // Set by the first focus loss: the field ends once, whatever follows.
    int m_bEnded = 0;

protected:
    void PostNcDestroy() override { delete this; }
    LRESULT OnKillFocusMessage(WPARAM, LPARAM);
    LRESULT OnRightDown(WPARAM, LPARAM);
    LRESULT OnCloseMessage(WPARAM, LPARAM);
    void OnChange();
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateField(const RECT& rect, CWnd* parent, LPCTSTR text, DWORD style);
    void PostClose() const;
};

namespace gf::theme
{
// Closing an in-place editor that still holds the focus hands the focus to its
// parent first, so that it reports as any focus loss does; then the window is
// destroyed. Returns what the default handling of WM_CLOSE returns, or 0 when
// the window went while reporting.
LRESULT CloseInPlace(CWnd* editor, WPARAM wParam, LPARAM lParam);
} // namespace gf::theme
