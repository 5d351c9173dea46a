#pragma once
// CMultipleSelBrowserPath: the folder pane at the left of the folder browser
// dialog. A custom-drawn list of 16-pixel rows: the Desktop and Pictures folders,
// the drives (the top level's roots: home, "/", removable and network mounts)
// and the chain of folders down to the current folder, each folder of the chain
// opened to its sub-folders. A click opens the row's folder in the coupled
// thumbnail browser and rebuilds the tree around it; a click on the selected row
// folds or unfolds it. The selected row's star adds the folder to the browser's
// favourites. Runs on the UI thread only.
//
// Paths are POSIX: every folder row ends in "/". The chain starts at the longest
// drive root that is a prefix of the path; a row's depth is counted from the row
// it was opened under, so a drive root nested in another one (home under "/")
// is still a top row.

#include "browser/DriveRoots.h"
#include "imaging/ISImageEx.h"
#include "platform/base/Collections.h"
#include "platform/base/String.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Wnd.h"

#include <functional>
#include <vector>

class CMultipleSelectorBrowser;

class CMultipleSelBrowserPath : public CWnd
{
public:
    static constexpr UINT kControlId = 123457;
    static constexpr int kRowHeight = 16;

    CMultipleSelBrowserPath();
    ~CMultipleSelBrowserPath() override;

    BOOL CreateAtPlaceholder(CWnd* parent, CWnd* placeholder, int rightEdge);
    void LoadIcons();
    void SelectPath(const CString& path);
    void Rebuild(const CString& path);
    void EnsureSelectedVisible();
    BOOL ScrollByWheel(UINT flags, short delta, POINT screenPoint);
    void ClearHover();

    // --- What a row shows ---
    int GetRowCount() const { return static_cast<int>(m_arrEntries.GetSize()); }
    const CString& GetRowText(int row) const { return m_arrEntries[row]; }
    int GetRowDepth(int row) const;
    bool IsDriveRow(int row) const;
    // The text drawn for a row: the drive's "Label (path)" or path, a folder's own name.
    CString GetRowName(int row) const;
    // 0 drive, 1 folder, 2 favourite folder, 3 special folder.
    int GetRowIcon(int row) const;
    int RowFromPoint(POINT pt) const;
    // The folder a row stands for (the special rows give their folders).
    CString RowFolder(int row) const;

    int m_nPressedRow = -1;
    POINT m_ptDown{0, 0};
    POINT m_ptLast{0, 0};
    HCURSOR m_hGrabCursor = nullptr;
    CMultipleSelectorBrowser* m_pBrowser = nullptr;
    RECT m_rcStar{};
    CISImageEx m_imgStar1;
    CISImageEx m_imgStar2;
    BOOL m_bStarHot = 0;
    BOOL m_bBarHot = 0;
    BOOL m_bThumbDrag = 0;
    RECT m_rcThumb{};
    int m_nGrab = 0;
    BOOL m_bTrackLeave = 0;
    CString m_strMyPictures;
    CString m_strDesktop;
    BOOL m_bPressed = 0;
    int m_nScroll = 0;
    CStringArray m_arrEntries;
    // One element per listed drive: its label (empty for none), beside m_arrDrives.
    CStringArray m_arrLabels;
    CStringArray m_arrDrives;
    int m_nHotRow = -1;
    int m_nMinScroll = 10;
    int m_nSelected = -1;
    BOOL m_bExpanded = 1;
    CImageList m_imlIcons;

    // The mount table the drives are read from (read once per rebuild, never probed).
    CString m_strMountTable = CString(u"/proc/self/mounts");
    // The volume label of a drive root; empty when it has none. Unset: no labels.
    std::function<CString(const BrowserDriveRoot&)> m_volumeLabel;

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    void OnMouseMove(UINT flags, CPoint pt);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
    void OnRButtonDown(UINT flags, CPoint pt);
    LRESULT OnSetCursorMessage(WPARAM, LPARAM);
    void OnTimer(UINT_PTR id);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void Paint(CDC* dc, const RECT& client);
    void AddFolderChain(CString path);
    // Selects the first row whose text is folder and opens it; false when there is none.
    bool FindAndExpand(const CString& folder);
    void InsertSubFolders(const CString& folder, int after);
    void AddRow(const CString& text, int depth, bool drive, int at = -1);
    bool ScrollBarShown() const { return m_nMinScroll < 0; }
    RECT BarRect() const;
    int ThumbLength() const;
    void ClampScroll();
    void Repaint();
    void RedrawNow();

    std::vector<int> m_arrDepth;
    std::vector<BYTE> m_arrIsDrive;
};
