#pragma once
// The dialog base of the dark theme. It removes the system caption and frame,
// paints its own title strip, close cross and panel, lets the user drag the
// window by its top 30 pixels, and on initialisation replaces the template's
// push buttons, check boxes, radio buttons, client-edge edits and trackbars
// by themed wrappers and moves the children to make room for the title and the
// bottom button row. Helpers address the wrappers by control id.
// CBlackPaneDlg is the variant for the content of docking panes (child windows).

#include "platform/base/String.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"

#include <vector>

class CDC;
class CBlackSlider;
class CGlowFurnaceDoc; // the document a pane shows, set by the main frame

class CBlackDlg : public CDialog
{
public:
    CBlackDlg(UINT templateId, CWnd* parent = nullptr);
    ~CBlackDlg() override;

    // The wrapper with the id; null when there is none (no standard control is returned).
    CWnd* FindControl(int id) const;
    // The wrapper with the id, else the dialog's standard item.
    HWND GetItem(int id) const;
    void SetItemId(int id, int newId);
    // 0 when there is no wrapper.
    int EnableItem(int id, BOOL enable);
    void ShowItem(int id, int showCommand);
    void SetItemText(int id, LPCTSTR text);
    CString GetItemText(int id) const;
    // The text as a number after leading blanks and tabs (0 when it starts with none).
    double GetItemDouble(int id) const;
    void SetItemReadOnly(int id, BOOL readOnly);
    void InitSlider(int id, int min, int max, int pos, int mode);
    int SetSliderPos(int id, int pos);
    // -1 when there is no slider wrapper.
    int GetSliderPos(int id) const;
    void EnableSlider(int id, BOOL enable);
    void SetSliderJogMode(int id, int jog, int unbounded, float sensitivity);
    // 0 when either id has no wrapper.
    int LinkSliderEdit(int sliderId, int editId, double scale, int offset);
    void EnableCloseBox(int enabled) { m_bCloseEnabled = enabled; }
    void SetTitleHighlight(int highlight);
    static void DrawLine(CDC* dc, int x1, int y1, int x2, int y2, COLORREF colour);

    RECT m_rcOutline{0, 0, 0, 0};
    int m_nTitleHighlight = 0;
    HBRUSH m_brPanel = nullptr;
    int m_bBottomRow = 1;
    HFONT m_fontCaption = nullptr;
    RECT m_rcSubclass{0, 0, 0, 0};
    RECT m_rcClose{0, 0, 0, 0};
    int m_bCloseHover = 0;
    int m_bPaneMode = 0;
    int m_bDestroyOnClose = 0;
    int m_bCloseEnabled = 1;
    int m_nPaintedWidth = 0;
    int m_nPaintedHeight = 0;
    std::vector<CWnd*> m_wrappers;

protected:
    void PreSubclassWindow() override;
    BOOL OnInitDialog() override;
    LRESULT OnCtlColorStatic(WPARAM, LPARAM);
    BOOL OnEraseBkgnd(HDC dc);
    void OnPaint();
    LRESULT OnButtonDown(WPARAM, LPARAM);
    LRESULT OnMove(WPARAM, LPARAM);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    CBlackSlider* FindSlider(int id) const;
    void ReplaceControls();
    void Layout();
    void Paint(CDC* dc);
};

class CBlackPaneDlg : public CBlackDlg
{
public:
    CBlackPaneDlg(UINT templateId, CWnd* parent = nullptr);
    // The modeless dialog from the stored template as a child of parent.
    BOOL Create(CWnd* parent);
    using CBlackDlg::Create;
    BOOL OnInitDialog() override;
    // Esc and Enter are never dialog keys in a pane.
    BOOL PreTranslateMessage(MSG* msg) override;
    void SetDocument(CGlowFurnaceDoc* document) { m_pDocument = document; }

    CGlowFurnaceDoc* m_pDocument = nullptr;
    UINT m_nTemplateId;
};
