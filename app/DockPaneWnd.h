#pragma once
// CDockPaneWnd<T>: a pane dialog as a docking pane holds it. Over the dialog
// class T it adds only the pane's look: the toolkit's regular font (the stock
// GUI font without a paint manager) once the window exists, and a one-pixel
// frame in the toolkit's shadow colour around the content.

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/PaintManager.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Wnd.h"

template <class T>
class CDockPaneWnd : public T
{
public:
    using T::T;

    // The dialog as a child of parent, in the pane's font and frame. A dialog's window
    // object takes over only once the window exists, so the look is applied then.
    BOOL Create(CWnd* parent)
    {
        if (!T::Create(parent))
            return FALSE;
        ApplyFont();
        ::SetWindowPos(this->m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return TRUE;
    }

protected:
    void ApplyFont()
    {
        CPaintManager* paint = CCommandBars::GetPaintManager();
        HFONT font = paint ? paint->GetRegularFont() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
        ::SendMessage(this->m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_CREATE:
        {
            if (T::WindowProc(message, wParam, lParam) == -1)
                return -1;
            ApplyFont();
            return 0;
        }
        case WM_NCCALCSIZE:
        {
            // The first rectangle of either form is the proposed client area.
            auto* proposed = reinterpret_cast<RECT*>(lParam);
            ::InflateRect(proposed, -1, -1);
            return 1;
        }
        case WM_NCPAINT:
        {
            HDC hdc = ::GetWindowDC(this->m_hWnd);
            if (!hdc)
                return 1;
            RECT window{};
            ::GetWindowRect(this->m_hWnd, &window);
            const RECT frame{0, 0, window.right - window.left, window.bottom - window.top};
            CPaintManager* paint = CCommandBars::GetPaintManager();
            CBrush shadow;
            shadow.CreateSolidBrush(paint ? paint->GetColor(COLOR_STATUS_FACE) : RGB(128, 128, 128));
            ::FrameRect(hdc, &frame, static_cast<HBRUSH>(shadow.GetSafeHandle()));
            ::ReleaseDC(this->m_hWnd, hdc);
            return 1;
        }
        default:
            return T::WindowProc(message, wParam, lParam);
        }
    }
};
