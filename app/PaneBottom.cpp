/*
 * Hosts one thumbnail strip that fills the pane. A list handed over before the window exists waits
 * in m_arrPending, and OnInitDialog passes it to the strip; after that, lists go straight to the
 * strip. When the strip reports SB_ENDSCROLL through WM_HSCROLL, its selected path becomes the
 * document's main image. Wheel turns go to the strip only while the pane is shown.
 */
#include "app/PaneBottom.h"

#include "document/GlowFurnaceDoc.h"

BEGIN_MESSAGE_MAP(CPaneBottom, CBlackPaneDlg)
ON_WM_SIZE()
ON_MESSAGE(WM_HSCROLL, OnStripNotify)
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CPaneBottom::CPaneBottom(CWnd* parent) : CBlackPaneDlg(IDD, parent) {}

BOOL CPaneBottom::OnInitDialog()
{
    CBlackPaneDlg::OnInitDialog();
    m_wndStrip.m_bDragOut = 1;
    RECT client;
    GetClientRect(&client);
    // The strip covers the whole client area, and OnSize keeps it that way.
    m_wndStrip.Create(client, this);
    // m_arrPending is not emptied here.
    if (m_arrPending.GetSize() > 0)
        m_wndStrip.SetFiles(m_arrPending);
    return TRUE;
}

void CPaneBottom::SetFileList(const CStringArray& files, BOOL clear)
{
    if (clear)
        m_wndStrip.ClearSelection();
    // Cleared on every call, before the window test, so even a list that has to wait ends the busy
    // look.
    m_wndStrip.m_bBusy = 0;
    if (m_hWnd && m_wndStrip.m_hWnd)
    {
        m_wndStrip.SetFiles(files);
        return;
    }
    // Only the latest list is the folder's: an earlier one is not kept beside it.
    m_arrPending.RemoveAll();
    m_arrPending.Append(files);
}

void CPaneBottom::SetTitle(const CString& text)
{
    m_wndStrip.SetTitle(text);
}

void CPaneBottom::SelectByName(const CString& path)
{
    m_wndStrip.SelectByName(path);
    m_wndStrip.EnsureSelectionVisible();
}

void CPaneBottom::InvalidateStrip(BOOL erase)
{
    if (m_wndStrip.m_hWnd)
        m_wndStrip.Invalidate(erase);
}

void CPaneBottom::SetBusy(BOOL busy)
{
    m_wndStrip.SetBusy(busy);
}

int CPaneBottom::HandleMouseWheel(UINT flags, short delta, POINT screenPoint)
{
    // Returning 0 lets OnMouseWheel fall back to DefWindowProc.
    if (!m_hWnd || !IsWindowVisible())
        return 0;
    m_wndStrip.WheelIfInside(flags, delta, screenPoint);
    return 1;
}

void CPaneBottom::OnSize(UINT type, int cx, int cy)
{
    if (m_wndStrip.m_hWnd)
        m_wndStrip.MoveWindow(0, 0, cx, cy, TRUE);
    CBlackDlg::OnSize(type, cx, cy);
}

LRESULT CPaneBottom::OnStripNotify(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == SB_ENDSCROLL)
    {
        const CString path = m_wndStrip.GetSelectedPath();
        if (m_pDocument)
        {
            // The crop is reset before the load, so the new image does not start with the previous
            // one's crop.
            m_pDocument->ResetMainImageCrop();
            m_pDocument->LoadMainImage(path, 0);
        }
    }
    // The message still reaches DefWindowProc, whether or not a load happened.
    return DefWindowProc(WM_HSCROLL, wParam, lParam);
}

BOOL CPaneBottom::OnMouseWheel(UINT flags, short delta, CPoint pt)
{
    if (HandleMouseWheel(flags, delta, pt))
        return TRUE;
    return static_cast<BOOL>(
        DefWindowProc(WM_MOUSEWHEEL, MAKEWPARAM(flags, static_cast<WORD>(delta)), MAKELPARAM(pt.x, pt.y)));
}
