// The Objects pane.

#include "app/PaneDlg.h"

#include "document/GlowFurnaceDoc.h"
#include "flow/GraphMaster.h"
#include "flow/NodeRegistry.h"
#include "imaging/FileProblem.h"
#include "imaging/ISImageEx.h"
#include "objects/common/UserData.h"
#include "plugins/PluginManager.h"

#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/files/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "resources/CommandIds.h"
#include "resources/DialogItems.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace
{
// Used by the message map and by OnSize, which lays the button out with the other upper controls.
constexpr UINT kOpenMainImageButton = IDC_OBJECTS_OPEN_MAIN_IMAGE;
// Kind and plug-in icons are drawn at 80x50; the black icon for an unreadable library file is
// 160x100.
constexpr int kKindIconW = 80, kKindIconH = 50;
constexpr int kLibraryIconW = 160, kLibraryIconH = 100;

// A kind or plug-in while the lists are built.
struct PaneObjectEntry
{
    CISImageEx icon;
    CString name, tags, description;
    BYTE category = 0;
    int type = 0;
};

// The position after the last folder separator of a path; paths may carry
// either separator.
int PaneLastSeparator(const CString& path)
{
    // ReverseFind gives -1 when the character is absent, so the result is -1 only when neither
    // separator occurs. For example, "a/b\c.fcp" gives 3.
    return std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
}

std::filesystem::path PaneFsPath(const CString& path)
{
    // Converts through UTF-8 for the std::filesystem copy and remove calls below.
    return std::filesystem::path(path.ToUtf8());
}

// The whole configuration the Objects pane gives each of its lists.
void ConfigurePaneList(CMultipleSelector& list)
{
    // Each list has fixed 30-pixel rows, one column, a border and a search box, so the three lists
    // look alike.
    list.m_bFixedHeight = TRUE;
    list.m_nFixedHeight = 30;
    list.m_nPopSteps = 0;
    list.m_bBorder = TRUE;
    list.m_bShowSearch = TRUE;
    list.SetExpandHeight(0);
    list.m_nColumns = 1;
}
} // namespace

BEGIN_MESSAGE_MAP(CPaneDlg, CBlackPaneDlg)
ON_WM_SIZE()
ON_MESSAGE(WM_HSCROLL, OnHScrollMessage)
ON_MESSAGE(WM_TIMER, OnTimerMessage)
ON_WM_MOUSEWHEEL()
ON_COMMAND(kOpenMainImageButton, OnOpenMainImage)
ON_COMMAND(cmd::kLibraryRemoveItem, RemoveLibraryItem)
ON_COMMAND(cmd::kLibraryImport, OnImportCommand)
ON_COMMAND(cmd::kLibraryExport, ExportComponent)
END_MESSAGE_MAP()

CPaneDlg::CPaneDlg(CWnd* parent) : CBlackPaneDlg(IDD, parent) {}

void CPaneDlg::DoDataExchange(CDataExchange* dx)
{
    CBlackPaneDlg::DoDataExchange(dx);
    // Each list later takes the place of its placeholder frame through CreateAtPlaceholder.
    DDX_Control(dx, IDC_OBJECTS_BLOCKS_HEAD, m_wndCaptionBlocks);
    DDX_Control(dx, IDC_OBJECTS_BLOCKS_FRAME, m_wndPlaceBlocks);
    DDX_Control(dx, IDC_OBJECTS_LIBRARY_HEAD, m_wndCaptionLibrary);
    DDX_Control(dx, IDC_OBJECTS_LIBRARY_FRAME, m_wndPlaceLibrary);
    DDX_Control(dx, IDC_OBJECTS_PROCESSING_HEAD, m_wndCaptionProcessing);
    DDX_Control(dx, IDC_OBJECTS_PROCESSING_FRAME, m_wndPlaceProcessing);
    DDX_Control(dx, IDC_OBJECTS_PREVIEW_FRAME, m_wndPlacePreview);
}

