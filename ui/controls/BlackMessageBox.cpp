#include "ui/controls/BlackMessageBox.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Sound.h"
#include "resources/DialogItems.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>
#include <utility>

namespace
{
constexpr UINT kTemplate = 134;
constexpr int kTitle = IDC_MSGBOX_TITLE;
constexpr int kBody = IDC_MSGBOX_TEXT;
constexpr int kLeft = IDC_MSGBOX_LEFT_BUTTON;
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

std::u16string TextOf(HWND control)
{
    std::u16string text(static_cast<size_t>(::GetWindowTextLength(control)) + 1, u'\0');
    text.resize(static_cast<size_t>(::GetWindowText(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

int WidthOf(HWND control)
{
    RECT r{};
    ::GetWindowRect(control, &r);
    return r.right - r.left;
}

bool IsBreak(char16_t c)
{
    return c == u' ' || c == u'\n' || c == u'\r';
}

// Calls `word` with the start and length of every run of characters between blanks and line breaks.
template <typename Word>
void ForEachWord(const std::u16string& text, Word word)
{
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && IsBreak(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsBreak(text[i]))
            ++i;
        if (i > start)
            word(start, i - start);
    }
}

// The control's text measured and, with a width given, rewritten in the control's font:
// gives the width of its widest word, and shortens in the middle every word wider than `fit`.
int MeasureWords(HWND control, int fit = -1)
{
    const std::u16string text = TextOf(control);
    HDC dc = ::GetDC(control);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessage(control, WM_GETFONT, 0, 0)));
    int widest = 0;
    std::u16string out;
    size_t copied = 0;
    ForEachWord(text,
                [&](size_t start, size_t length)
                {
                    RECT need{0, 0, 0, 0};
                    ::DrawText(dc, text.c_str() + start, static_cast<int>(length), &need,
                               DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
                    widest = std::max<int>(widest, need.right - need.left);
                    if (fit < 0 || need.right - need.left <= fit)
                        return;
                    out += text.substr(copied, start - copied);
                    out += gf::CompactPath(dc, std::u16string_view(text).substr(start, length), fit);
                    copied = start + length;
                });
    ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
    if (copied > 0)
        ::SetWindowText(control, (out + text.substr(copied)).c_str());
    return widest;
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
    FitLongWords();
    FitBody();
    return TRUE;
}

// A word longer than its line (a path, most often) would be cut where the line ends: the
// box widens for it, up to three quarters of the screen's width, and a word that still
// does not fit is shortened in its middle.
void CBlackMessageBox::FitLongWords()
{
    HWND body = m_body.m_hWnd, title = m_title.m_hWnd;
    const int missing = std::max(MeasureWords(body) - WidthOf(body), MeasureWords(title) - WidthOf(title));
    RECT box{};
    ::GetWindowRect(m_hWnd, &box);
    const int grow =
        std::min(missing, std::max(0, GetSystemMetrics(SM_CXSCREEN) * 3 / 4 - static_cast<int>(box.right - box.left)));
    if (grow > 0)
    {
        RECT b{};
        ::GetWindowRect(body, &b);
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        {
            RECT c{};
            ::GetWindowRect(child, &c);
            POINT at{c.left, c.top};
            ::ScreenToClient(m_hWnd, &at);
            // The texts widen; the buttons right of the body's left edge keep their place from the right.
            if (child == body || child == title)
                ::MoveWindow(child, at.x, at.y, c.right - c.left + grow, c.bottom - c.top, TRUE);
            else if (c.top >= b.top && c.left > b.left)
                ::MoveWindow(child, at.x + grow, at.y, c.right - c.left, c.bottom - c.top, TRUE);
        }
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, box.right - box.left + grow, box.bottom - box.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    MeasureWords(body, WidthOf(body));
    MeasureWords(title, WidthOf(title));
}

// The body wrapped at its width may need more lines than the template's box holds: the box
// grows by what is missing, its buttons moving down with its bottom edge.
void CBlackMessageBox::FitBody()
{
    HWND body = m_body.m_hWnd;
    RECT r{};
    ::GetWindowRect(body, &r);
    std::u16string text(static_cast<size_t>(::GetWindowTextLength(body)) + 1, u'\0');
    text.resize(static_cast<size_t>(::GetWindowText(body, text.data(), static_cast<int>(text.size()))));
    HDC dc = ::GetDC(body);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessage(body, WM_GETFONT, 0, 0)));
    RECT need{0, 0, r.right - r.left, 0};
    ::DrawText(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::ReleaseDC(body, dc);
    // The buttons' row lies below the body.
    int rowTop = INT_MAX;
    for (int id : {kLeft, kMiddle, kRight, IDYES, IDNO, IDRETRY, IDABORT, IDIGNORE})
        if (HWND button = GetItem(id); button && ::IsWindowVisible(button))
        {
            RECT b{};
            ::GetWindowRect(button, &b);
            rowTop = std::min<int>(rowTop, b.top);
        }
    if (rowTop == INT_MAX)
        rowTop = r.bottom;
    const int gap = 6;
    const int bodyBottom = static_cast<int>(r.top + (need.bottom - need.top));
    const int grow = std::max(0, bodyBottom + gap - rowTop);
    POINT topLeft{r.left, r.top};
    ::ScreenToClient(m_hWnd, &topLeft);
    // The body ends above the buttons (it no longer reaches into their row).
    const int bodyHeight = std::max<int>(static_cast<int>(need.bottom - need.top), rowTop + grow - gap - r.top);
    ::MoveWindow(body, topLeft.x, topLeft.y, r.right - r.left, bodyHeight, TRUE);
    if (grow == 0)
        return;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        RECT c{};
        ::GetWindowRect(child, &c);
        if (child == body || c.top < rowTop)
            continue;
        POINT at{c.left, c.top};
        ::ScreenToClient(m_hWnd, &at);
        ::MoveWindow(child, at.x, at.y + grow, c.right - c.left, c.bottom - c.top, TRUE);
    }
    // Grown where it stands: it is placed over its owner once it is set up.
    RECT w{};
    ::GetWindowRect(m_hWnd, &w);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, w.right - w.left, w.bottom - w.top + grow,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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
