#include "platform/ui/WinApp.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "platform/ui/View.h"
#include "platform/ui/Messages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Wnd.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace
{
CWinApp* g_theApp = nullptr;
} // namespace

CWinApp* AfxGetApp()
{
    return g_theApp;
}

void CCommandLineInfo::ParseParam(const CString& text, BOOL flag, BOOL)
{
    if (flag || m_nShellCommand == FileOpen)
        return;
    m_nShellCommand = FileOpen;
    m_strFileName = text;
}

CWinApp::CWinApp()
{
    g_theApp = this;
}

CWinApp::~CWinApp()
{
    m_pDocTemplate.reset();
    if (g_theApp == this)
        g_theApp = nullptr;
}

int CWinApp::ExitInstance()
{
    return 0;
}


BOOL CWinApp::PreTranslateMessage(MSG* msg)
{
    // The main frame's menu answers its keys (Alt, F10, Alt+letter and the keys of a
    // menu lit by them) whatever window inside the frame has the keyboard.
    const bool key = msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST;
    if (key || msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN)
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd))
        {
            HWND main = frame->GetSafeHwnd();
            if (::IsWindow(main) && ::IsWindowEnabled(main) && msg->hwnd &&
                (msg->hwnd == main || ::IsChild(main, msg->hwnd)) && frame->PreTranslateMenuKey(msg))
                return TRUE;
        }
    // A key inside the main frame meets the frame's accelerators before the control
    // with the keyboard gets its say (a pane's dialog keys, a control's own keys), so
    // the frame's commands work wherever the focus is. A key that types a character
    // still goes to that control first, and to the accelerators after it; so do the
    // keys of a view, which handles its own before its frame, and the editing keys of a
    // box that edits text (Ctrl+C copies the box's text, not the frame's selection).
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && !gf::ui::TypesCharacter(*msg) &&
        !dynamic_cast<CView*>(CWnd::FromHandlePermanent(msg->hwnd)) && !gf::ui::IsTextBoxEditingKey(*msg))
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd))
        {
            HWND main = frame->GetSafeHwnd();
            if (frame->GetAccelTable() && ::IsWindow(main) && ::IsWindowEnabled(main) && msg->hwnd &&
                (msg->hwnd == main || ::IsChild(main, msg->hwnd)) &&
                ::TranslateAccelerator(main, frame->GetAccelTable(), msg))
                return TRUE;
        }
    return CWnd::WalkPreTranslateTree(nullptr, msg);
}

int CWinApp::PlainMessageBox(LPCTSTR text, UINT type)
{
    std::fprintf(stderr, "%s: %s\n", CString(AfxGetAppName()).ToUtf8().c_str(), CString(text).ToUtf8().c_str());
    switch (type & MB_TYPEMASK)
    {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

int CWinApp::DoMessageBox(LPCTSTR text, UINT type, UINT)
{
    return PlainMessageBox(text, type);
}

BOOL CWinApp::OnCmdMsg(UINT id, int code, void* extra)
{
    // The recent files.
    if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + m_nMaxRecent)
    {
        const int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
        if (code == CN_UPDATE_COMMAND_UI && extra)
        {
            auto* cmdUI = static_cast<CCmdUI*>(extra);
            if (id == ID_FILE_MRU_FILE1)
                UpdateRecentFileMenu(cmdUI);
            else
                cmdUI->Enable(index < static_cast<int>(gf::ui::GetRecentFileList(m_nMaxRecent).size()));
            return TRUE;
        }
        if (code != CN_COMMAND)
            return FALSE;
        if (index >= static_cast<int>(gf::ui::GetRecentFileList(m_nMaxRecent).size()))
            return FALSE;
        if (!extra)
            OnOpenRecentFile(index);
        return TRUE;
    }
    // The framework's own command: "Exit" asks the main window to close.
    if (id != ID_APP_EXIT || code != CN_COMMAND)
        return FALSE;
    if (!extra && m_pMainWnd && ::IsWindow(m_pMainWnd->GetSafeHwnd()))
        m_pMainWnd->PostMessage(WM_CLOSE);
    return TRUE;
}

void CWinApp::UpdateRecentFileMenu(CCmdUI* cmdUI)
{
    const std::vector<CString> list = gf::ui::GetRecentFileList(m_nMaxRecent);
    HMENU menu = cmdUI->m_hMenu;
    if (!menu)
    {
        cmdUI->Enable(!list.empty());
        return;
    }
    // The entries shown last time go; the list's place is where the first was.
    const UINT at = cmdUI->m_nIndex;
    for (int i = ::GetMenuItemCount(menu) - 1; i >= 0; --i)
    {
        const UINT item = ::GetMenuItemID(menu, i);
        if (item >= ID_FILE_MRU_FILE1 && item <= ID_FILE_MRU_LAST)
            ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    }
    if (list.empty())
    {
        ::InsertMenu(menu, at, MF_BYPOSITION | MF_STRING | MF_GRAYED, ID_FILE_MRU_FILE1, u"Recent File");
        return;
    }
    for (size_t i = 0; i < list.size(); ++i)
    {
        CString shown = list[i];
        shown.Replace(u"&", u"&&");
        CString text;
        text.Format(u"&%d ", static_cast<int>(i) + 1);
        ::InsertMenu(menu, at + static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, ID_FILE_MRU_FILE1 + i,
                     text + shown);
    }
    // The menu's update goes on after the entries.
    cmdUI->m_nIndex = at + static_cast<UINT>(list.size()) - 1;
    cmdUI->m_nIndexMax = static_cast<UINT>(::GetMenuItemCount(menu));
}

void CWinApp::OnOpenRecentFile(int index)
{
    const std::vector<CString> list = gf::ui::GetRecentFileList(m_nMaxRecent);
    if (index < 0 || index >= static_cast<int>(list.size()))
        return;
    const CString path = list[static_cast<size_t>(index)];
    if (OpenDocumentFile(path))
        return;
    // The open has said what went wrong; a file that is no longer there leaves the list.
    if (::access(path.ToUtf8().c_str(), R_OK) != 0)
        gf::ui::RemoveFromRecentFileList(path, static_cast<int>(m_nMaxRecent));
}

BOOL CWinApp::OnIdle(LONG count)
{
    if (count == 0)
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd); frame && ::IsWindow(frame->GetSafeHwnd()))
            frame->OnIdleUpdateCmdUI();
    return FALSE;
}