BOOL CPaneDlg::OnInitDialog()
{
    CBlackPaneDlg::OnInitDialog();
    // The preview window is laid over its placeholder, which is then hidden.
    m_wndPreview.CreateOver(this, &m_wndPlacePreview);
    m_wndPlacePreview.ShowWindow(SW_HIDE);
    // Each list is configured before it is created at its placeholder.
    ConfigurePaneList(m_wndProcessing);
    m_wndProcessing.CreateAtPlaceholder(this, &m_wndPlaceProcessing);
    ConfigurePaneList(m_wndBlocks);
    m_wndBlocks.CreateAtPlaceholder(this, &m_wndPlaceBlocks);
    ConfigurePaneList(m_wndLibrary);
    m_wndLibrary.CreateAtPlaceholder(this, &m_wndPlaceLibrary);
    // The commands of this menu (remove, import, export) arrive through the message map.
    m_wndLibrary.m_nMenuId = kLibraryMenu;
    FillObjectLists();
    LoadUserLibrary();
    return TRUE;
}

int CPaneDlg::DataVersion() const
{
    // With no host, version 1 is used; the value selects the user-data folder of the library.
    return m_pHost ? m_pHost->GetDataVersion() : 1;
}

// ---- Lists ----

void CPaneDlg::FillObjectLists()
{
    // Both lists are emptied first, so a second call rebuilds them rather than adding to them.
    m_wndProcessing.RemoveAll();
    m_wndBlocks.RemoveAll();
    m_wndProcessing.m_bDragOut = TRUE;
    m_wndBlocks.m_bDragOut = TRUE;
    // One 24-bit scratch bitmap is reused: each kind or plug-in draws into its bits, and the entry
    // copies it. If Create returns non-zero, both lists stay empty.
    CISImageEx icon;
    if (icon.Create(kKindIconW, kKindIconH, 24) != 0)
        return;
    // The document's engine describes the kinds; a pane without a document asks one of its own.
    std::unique_ptr<CGraphMaster> own;
    CGraphMaster* flow = m_pDocument ? &m_pDocument->m_Flow : nullptr;
    if (!flow)
    {
        own = std::make_unique<CGraphMaster>();
        flow = own.get();
    }
    std::vector<std::unique_ptr<PaneObjectEntry>> entries;
    // Type ids start at 2, so ids 0 and 1 are never listed.
    for (int type = 2; type < CGraphMaster::GetNodeTypeCount(); ++type)
    {
        // An id without a class would come back as the factory's stand-in.
        if (!FindNodeClass(type))
            continue;
        auto e = std::make_unique<PaneObjectEntry>();
        // Fills the entry's name, tags, description and category and draws the icon into the
        // scratch bits; a false return skips the kind.
        if (!flow->GetNodeTypeInfo(type, icon.GetBits(), kKindIconW, kKindIconH, e->name, e->tags,
                                   e->description, e->category))
            continue;
        e->icon.CopyFrom(&icon);
        e->type = type;
        entries.push_back(std::move(e));
    }
    // The plug-ins found at start-up: the libraries are not loaded again here.
    if (const CPluginManager* plugins = CPluginManager::GetInstalled())
        for (int i = 0; i < plugins->GetCount(); ++i)
        {
            const CPluginInfo* info = plugins->GetAt(i);
            auto e = std::make_unique<PaneObjectEntry>();
            // Every plug-in gets the tag "plugin", its library path as description and the single
            // id kPluginId, so OnHScrollMessage shows no help for it.
            CPluginManager::GetPluginIcon(info->m_strPath, icon.GetBits(), kKindIconW, kKindIconH);
            e->icon.CopyFrom(&icon);
            e->name = info->m_strName;
            e->tags = u"plugin";
            e->description = info->m_strPath;
            // Only the low byte of the category is kept. Category 0 goes to Image Processing; any
            // other value goes to Building Blocks.
            e->category = static_cast<BYTE>(info->m_nCategory & 0xFF);
            e->type = kPluginId;
            entries.push_back(std::move(e));
        }
    // By name, UTF-16 code unit by code unit (every capital before every small
    // letter); equal names keep their order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a->name.str() < b->name.str(); });
    // Items are added in sorted order, each to the list chosen by its category.
    for (const auto& e : entries)
        (e->category == 0 ? m_wndProcessing : m_wndBlocks)
            .AddItem(&e->icon, e->name, e->tags, e->description, e->type, FALSE);
}

