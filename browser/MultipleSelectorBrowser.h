#pragma once
// CMultipleSelectorBrowser: the folder thumbnail browser. A custom-drawn child
// window showing the sub-folders and image files of one folder as a grid of
// captioned cells, with a bar of favourite folders along its bottom edge, a
// type-to-search filter and a large preview of one image. Thumbnails come from a
// pool of 200 filled by a loader thread (the CThread part). Without a window the
// same object lists and collects a folder's image files for the batch dialog and
// the preview view.
//
// Paths are POSIX: every listed folder ends in "/", an up entry is the current
// folder followed by "..", and the top level shows the Desktop and Pictures
// folders and the drive roots (see DriveRoots.h).

#include "browser/BrowserEntry.h"
#include "browser/BrowserThumbPool.h"
#include "browser/DriveRoots.h"
#include "flow/Thread.h"
#include "imaging/ISImageEx.h"
#include "platform/base/Collections.h"
#include "browser/ThumbLoaderThread.h"
#include "platform/base/String.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Wnd.h"

#include <atomic>
#include <memory>

class CMultipleSelBrowserPath; // the coupled folder path pane

class CMultipleSelectorBrowser : public CWnd, public CThumbLoaderThread
{
public:
    static constexpr int kPoolSize = 200;
    static constexpr UINT kControlId = 123456;

    CMultipleSelectorBrowser();
    ~CMultipleSelectorBrowser() override;

    // --- Listing and navigation ---
    void ListFolder(CString folder);
    void CollectFolder(CString folder);
    void OpenFolder(CString path, BOOL sync);
    void FolderUp();
    void Refresh();
    void ApplySearch();
    void AddEntry(const CString& path, BOOL isFolder);
    void ClearEntries();
    static BOOL IsImageFile(const CString& path);
    static BOOL IsRawFile(const CString& path);
    int GetSelectedIndex() const { return m_nSelected; }
    void GetSelectedFiles(CStringArray& out) const;
    int GetEntryCount() const { return static_cast<int>(m_arrEntries.size()); }
    const BrowserEntry& GetEntry(int i) const { return *m_arrEntries[static_cast<size_t>(i)]; }
    // Why the folder asked for could not be listed (shown under its entries);
    // empty when it was listed.
    const CString& GetFolderNote() const { return m_strFolderNote; }
    // True while the top level (special folders and drives) is shown.
    bool IsTopLevel() const { return m_bTopLevel; }
    // Ascending by lower-case path, equal keys in their found order.
    static void SortPaths(CStringArray& paths);
    // The caption of an entry: the last part of its path ("Home" for the home folder).
    CString EntryCaption(const BrowserEntry& entry) const;

    // --- Favourites ---
    void AddFavorite(const CString& folder, POINT screenPoint);
    BOOL IsFavorite(const CString& folder) const;
    BOOL SerializeFavorites(BOOL load);
    // The favourites file: the common application-data folder + "browseravg.fav".
    static CString FavoritesPath();
    // CSIDL 0 (Desktop) and 39 (My Pictures); empty when there is none.
    static CString GetSpecialFolder(int csidl);

    // --- Window ---
    BOOL CreateAtPlaceholder(CWnd* parent, CWnd* placeholder, int leftOffset);
    void LoadIcons();
    void UpdateLayout();
    BOOL ScrollByWheel(short delta);
    void PageUp();
    void PageDown();
    void ScrollHome();
    void ScrollEnd();
    BOOL PreTranslateMessage(MSG* msg) override;
    int HitTest(POINT pt) const;
    BOOL RemoveFavoriteAt(POINT pt);
    void NotifyParent(int code, int index);
    // Cell width and row height for the client width.
    int CellWidth() const;
    int RowHeight() const;

    // --- Thumbnails and preview ---
    void DrawThumbnail(CDC* dc, const RECT& cell, const CString& path);
    void RequestThumbnail(const CString& path);
    void ClearPool();
    void TogglePreview(int index);
    static void DrawShadow(CDC* dc, const RECT& rect, int size);

    // Listing state.
    std::vector<std::unique_ptr<BrowserEntry>> m_arrEntries;
    CString m_strFolder;
    CString m_strFolderNote;
    CString m_strSearch;
    int m_nSelected = 0;
    int m_nHot = -1;
    int m_nScroll = 0;
    CStringArray m_arrFavorites;
    CStringArray* m_pFilesOut = nullptr;
    CStringArray* m_pFoldersOut = nullptr;
    CMultipleSelBrowserPath* m_pPathPane = nullptr;
    CString m_strDesktop;
    CString m_strMyPictures;
    // The mount table the drives are read from.
    CString m_strMountTable = CString(u"/proc/self/mounts");

    // Window state.
    int m_nColumns = 4;
    float m_fCellAspect = 0.75f;
    int m_nMinScroll = 10;
    CISImageEx m_imgStar;
    CISImageEx m_imgStarLit;
    CISImageEx m_imgFolder;
    CISImageEx m_imgFolderUp;
    HCURSOR m_hGrabCursor = nullptr;
    BOOL m_bSearchSelected = 1;
    RECT m_rcEsc{};
    RECT m_rcBar{};
    RECT m_rcThumb{};
    BOOL m_bBarHot = 0;
    BOOL m_bThumbDrag = 0;
    int m_nThumbGrab = 0;
    BOOL m_bPressed = 0;
    POINT m_ptPress{0, 0};
    int m_nLastY = 0;
    BOOL m_bOpenedByDblClk = 0;
    int m_nFavHot = -1;
    RECT m_rcFavRemove{};
    BOOL m_bFavRemoveHot = 0;
    int m_nRemoveIndex = -1;
    int m_nRemoveCountdown = 0;
    int m_nBlinkIndex = -1;
    int m_nBlinkCountdown = 0;
    int m_nFlyIn = 0;
    POINT m_ptFlyFrom{0, 0};
    BOOL m_bTrackingLeave = 0;
    // The period timer 1 was last started with (0: not running).
    UINT m_nTimerPeriod = 0;

    // Thumbnails and preview.
    CISImageEx m_imgPreview;
    CString m_strPreviewStatus;
    CISImageEx m_imgBusy;

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    void OnLButtonDblClk(UINT flags, CPoint pt);
    void OnRButtonDown(UINT flags, CPoint pt);
    void OnMouseMove(UINT flags, CPoint pt);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnSetCursorMessage(WPARAM, LPARAM);
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void Paint(CDC* dc, const RECT& client);
    int DrawEntry(CDC* dc, const RECT& cell, int index);
    void DrawScrollBar(CDC* dc, const RECT& client);
    void DrawFavoritesBar(CDC* dc, const RECT& client);
    void DrawSearchBar(CDC* dc, const RECT& client);
    void DrawPreview(CDC* dc, const RECT& client);
    void StartTimer(UINT period);
    // The offset lies beyond an end the spring-back returns from.
    bool OutOfBounds() const;
    void ListTopLevel(bool withSpecialFolders);
    bool IsDriveRoot(const CString& folderWithSlash) const;
    CString ParentOf(const CString& path) const;
    void Repaint();
    int ClientWidth() const;
    int ClientHeight() const;
    void WriteFavorites();

    bool m_bTopLevel = false;
    bool m_bFavoritesWriteReported = false;
};
