#pragma once
// The window object that owns an HTML control of a page dialog: a plain window
// whose messages go to the control, with the control's calls spelt out.

#include "platform/base/String.h"
#include "platform/html/Html.h"
#include "platform/ui/Wnd.h"

class CHtmlWnd : public CWnd
{
public:
    // The control over `rect` of `parent`, child, visible and bordered, showing
    // the missing-page text until a page is loaded.
    BOOL CreateControl(CWnd* parent, const RECT& rect, UINT id)
    {
        return Create(gf::html::kHtmlClassName, gf::html::kHtmlMissingPage, WS_CHILD | WS_VISIBLE | WS_BORDER, rect,
                      parent, id);
    }
    // Shows the HTML file at `path`.
    void LoadFile(const CString& path) const
    {
        if (m_hWnd)
            ::SendMessage(m_hWnd, gf::html::kHtmlLoadFile, 0, reinterpret_cast<LPARAM>(path.GetString()));
    }
    // Appends HTML text to the page shown.
    void AddHtml(const CString& html) const
    {
        if (m_hWnd)
            ::SendMessage(m_hWnd, gf::html::kHtmlAddHtml, 0, reinterpret_cast<LPARAM>(html.GetString()));
    }
};