// The extension is cut first, then the folder. For example, "C:\lib\blur.fcp" becomes "blur" and
// then "Blur".
CString CPaneDlg::LibraryItemName(const CString& path)
{
    CString name = path;
    const int dot = name.ReverseFind(u'.');
    if (dot >= 0)
        name = name.Left(dot);
    const int slash = PaneLastSeparator(name);
    if (slash >= 0)
        name = name.Mid(slash + 1);
    // Only an ASCII a to z first letter is changed; any other first character stays as it is.
    if (!name.IsEmpty() && name[0] >= u'a' && name[0] <= u'z')
        name.SetAt(0, static_cast<TCHAR>(name[0] - u'a' + u'A'));
    return name;
}

BOOL CPaneDlg::ReadLibraryThumbnail(const CString& path, CISImageEx& icon)
{
    CFile file;
    // A file that does not open returns FALSE before anything is read.
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary))
        return FALSE;
    try
    {
        CArchive ar(&file, CArchive::load);
        int magic = 0;
        ar >> magic;
        // The first int must equal kComponentMagic, the same check ImportComponent makes.
        if (magic != kComponentMagic)
            return FALSE;
        CString stored;
        // The stored name is read only to step past it; the thumbnail follows it in the file.
        ar >> stored;
        CISImageEx::Serialize(icon, ar);
        // A picture that deserialises with no pixels also counts as a failure.
        return !icon.IsEmpty();
    }
    catch (const CMemoryException&)
    {
        throw; // not a damaged file: the caller says memory ran out
    }
    catch (const std::bad_alloc&)
    {
        // Rethrown for the same reason as the CMemoryException above.
        throw;
    }
    catch (const CException&)
    {
    }
    catch (const std::exception&)
    {
    }
    // A damaged header or picture: listed with the empty icon.
    icon.Clear();
    return FALSE;
}

void CPaneDlg::LoadUserLibrary()
{
    m_wndLibrary.RemoveAll();
    m_wndLibrary.m_bDragOut = TRUE;
    CStringArray files;
    // Lists the *.fcp files of the "Library" folder under the GlowFurnace user data for
    // DataVersion().
    CUserData(u"GlowFurnace", DataVersion()).ListFolderFiles(u"Library", u"fcp", files);
    // The out-of-memory message is shown once per load, however many files run out.
    bool toldMemory = false;
    for (int i = 0; i < static_cast<int>(files.GetSize()); ++i)
    {
        const CString& path = files[i];
        CISImageEx icon;
        BOOL read = FALSE;
        try
        {
            read = ReadLibraryThumbnail(path, icon);
        }
        catch (const std::bad_alloc&) // CMemoryException too
        {
            // A partly read picture is dropped, and the black icon below replaces it.
            icon.Clear();
            if (!toldMemory)
                AfxMessageBox(FileProblemText(path, FileProblem::OutOfMemory), MB_OK | MB_ICONEXCLAMATION);
            toldMemory = true;
        }
        if (!read)
        {
            // The empty icon: black, never the allocator's leftovers.
            icon.Create(kLibraryIconW, kLibraryIconH, 24);
            icon.FillColor(RGB(0, 0, 0));
        }
        // The description holds the full path; ExportComponent and RemoveLibraryItem read it back
        // as the file to copy or delete. Tags are empty and the id is 0.
        m_wndLibrary.AddItem(&icon, LibraryItemName(path), CString(), path, 0, FALSE);
    }
}

void CPaneDlg::RefreshUserLibrary()
{
    LoadUserLibrary();
    m_wndLibrary.ClearSearch();
    // The reload works before the window exists; only the repaint needs the window.
    if (m_wndLibrary.m_hWnd)
        m_wndLibrary.Invalidate(FALSE);
}

