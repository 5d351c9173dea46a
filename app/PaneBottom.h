#pragma once
// The content of the "Browser" pane: the Quick Access strip, one row of
// thumbnails of the images in the folder last browsed. A click on a thumbnail
// makes that file the main image; dragging one out is the strip's own business.
// The frame's forwarders are its only callers.

#include "browser/MultipleLinearBrowser.h"
#include "platform/base/Collections.h"
#include "ui/controls/BlackDlg.h"

class CPaneBottom : public CBlackPaneDlg
{
public:
    static constexpr UINT IDD = 242;

    explicit CPaneBottom(CWnd* parent = nullptr);

    // The Quick Access list; clear: the folder changed, so the selection and the
    // scroll position go first. Before the window exists the latest list waits.
    // Handing a list over is the pane's refresh: the busy look ends.
    void SetFileList(const CStringArray& files, BOOL clear);
    void SetTitle(const CString& text);
    void SelectByName(const CString& path);
    void InvalidateStrip(BOOL erase);
    // The busy look while the folder browser lies over the preview.
    void SetBusy(BOOL busy);
    // 1 when the pane is shown and gave the wheel to the strip; 0 while hidden.
    int HandleMouseWheel(UINT flags, short delta, POINT screenPoint);

    CMultipleLinearBrowser m_wndStrip;
    CStringArray m_arrPending;

protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnStripNotify(WPARAM wParam, LPARAM lParam);
    // The frame passes its wheel on as a message: taken while shown, else passed up.
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
    DECLARE_MESSAGE_MAP()
};