int CWinApp::Run()
{
    if (!InitInstance())
    {
        const int code = ExitInstance();
        return code != 0 ? code : 1;
    }
    MSG msg{};
    for (;;)
    {
        // Bars and menus show their commands' states as of the last idle moment.
        try
        {
            for (LONG count = 0; !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);)
                if (!OnIdle(count++))
                    break;
        }
        catch (...)
        {
            gf::ui::ReportHandlerException(nullptr, 0);
        }
        if (::GetMessage(&msg, nullptr, 0, 0) <= 0)
            break;
        // What a message's handling lets out is reported, and the loop goes on with
        // the next message.
        try
        {
            if (PreTranslateMessage(&msg))
                continue;
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        catch (...)
        {
            gf::ui::ReportHandlerException(msg.hwnd, msg.message);
        }
    }
    const int code = ExitInstance();
    return code != 0 ? code : static_cast<int>(msg.wParam);
}

void CWinApp::SetCommandLine(int argc, char** argv)
{
    m_args.clear();
    m_lpCmdLine.Empty();
    for (int i = 1; i < argc; ++i)
    {
        const CString word = CString::FromUtf8(argv[i]);
        m_args.push_back(word);
        if (!m_lpCmdLine.IsEmpty())
            m_lpCmdLine += u" ";
        if (word.Find(u' ') >= 0 || word.Find(u'\t') >= 0)
            m_lpCmdLine += u"\"" + word + u"\"";
        else
            m_lpCmdLine += word;
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    for (size_t i = 0; i < m_args.size(); ++i)
    {
        const CString& word = m_args[i];
        // Paths start with '/' here, so only '-' marks an option.
        const BOOL flag = word.GetLength() > 1 && word[0] == u'-';
        info.ParseParam(flag ? word.Mid(1) : word, flag, i + 1 == m_args.size());
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info)
{
    switch (info.m_nShellCommand)
    {
    case CCommandLineInfo::FileNew:
        if (!m_pDocTemplate)
            return FALSE;
        return m_pDocTemplate->OpenDocumentFile(nullptr) != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(info.m_strFileName) != nullptr;
    default:
        return TRUE;
    }
}

void CWinApp::SetRegistryKey(LPCTSTR company)
{
    m_pszRegistryKey = company ? company : u"";
    m_pszProfileName = AfxGetAppName();
}

void CWinApp::LoadStdProfileSettings(UINT maxRecent)
{
    m_nMaxRecent = maxRecent;
}

void CWinApp::AddDocTemplate(CSingleDocTemplate* docTemplate)
{
    m_pDocTemplate.reset(docTemplate);
}

void CWinApp::OnFileNew()
{
    if (m_pDocTemplate)
        m_pDocTemplate->OpenDocumentFile(nullptr);
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR path)
{
    return m_pDocTemplate ? m_pDocTemplate->OpenDocumentFile(path) : nullptr;
}