// ---- Library commands ----

void CPaneDlg::ImportComponent(const CString& given)
{
    CString path = given;
    if (path.IsEmpty())
    {
        // The folder last used for import or export is kept under Document/outLibGroup and shared
        // by both commands.
        const CString folder = GetProfileString(u"Document", u"outLibGroup", u"");
        CFileDialog dialog(TRUE, u"*.box", u"*.box", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                           u"Glow-Furnace Component file|*.box||", this);
        dialog.m_ofn.lpstrTitle = u"Import Component file";
        dialog.m_ofn.lpstrInitialDir = folder;
        if (dialog.DoModal() != IDOK)
            return;
        path = dialog.GetPathName();
    }
    const int slash = PaneLastSeparator(path);
    // Also stored when the path came from the caller rather than from the dialog.
    if (slash >= 0)
        WriteProfileString(u"Document", u"outLibGroup", path.Left(slash));
    CString name = slash >= 0 ? path.Mid(slash + 1) : CString();
    const int dot = name.ReverseFind(u'.');
    if (dot >= 0)
        name = name.Left(dot);

    CString stored;
    {
        // The file lives in an inner block, so it is closed before copy_file reads the same path.
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::typeBinary))
            return;
        int magic = 0;
        BOOL readable = TRUE;
        try
        {
            CArchive ar(&file, CArchive::load);
            ar >> magic;
            // The stored name is read only after the magic matches.
            if (magic == kComponentMagic)
                ar >> stored;
        }
        catch (const CException&)
        {
            readable = FALSE;
        }
        // The magic is tested before readable. A file whose first int cannot be read keeps magic 0
        // and gets the error box; a good magic followed by a cut-short name returns silently.
        if (magic != kComponentMagic)
        {
            AfxMessageBox(u"Error\nThis is not correct Glow-Furnace Component file", MB_OK);
            return;
        }
        if (!readable)
            return; // a header cut short: as good as no stored name
    }
    // An empty stored name ends the import with no message.
    if (stored.IsEmpty())
        return;
    // The library copy is named after the imported file's title with the extension .fcp, whatever
    // extension the source has.
    const CString target =
        CUserData(u"GlowFurnace", DataVersion()).GetFolder(u"Library") + u"/" + name + u".fcp";
    // Asks only when the target exists; any answer but Yes keeps the existing item.
    if (CUserData::FileExists(target) && AfxMessageBox(u"Library Item Exist\nLibrary Item under the name '" +
                                                           name + u"' already exists.\nReplace?",
                                                       MB_YESNO) != IDYES)
        return;
    // The error_code overload does not throw on failure, and the list is reloaded from disk either
    // way.
    std::error_code ec;
    std::filesystem::copy_file(PaneFsPath(path), PaneFsPath(target),
                               std::filesystem::copy_options::overwrite_existing, ec);
    RefreshUserLibrary();
}

void CPaneDlg::ExportComponent()
{
    const int selected = m_wndLibrary.GetSelectedIndex();
    // Library items carry their file path as description (see LoadUserLibrary).
    const CString source = m_wndLibrary.GetItemDescription(selected);
    if (selected < 0 || source.IsEmpty())
        return;
    const CString folder = GetProfileString(u"Document", u"outLibGroup", u"");
    // The suggested file name is the item's listed name.
    CFileDialog dialog(FALSE, u"*.box", m_wndLibrary.GetItemName(selected),
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, u"Glow-Furnace Component File (*.box)|*.box||",
                       this);
    dialog.m_ofn.lpstrTitle = u"Export Component";
    dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    const int slash = PaneLastSeparator(path);
    if (slash >= 0)
        WriteProfileString(u"Document", u"outLibGroup", path.Left(slash));
    std::error_code ec;
    // Overwriting is allowed because OFN_OVERWRITEPROMPT has already asked the user.
    std::filesystem::copy_file(PaneFsPath(source), PaneFsPath(path),
                               std::filesystem::copy_options::overwrite_existing, ec);
}

