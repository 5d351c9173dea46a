#pragma once
// The folder browser the preview view lays over itself for "Open Main Image": the
// folder pane on the left, the thumbnail grid of the current folder on the right,
// "Folder Up", "Load Manually" and a small close button. A double-clicked image
// becomes the main image. Every finished listing hands the folder's image files
// to the main frame as the Quick Access list. The folder, the scroll offset and
// the highlighted entry are remembered in the profile section "browser".

#include "browser/MultipleSelBrowserPath.h"
#include "browser/MultipleSelectorBrowser.h"
#include "platform/base/Collections.h"
#include "resources/DialogItems.h"
#include "ui/controls/BlackDlg.h"
#include "views/PreviewSeams.h"

class CGlowFurnaceView;

class CBrowserDlg : public CBlackPaneDlg, public IPreviewBrowser
{
public:
    static constexpr UINT IDD = 224;
    static constexpr int kPathPlaceholder = IDC_BROWSER_PATH_FRAME;
    static constexpr int kGridPlaceholder = IDC_BROWSER_GRID_FRAME;

    explicit CBrowserDlg(CWnd* parent = nullptr);
    ~CBrowserDlg() override;

    // --- IPreviewBrowser ---
    // Creates the dialog as a child of the view over the whole view and shows it.
    BOOL CreateOverView(CView* view) override;
    CWnd* GetWindow() override { return this; }
    void HandleMouseWheel(UINT flags, short delta, CPoint point) override;
    void GetSelectedFiles(CStringArray& files) override;

    // Saves "browser"/"init", "offset" and, with selected, "selected".
    void SaveSettings(BOOL selected);
    // Esc and Enter are swallowed; the paging keys and F5 go to the grid.
    BOOL PreTranslateMessage(MSG* msg) override;

    CMultipleSelectorBrowser m_wndGrid;
    CMultipleSelBrowserPath m_wndPath;
    CGlowFurnaceView* m_pView = nullptr;
    CString m_strStart;
    CStringArray m_arrFiles;
    // The mount table both panes read the drives from.
    CString m_strMountTable = CString(u"/proc/self/mounts");

protected:
    BOOL OnInitDialog() override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnGridNotify(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnFolderUp();
    void OnClose();
    void OnLoadManually();
    void OnPreview();
    void OnAddFavorite();
    DECLARE_MESSAGE_MAP()

    // What the owner view is asked; a test stands in for the view here.
    virtual void CloseInOwner();
    virtual void OpenInOwner(const CString& path);
    // The file-open dialog of "Load Manually": TRUE with path set.
    virtual BOOL AskForImageFile(const CString& folder, CString& path);

private:
    int PathPaneWidth() const;
};
