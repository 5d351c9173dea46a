#pragma once
// CWnd: the framework's window object, attached to a window handle. For now it
// carries the handle only; message maps and the window operations are built on
// it together with the windows that paint.

#include "platform/base/Types.h"

class CWnd
{
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }

    HWND m_hWnd = nullptr;
};