void CPaneDlg::RemoveLibraryItem()
{
    const int selected = m_wndLibrary.GetSelectedIndex();
    const CString path = m_wndLibrary.GetItemDescription(selected);
    if (selected < 0 || path.IsEmpty())
        return;
    if (AfxMessageBox(u"Remove Library Item\nDo you want to delete the item '" +
                          m_wndLibrary.GetItemName(selected) + u"' ?",
                      MB_YESNO) != IDYES)
        return;
    std::error_code ec;
    // The file is deleted by path and the list is rebuilt from the folder, not edited in place.
    std::filesystem::remove(PaneFsPath(path), ec);
    RefreshUserLibrary();
}

// ---- What the frame hands over ----

void CPaneDlg::SetSearchText(const CString& text, BOOL onlyIfChanged)
{
    // The same text and flag go to all three lists.
    m_wndProcessing.HighlightMatches(text, onlyIfChanged);
    m_wndLibrary.HighlightMatches(text, onlyIfChanged);
    m_wndBlocks.HighlightMatches(text, onlyIfChanged);
}

void CPaneDlg::SetQuickAccessFiles(const CStringArray& files, const CString& folder)
{
    // Reset on every call and set only when the folder differs from the last one. The same folder
    // twice gives 1, then 0. The files are replaced either way.
    m_bQuickChanged = 0;
    if (folder != m_strQuickFolder)
        m_bQuickChanged = 1;
    m_strQuickFolder = folder;
    m_arrQuickFiles.RemoveAll();
    for (int i = 0; i < static_cast<int>(files.GetSize()); ++i)
        m_arrQuickFiles.Add(files[i]);
}

void CPaneDlg::RefreshMainImagePreview()
{
    // Nothing happens before the preview window exists or without a document.
    if (m_pDocument && m_wndPreview.m_hWnd)
        m_wndPreview.SetImage(m_pDocument->GetMainImage(), TRUE);
}

int CPaneDlg::HandleMouseWheel(UINT flags, short delta, POINT screen)
{
    if (!m_hWnd || !IsWindowVisible())
        return 0;
    // Short-circuits: the first list that takes the wheel ends the search, and the library is
    // tried last. The result is 1 even if no list took it, so the frame does not pass the wheel
    // on.
    if (!m_wndProcessing.WheelIfInside(flags, delta, screen) &&
        !m_wndBlocks.WheelIfInside(flags, delta, screen))
        m_wndLibrary.WheelIfInside(flags, delta, screen);
    return 1;
}

// The frame passes the wheel on as a message to the pane.
BOOL CPaneDlg::OnMouseWheel(UINT flags, short delta, CPoint pt)
{
    if (HandleMouseWheel(flags, delta, pt))
        return TRUE;
    return static_cast<BOOL>(
        DefWindowProc(WM_MOUSEWHEEL, MAKEWPARAM(flags, static_cast<WORD>(delta)), MAKELPARAM(pt.x, pt.y)));
}

void CPaneDlg::ShowObjectHelp(const CString& description, const CString& name)
{
    if (m_pHost)
        m_pHost->ShowHelp(description, name, CString(), 1);
}

// ---- Messages ----

void CPaneDlg::OnOpenMainImage()
{
    if (HWND main = m_pHost ? m_pHost->GetMainWindow() : nullptr)
        ::SendMessage(main, WM_COMMAND, cmd::kOpenMainImage, reinterpret_cast<LPARAM>(m_hWnd));
    if (m_pDocument)
        m_pDocument->FocusPreviewView();
}

