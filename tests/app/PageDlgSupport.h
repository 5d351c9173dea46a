#pragma once
// What the tests of the HTML page dialogs share: a program folder of their own
// with help, Plugins, tutorial and Examples, a page host that records what the
// pages ask of the program, a main window that records the commands it gets,
// a recorder of what is loaded into a page control, and a link click as the
// control sends it.

#include "app/PageHost.h"
#include "platform/files/Profile.h"
#include "platform/html/Html.h"
#include "platform/ui/Window.h"
#include "platform/ui/Wnd.h"

#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace pagetest
{
// A program folder: files are written on demand, relative to it.
class PageFolders
{
public:
    PageFolders()
    {
        for (const char* sub : {"help", "Plugins", "tutorial", "Examples"})
            std::filesystem::create_directories(m_dir.Utf8(sub));
    }
    void Write(const std::string& relative, const std::string& text = "<body>page</body>") const
    {
        const std::filesystem::path p = std::filesystem::path(m_dir.Path()) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // The resolved path of a file in the folder, as the dialogs name it.
    CString Path(const std::string& relative) const
    {
        return CString::FromUtf8(
            std::filesystem::weakly_canonical(std::filesystem::path(m_dir.Path()) / relative).string());
    }
    CString Root() const { return CString::FromUtf8(m_dir.Path()); }
    const std::string& Utf8() const { return m_dir.Path(); }

private:
    TempDir m_dir;
};

// One command the main window received.
struct Command
{
    WPARAM id;
    LPARAM lParam;
    bool operator==(const Command&) const = default;
};

inline std::vector<Command>& Commands()
{
    static std::vector<Command> commands;
    return commands;
}

inline LRESULT MainRecorderProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_COMMAND)
    {
        Commands().push_back({w, l});
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

// A recorded tutorial picture.
class FakePicture : public CPagePicture
{
public:
    FakePicture(HWND hwnd, std::vector<CString>& loads) : m_hwnd(hwnd), m_loads(loads) {}
    HWND GetSafeHwnd() const override { return m_hwnd; }
    void LoadPicture(const CString& path) override { m_loads.push_back(path); }

private:
    HWND m_hwnd;
    std::vector<CString>& m_loads;
};

class FakeHost : public CPageHost
{
public:
    explicit FakeHost(const PageFolders& folder) : m_folder(folder)
    {
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = MainRecorderProc;
            wc.lpszClassName = u"PageTestMain";
            RegisterClass(&wc);
            registered = true;
        }
        m_main = CreateWindowEx(0, u"PageTestMain", u"", WS_POPUP | WS_VISIBLE, 100, 50, 1000, 700, nullptr, nullptr,
                                nullptr, nullptr);
        Commands().clear();
        CPageHost::Set(this);
    }
    ~FakeHost() override
    {
        CPageHost::Set(nullptr);
        DestroyWindow(m_main);
    }
    HWND GetMainWindow() override { return m_hasMain ? m_main : nullptr; }
    void OpenManual() override { ++manuals; }
    void OpenExample(const CString& name) override { examples.push_back(name); }
    std::unique_ptr<CPagePicture> CreatePicture(CWnd* parent, HWND placeholder, COLORREF background) override
    {
        pictureParent = parent;
        picturePlaceholder = placeholder;
        pictureBackground = background;
        RECT r{0, 0, 10, 10};
        if (placeholder)
        {
            ::GetWindowRect(placeholder, &r);
            ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            ::ShowWindow(placeholder, SW_HIDE);
        }
        HWND picture = CreateWindowEx(0, u"Static", u"", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, parent->m_hWnd, nullptr, nullptr, nullptr);
        return std::make_unique<FakePicture>(picture, pictures);
    }
    CString GetProgramFolder() override { return m_folder.Root(); }

    HWND Main() const { return m_main; }
    void SetHasMain(bool has) { m_hasMain = has; }

    int manuals = 0;
    std::vector<CString> examples;
    std::vector<CString> pictures;
    CWnd* pictureParent = nullptr;
    HWND picturePlaceholder = nullptr;
    COLORREF pictureBackground = 0;

private:
    const PageFolders& m_folder;
    HWND m_main = nullptr;
    bool m_hasMain = true;
};

// What a page control was told after the recorder was put on it.
struct ControlLog
{
    std::vector<CString> files; // loaded with the load-file message
    std::vector<CString> added; // appended HTML
};

inline std::map<HWND, std::pair<WNDPROC, ControlLog*>>& Recorded()
{
    static std::map<HWND, std::pair<WNDPROC, ControlLog*>> recorded;
    return recorded;
}

inline LRESULT ControlRecorderProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    auto it = Recorded().find(h);
    if (it == Recorded().end())
        return DefWindowProc(h, m, w, l);
    const WNDPROC previous = it->second.first;
    if (m == gf::html::kHtmlLoadFile && l)
        it->second.second->files.emplace_back(reinterpret_cast<LPCTSTR>(l));
    if (m == gf::html::kHtmlAddHtml && l)
        it->second.second->added.emplace_back(reinterpret_cast<LPCTSTR>(l));
    if (m == WM_NCDESTROY)
        Recorded().erase(it);
    return CallWindowProc(previous, h, m, w, l);
}

// Records what the control is told from now on.
inline void Record(HWND control, ControlLog& log)
{
    ASSERT_TRUE(IsWindow(control));
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlRecorderProc)));
    Recorded()[control] = {previous, &log};
}

// A link click as the control reports it (the result starts at 1); returns the
// result the dialog left.
inline LRESULT ClickLink(HWND dlg, HWND control, const char16_t* link)
{
    HtmlLinkNotify notify{};
    notify.hdr.hwndFrom = control;
    notify.hdr.idFrom = 102;
    notify.hdr.code = gf::html::kHtmlLinkClicked;
    notify.linkText = link;
    notify.result = 1;
    SendMessage(dlg, WM_NOTIFY, 102, reinterpret_cast<LPARAM>(&notify));
    return notify.result;
}

// The settings file of the test, in a folder of its own.
class OwnSettings
{
public:
    OwnSettings() { gf::ResetProfileStore(); }
    ~OwnSettings() { gf::ResetProfileStore(); }

private:
    TempDir m_dir;
    EnvVar m_config{"XDG_CONFIG_HOME", m_dir.Path()};
};
} // namespace pagetest
