#pragma once
// CPaneDlg: the content of the "Images" pane. A small preview of the main image
// with "Open Main Image", the object kinds and plug-ins in two icon lists
// ("Image Processing" and "Building Blocks") and the user's saved components
// ("User Library"), each an icon selector whose items drag onto the workspace.
// Clicking a kind shows its help; double-clicking adds it when the application
// allows it. The library list's menu removes, imports and exports components.
// The pane also keeps the Quick Access file list on behalf of the main frame.

#include "app/ObjectsPaneHost.h"
#include "browser/MultipleSelector.h"
#include "ui/controls/BlackDlg.h"
#include "ui/controls/HeadStatic.h"
#include "ui/controls/PreviewWnd.h"

#include "platform/base/Collections.h"
#include "platform/base/String.h"

class CISImageEx;

class CPaneDlg : public CBlackPaneDlg
{
public:
    static constexpr UINT IDD = 233;
    static constexpr int kComponentMagic = 333444;
    static constexpr int kPluginId = 0xFFFFFF;
    static constexpr UINT kLibraryMenu = 292;

    explicit CPaneDlg(CWnd* parent = nullptr);

    void SetHost(CObjectsPaneHost* host) { m_pHost = host; }

    // Builds the two kind lists from the flow's kinds and the plug-ins found at start-up.
    void FillObjectLists();
    // Rebuilds the "User Library" list from <Documents>/GlowFurnace/Library/*.fcp.
    void LoadUserLibrary();
    // LoadUserLibrary, then the list's search text is cleared and it repaints.
    void RefreshUserLibrary();
    // Copies a component file into the user library; an empty path asks for one.
    void ImportComponent(const CString& path);
    void ExportComponent();
    void RemoveLibraryItem();
    // The find text for the three lists (HighlightMatches).
    void SetSearchText(const CString& text, BOOL onlyIfChanged);
    void SetQuickAccessFiles(const CStringArray& files, const CString& folder);
    const CStringArray& GetQuickAccessFiles() const { return m_arrQuickFiles; }
    int IsQuickAccessChanged() const { return m_bQuickChanged; }
    // Shows the document's main image fitted in the preview.
    void RefreshMainImagePreview();
    // Offers a wheel turn to the lists; 0 while the pane is hidden.
    int HandleMouseWheel(UINT flags, short delta, POINT screen);
    // Shows the help of a kind in the Quick Help pane.
    void ShowObjectHelp(const CString& description, const CString& name);

    // The name a library file is listed under: its title with the first letter
    // (a to z) upper-cased.
    static CString LibraryItemName(const CString& path);
    // Reads a library file's thumbnail into icon; FALSE (icon empty) when the file
    // does not open, has another magic or a damaged header. Memory that runs out
    // is no damage: CMemoryException (or std::bad_alloc) reaches the caller.
    static BOOL ReadLibraryThumbnail(const CString& path, CISImageEx& icon);

    CStringArray m_arrQuickFiles;
    CString m_strQuickFolder;
    int m_bQuickChanged = 0;
    CMultipleSelector m_wndProcessing;
    CMultipleSelector m_wndLibrary;
    CMultipleSelector m_wndBlocks;
    CHeadStatic m_wndCaptionBlocks;
    CStatic m_wndPlaceBlocks;
    CHeadStatic m_wndCaptionLibrary;
    CStatic m_wndPlaceLibrary;
    CHeadStatic m_wndCaptionProcessing;
    CStatic m_wndPlaceProcessing;
    CStatic m_wndPlacePreview;
    CPreviewWnd m_wndPreview;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnHScrollMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnTimerMessage(WPARAM wParam, LPARAM lParam);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
    void OnOpenMainImage();
    void OnImportCommand();
    DECLARE_MESSAGE_MAP()

private:
    // Moves a child to (its left, top) with the pane's width less twice its left.
    void PlaceChild(HWND child, int top, int height, int width);
    int DataVersion() const;

    CObjectsPaneHost* m_pHost = nullptr;
};