LRESULT CPaneDlg::OnHScrollMessage(WPARAM wParam, LPARAM lParam)
{
    // The preview and the lists report to the pane through WM_HSCROLL, with their own HWND in
    // lParam.
    const HWND from = reinterpret_cast<HWND>(lParam);
    if (LOWORD(wParam) == SB_ENDSCROLL && from)
    {
        if (from == m_wndPreview.m_hWnd && m_pDocument)
        {
            // Mask editing is applied before crop editing.
            m_pDocument->ApplyMaskEditing();
            m_pDocument->ApplyCropEditing();
        }
        else if (from == m_wndProcessing.m_hWnd || from == m_wndBlocks.m_hWnd)
        {
            CMultipleSelector& list = from == m_wndProcessing.m_hWnd ? m_wndProcessing : m_wndBlocks;
            const int selected = list.GetSelectedIndex();
            const CString description = list.GetItemDescription(selected);
            const CString name = list.GetItemName(selected);
            const int id = list.GetItemId(selected);
            // Help is shown for kinds only; every plug-in carries kPluginId.
            if (id < kPluginId)
                ShowObjectHelp(description, name);
            // The list sets the double-click flag, and it is cleared here whether or not the host
            // adds the object, so the next single click is not read as a double click.
            if (list.m_bDoubleClicked)
            {
                if (m_pHost && m_pHost->IsDoubleClickAdd())
                    m_pHost->AddObject(id, description, name);
                list.m_bDoubleClicked = FALSE;
            }
            // List notifications stop here; a notification from the preview falls through to
            // DefWindowProc.
            return 0;
        }
    }
    return DefWindowProc(WM_HSCROLL, wParam, lParam);
}

LRESULT CPaneDlg::OnTimerMessage(WPARAM wParam, LPARAM)
{
    // The timer is killed before the base handler runs, so each timer fires only once.
    KillTimer(static_cast<UINT_PTR>(wParam));
    CBlackPaneDlg::OnTimer(static_cast<UINT_PTR>(wParam));
    return 0;
}

void CPaneDlg::OnImportCommand()
{
    ImportComponent(CString());
}

void CPaneDlg::PlaceChild(HWND child, int top, int height, int width)
{
    if (!child)
        return;
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    ::MoveWindow(child, r.left, top, width - 2 * r.left, height, TRUE);
}

void CPaneDlg::OnSize(UINT type, int cx, int cy)
{
    CBlackPaneDlg::OnSize(type, cx, cy);
    if (!m_wndCaptionProcessing.m_hWnd)
        return;
    // Sizes are floored at 100, so a very small pane does not give the lists negative heights.
    const int W = std::max(cx, 100), H = std::max(cy, 100);
    auto place = [&](HWND w) -> RECT
    {
        RECT r{0, 0, 0, 0};
        if (w)
        {
            ::GetWindowRect(w, &r);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        }
        return r;
    };
    // The upper controls keep their top and height.
    for (HWND w :
         {::GetDlgItem(m_hWnd, kOpenMainImageButton), m_wndCaptionProcessing.m_hWnd, m_wndPreview.m_hWnd})
    {
        const RECT r = place(w);
        PlaceChild(w, r.top, r.bottom - r.top, W);
    }
    if (!m_wndProcessing.m_hWnd)
        return;
    // T is the processing list's current top; the height below it is split into three equal bands.
    const int T = place(m_wndProcessing.m_hWnd).top;
    const RECT libCaption = place(m_wndCaptionLibrary.m_hWnd);
    const RECT blocksCaption = place(m_wndCaptionBlocks.m_hWnd);
    // C is the library caption's height plus a 5-pixel gap. It is used for both lower lists.
    const int C = (libCaption.bottom - libCaption.top) + 5;
    // For example, H=600, T=150 and a 20-pixel caption give S=150 and C=25. Processing runs from
    // 150 to 300. The Blocks caption sits at 300 and its list runs from 325 to 450. The Library
    // caption sits at 450 and its list runs from 475 to 600.
    const int S = (H - T) / 3;
    PlaceChild(m_wndProcessing.m_hWnd, T, S, W);
    PlaceChild(m_wndCaptionBlocks.m_hWnd, T + S, blocksCaption.bottom - blocksCaption.top, W);
    PlaceChild(m_wndBlocks.m_hWnd, T + S + C, S - C, W);
    PlaceChild(m_wndCaptionLibrary.m_hWnd, T + 2 * S, libCaption.bottom - libCaption.top, W);
    PlaceChild(m_wndLibrary.m_hWnd, T + 2 * S + C, S - C, W);
}
