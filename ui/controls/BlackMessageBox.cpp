#include "ui/controls/BlackMessageBox.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Sound.h"
#include "resources/StringTable.h"

#include <atomic>
#include <utility>

namespace
{
constexpr UINT kTemplate = 134;
constexpr int kTitle = 205;
constexpr int kBody = 209;
constexpr int kLeft = 138;
constexpr int kMiddle = IDCANCEL;
constexpr int kRight = IDOK;

// One place of the button row: its new id and string (0: template text), or hidden.
struct Place
{
    bool shown;
    int id;
    UINT text;
};

struct Row
{
    Place left, middle, right;
};

// By the type's low four bits; 0 and 6 to 15 show the single OK button.
Row RowFor(UINT type)
{
    const Place hidden{false, 0, 0};
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {hidden, {true, IDCANCEL, 268}, {true, IDOK, 277}};
    case MB_ABORTRETRYIGNORE:
        return {{true, IDRETRY, 278}, {true, IDABORT, 267}, {true, IDIGNORE, 273}};
    case MB_YESNOCANCEL:
        return {{true, IDCANCEL, 268}, {true, IDNO, 275}, {true, IDYES, 281}};
    case MB_YESNO:
        return {hidden, {true, IDNO, 275}, {true, IDYES, 281}};
    case MB_RETRYCANCEL:
        return {hidden, {true, IDCANCEL, 268}, {true, IDRETRY, 278}};
    default:
        return {hidden, hidden, {true, IDOK, 0}};
    }
}
} // namespace

CBlackMessageBox::CBlackMessageBox(CWnd* parent, const CString& text, const CString& caption, UINT type,
                                   UINT helpId)
    : CBlackDlg(kTemplate, parent), m_strText(text), m_strCaption(caption), m_nType(type), m_nHelpId(helpId)
{
    if (m_strCaption.IsEmpty() && parent)
        m_strCaption = AfxGetAppName();
}

void CBlackMessageBox::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    DDX_Control(dx, kBody, m_body);
    DDX_Control(dx, kTitle, m_title);
}

BOOL CBlackMessageBox::OnInitDialog()
{
    CBlackDlg::OnInitDialog();
    SetWindowText(m_strCaption);
    CString title = m_strCaption;
    CString body = m_strText;
    const int split = m_strText.Find(u'\n');
    if (split >= 1)
    {
        title = m_strText.Left(split);
        body = m_strText.Mid(split + 1);
    }
    ::SetWindowText(m_title.m_hWnd, title);
    ::SetWindowText(m_body.m_hWnd, body);
    SetWindowContextHelpId(m_hWnd, m_nHelpId);
    if (!(m_nType & MB_NOBEEP))
        MessageBeep(m_nType & MB_ICONMASK);
    // The layout pass moves the tall body into the bottom row, where it overlaps
    // the buttons; it must not paint over them.
    SetWindowLong(m_body.m_hWnd, GWL_STYLE, GetWindowLong(m_body.m_hWnd, GWL_STYLE) | WS_CLIPSIBLINGS);
    const Row row = RowFor(m_nType);
    // The places are taken by their template ids before any id changes.
    const std::pair<HWND, Place> places[] = {
        {GetItem(kLeft), row.left}, {GetItem(kMiddle), row.middle}, {GetItem(kRight), row.right}};
    for (const auto& [button, place] : places)
    {
        if (!button)
            continue;
        ::ShowWindow(button, place.shown ? SW_SHOW : SW_HIDE);
        if (!place.shown)
            continue;
        if (place.text)
            ::SetWindowText(button, gf::res::FindString(place.text));
        SetWindowLong(button, GWLP_ID, place.id);
    }
    return TRUE;
}

BOOL CBlackMessageBox::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != 0)
        return CBlackDlg::OnCommand(wParam, lParam);
    const UINT id = LOWORD(wParam);
    if (id == IDHELP)
        return TRUE; // the help system has no page for a message box
    if (id != 0xFFFF)
    {
        EndDialog(static_cast<int>(id));
        return TRUE;
    }
    return CBlackDlg::OnCommand(wParam, lParam);
}

namespace gf::theme
{
namespace
{
std::atomic<MainWindowLookup> g_mainWindow{nullptr};
} // namespace

void SetMainWindowLookup(MainWindowLookup lookup)
{
    g_mainWindow = lookup;
}

MainWindowLookup GetMainWindowLookup()
{
    return g_mainWindow.load();
}

HWND MainWindow()
{
    const MainWindowLookup lookup = g_mainWindow;
    HWND main = lookup ? lookup() : nullptr;
    return IsWindow(main) ? main : nullptr;
}

HWND MessageBoxOwner()
{
    if (HWND active = GetActiveWindow())
        return active;
    HWND main = MainWindow();
    return main ? GetLastActivePopup(main) : nullptr;
}

void InstallMessageBox()
{
    SetMessageBoxHook([](const CString& text, UINT type) {
        HWND owner = MessageBoxOwner();
        CWnd* parent = CWnd::FromHandlePermanent(owner);
        CWnd wrapper; // an owner not made through CWnd is lent for the box's life
        if (owner && !parent && wrapper.Attach(owner))
            parent = &wrapper;
        CBlackMessageBox box(parent, text, parent ? CString() : AfxGetAppName(), type, AfxMessageBoxHelpId());
        const int answer = static_cast<int>(box.DoModal());
        if (wrapper.m_hWnd)
            wrapper.Detach();
        return answer;
    });
}
} // namespace gf::theme
