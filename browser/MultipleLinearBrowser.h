#pragma once
// CMultipleLinearBrowser: the Quick Access strip. A custom-drawn child window
// showing one row of thumbnails of the files its pane hands it, scrolled sideways
// with two edge arrows (held: repeated), by dragging the row, or by the wheel the
// pane forwards. A click selects a file and tells the parent (WM_HSCROLL,
// SB_ENDSCROLL, posted); pulled up or down out of the row, a loaded thumbnail is
// dragged across the screen and dropped on the program's window under the pointer
// with WM_DROP_IMAGEFILE. Thumbnails of the cells on screen come from a pool of 50
// filled by the strip's own loader thread (the CThread part), 200 ms between
// passes. While the list is empty a title line shows; while busy (the folder
// browser lies over the preview) the strip looks grey and ignores the mouse.

#include "browser/ThumbLoaderThread.h"
#include "browser/BrowserThumbPool.h"
#include "flow/Thread.h"
#include "imaging/ISImageEx.h"
#include "platform/base/Collections.h"
#include "platform/base/String.h"
#include "platform/gdi/DC.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Wnd.h"

#include <atomic>
#include <memory>

class CMultipleLinearBrowser : public CWnd, public CThumbLoaderThread
{
public:
    static constexpr int kPoolSize = 50;
    static constexpr UINT kControlId = 123456;

    CMultipleLinearBrowser();
    ~CMultipleLinearBrowser() override;

    BOOL Create(const RECT& rect, CWnd* parent);
    void SetFiles(const CStringArray& files);
    void SetTitle(const CString& title);
    void SetBusy(BOOL busy);
    CString GetSelectedPath() const;
    BOOL SelectByName(const CString& name);
    void EnsureSelectionVisible();
    void ClearSelection();
    BOOL WheelIfInside(UINT flags, short delta, POINT screenPoint);
    static BOOL IsRawFile(const CString& path);

    // Index of the file at a client point: -1 for an empty list, else clamped.
    int IndexFromPoint(POINT pt) const;
    int GetFileCount() const { return static_cast<int>(m_arrFiles.GetSize()); }


    int m_nCellWidth = 0;
    int m_nCellHeight = 0;
    int m_nScroll = 0;
    double m_dScale = 0.75;
    int m_nPoolSize = kPoolSize;
    CISImageEx m_imgPlaceholder;
    BOOL m_bBusy = 0;
    BOOL m_bDragOut = 0;
    CISImageEx m_imgSaveProject;
    std::unique_ptr<CImageList> m_pDragImage;
    BOOL m_bDragging = 0;
    POINT m_ptDrag{0, 0};
    CString m_strDrop;
    CString m_strTitle;
    CStringArray m_arrFiles;
    RECT m_rcLeftArrow{};
    RECT m_rcRightArrow{};
    BOOL m_bPressed = 0;
    int m_nSelected = -1;
    int m_nPrevSelected = -1;
    int m_nHotArrow = -1;
    int m_nPressedArrow = -1;
    POINT m_ptDown{0, 0};
    int m_nLastX = 0;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(HDC dc);
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnMouseMove(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void Paint(CDC* dc, const RECT& client);
    void DrawCell(CDC* dc, const RECT& frame, int index);
    void DrawArrow(CDC* dc, const RECT& client, bool right);
    void UpdateCellSize();
    void Clamp();
    void RevealSelection();
    void RedrawNow();
    void Repaint();
    int ClientWidth() const;
    void StartDrag();
    void Drop();
    void NotifySelection();

};
