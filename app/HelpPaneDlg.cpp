// The Quick Help pane.

#include "app/HelpPaneDlg.h"

#include "platform/ui/CmdUI.h"

#include "app/PageHost.h"
#include "platform/files/Programs.h"
#include "resources/CommandIds.h"

#include <sys/stat.h>

namespace
{
// Compares only the first prefix-length characters, so a link shorter than the prefix fails;
// "mailto:x" starts with "mailto:", "mail" does not.
BOOL HelpLinkStarts(const CString& link, const char16_t* prefix)
{
    return link.Left(static_cast<int>(std::char_traits<char16_t>::length(prefix))) == prefix;
}

// Null when there is no page host or its main window no longer exists.
HWND HelpMainWindow()
{
    CPageHost* host = CPageHost::Get();
    HWND main = host ? host->GetMainWindow() : nullptr;
    return main && ::IsWindow(main) ? main : nullptr;
}
} // namespace

BEGIN_MESSAGE_MAP(CHelpPaneDlg, CBlackPaneDlg)
ON_WM_SIZE()
ON_NOTIFY(gf::html::kHtmlLinkClicked, CHelpPaneDlg::kHtmlId, OnLinkClicked)
END_MESSAGE_MAP()

CHelpPaneDlg::CHelpPaneDlg(CWnd* parent) : CBlackPaneDlg(IDD, parent) {}

BOOL CHelpPaneDlg::OnInitDialog()
{
    CBlackPaneDlg::OnInitDialog();
    RECT client;
    GetClientRect(&client);
    m_wndHtml.CreateControl(this, client, kHtmlId);
    // "index.htm" already ends in ".htm", so Show adds no ".html" to it.
    Show(CString(u"index.htm"), CString(), CString(), FALSE);
    return TRUE;
}

void CHelpPaneDlg::OnSize(UINT type, int cx, int cy)
{
    CBlackDlg::OnSize(type, cx, cy);
    // The control exists only after OnInitDialog, so size messages sent earlier are skipped.
    if (m_wndHtml.m_hWnd)
        m_wndHtml.MoveWindow(0, 0, cx, cy);
}

void CHelpPaneDlg::Show(const CString& text, const CString& title, const CString& info, BOOL objectHelp)
{
    // Callers may reach this before the dialog is created or after it is destroyed.
    if (!m_hWnd || !::IsWindow(m_hWnd))
        return;
    const CString folder = CPageHost::ProgramFolder();
    if (objectHelp)
    {
        const CString page = folder + u"/help/empty.htm";
        if (FileExists(page))
        {
            m_wndHtml.LoadFile(page);
            // Each marker over the whole fragment in turn, so a text that itself
            // carries a later marker gets that marker's text too.
            CString fragment(u"<p align=\"center\"><strong>##TITLE##</strong></p><p>##TEXT##</p>##INFO##</body>");
            // Kind names double an '&' that menus would take as an accelerator mark;
            // the page shows the name as plain text, with one.
            CString shownTitle = title;
            shownTitle.Replace(u"&&", u"&amp;");
            fragment.Replace(u"##TITLE##", shownTitle);
            fragment.Replace(u"##TEXT##", text);
            fragment.Replace(u"##INFO##", info);
            m_wndHtml.AddHtml(fragment);
        }
        // The title is recorded instead of a path, so a following page request compares against it
        // and normally reloads. The ownership flag is cleared, so links on object help cannot run
        // commands.
        m_strCurrentPage = title;
        m_bOwnHelpPage = FALSE;
        return;
    }
    // Names starting with "Plugins" resolve from the program folder itself and all others resolve
    // under help/. For example, "intro" becomes folder/help/intro.html.
    CString path = HelpLinkStarts(text, u"Plugins") ? folder + u"/" + text : folder + u"/help/" + text;
    // Only the last four characters are checked, so "a.htm" and "a.html" keep their ending while
    // "intro" gets ".html".
    const CString ending = path.Right(4);
    if (ending != u"html" && ending != u".htm")
        path += u".html";
    // A name that leads out of the page folders shows nothing new.
    path = CPageHost::ConfinePage(folder, path);
    if (path.IsEmpty())
        return;
    // A missing page falls back to the confined help index instead of showing nothing.
    if (!FileExists(path))
        path = CPageHost::ConfinePage(folder, folder + u"/help/index.htm");
    if (path.IsEmpty())
        return;
    // The page reloads only when the path changes, but a repeated request still updates the
    // ownership flag.
    if (path != m_strCurrentPage)
        m_wndHtml.LoadFile(path);
    m_strCurrentPage = path;
    // Only pages under help/ count as the program's own; a plug-in page does not.
    m_bOwnHelpPage = CPageHost::IsInFolder(folder, u"help", path);
}

void CHelpPaneDlg::OnLinkClicked(NMHDR* header, LRESULT*)
{
    auto* notify = reinterpret_cast<HtmlLinkNotify*>(header);
    if (!notify->linkText)
        return;
    // The result stays 0 for every link except web and mail addresses, which set it to 1.
    // "command:" and "print" links do nothing here, and an unmatched link is treated as a page
    // name for Show.
    notify->result = 0;
    const CString link(notify->linkText);
    if (HelpLinkStarts(link, u"http:") || HelpLinkStarts(link, u"mailto:") || HelpLinkStarts(link, u"https:"))
        notify->result = 1;
    else if (HelpLinkStarts(link, u"command:"))
        return;
    else if (link == u"manual")
    {
        if (CPageHost* host = CPageHost::Get())
            host->OpenManual();
    }
    else if (link == u"browser" || link == u"save")
    {
        // Commands that open dialogs or write files come only from our own pages.
        HWND main = HelpMainWindow();
        // This is sent synchronously with the pane's own window as lParam.
        if (main && m_bOwnHelpPage)
            ::SendMessage(main, WM_COMMAND, link == u"browser" ? cmd::kOpenMainImage : cmd::kFileSaveAs,
                          reinterpret_cast<LPARAM>(m_hWnd));
    }
    else if (link == u"print")
        return;
    else if (link == u"quicktutorial")
    {
        // The tutorial command is posted, so it runs only after this click handler has returned.
        if (HWND main = HelpMainWindow())
            ::PostMessage(main, WM_COMMAND, cmd::kShowTutorial, 0);
    }
    else
        Show(link, CString(), CString(), FALSE);
}

void CHelpPaneDlg::OpenExternal(const CString& pathOrAddress)
{
    // xdg-open gets the path or address as its only argument.
    gf::StartProgram(u"xdg-open", {pathOrAddress});
}

BOOL CHelpPaneDlg::FileExists(const CString& path)
{
    struct stat st{};
    // An empty path fails without calling stat; other paths go to stat as UTF-8.
    return !path.IsEmpty() && ::stat(path.ToUtf8().c_str(), &st) == 0;
}
