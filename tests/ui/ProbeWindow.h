#pragma once
// A window class for tests: it records what it receives, erases with the colour
// of its "erase" property and paints its update area with its "paint" colour.

#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Rectangles compare and print in test expectations.
inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r)
{
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace probe
{
struct Seen
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool shiftDown; // GetKeyState(VK_SHIFT) while it was handled
};

inline std::vector<Seen>& Log()
{
    static std::vector<Seen> log;
    return log;
}

inline COLORREF Colour(HWND h, const char16_t* prop)
{
    return static_cast<COLORREF>(reinterpret_cast<uintptr_t>(GetProp(h, prop)));
}

inline void SetColours(HWND h, COLORREF erase, COLORREF paint)
{
    SetProp(h, u"erase", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(erase)));
    SetProp(h, u"paint", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(paint)));
}

inline void Fill(HDC dc, HWND h, COLORREF c)
{
    RECT r;
    GetClientRect(h, &r);
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

inline LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    Log().push_back({h, m, w, l, GetKeyState(VK_SHIFT) < 0});
    switch (m)
    {
    case WM_ERASEBKGND:
        Fill(reinterpret_cast<HDC>(w), h, Colour(h, u"erase"));
        return 1;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        Fill(dc, h, Colour(h, u"paint"));
        EndPaint(h, &ps);
        return 0;
    }
    default:
        if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_KEYFIRST && m <= WM_KEYLAST))
            return 0;
        return DefWindowProc(h, m, w, l);
    }
}

// Dispatches what is queued the way a dialog's message loop does.
inline void PumpDialog(HWND dlg)
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (!IsDialogMessage(dlg, &msg))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

inline std::vector<UINT> MessagesOf(HWND h, std::initializer_list<UINT> only = {})
{
    std::vector<UINT> out;
    for (const Seen& s : Log())
    {
        if (s.hwnd != h)
            continue;
        if (only.size() && std::find(only.begin(), only.end(), s.message) == only.end())
            continue;
        out.push_back(s.message);
    }
    return out;
}

// Registers "Probe" and "ProbeDbl" (with CS_DBLCLKS) once, clears the log and the
// input state, and destroys the windows made through Make at the end.
class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = u"Probe";
            ASSERT_NE(RegisterClass(&wc), 0);
            wc.style = CS_DBLCLKS;
            wc.lpszClassName = u"ProbeDbl";
            ASSERT_NE(RegisterClass(&wc), 0);
            registered = true;
        }
        gf::testing::ResetInput();
        Log().clear();
    }
    void TearDown() override
    {
        for (HWND h : m_made)
            DestroyWindow(h);
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
        Log().clear();
    }
    HWND Make(HWND parent, RECT r, DWORD style = WS_VISIBLE, const char16_t* cls = u"Probe")
    {
        if (parent)
            style |= WS_CHILD;
        HWND h = CreateWindowEx(0, cls, u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                                nullptr, nullptr, nullptr);
        EXPECT_NE(h, nullptr);
        if (!parent)
            m_made.push_back(h);
        return h;
    }

private:
    std::vector<HWND> m_made;
};
} // namespace probe
