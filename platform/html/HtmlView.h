#pragma once
// The window behind the HTML control's class: the page's source and document,
// layout to the client width, vertical scrolling (the bar, the wheel and, with
// the focus, the keys), painting, the mouse over links and the link notification.

#include "platform/html/HtmlContainer.h"
#include "platform/ui/Window.h"

#include <memory>
#include <string>

namespace gf::html
{
class HtmlView
{
public:
    explicit HtmlView(HWND hwnd);
    ~HtmlView();
    HtmlView(const HtmlView&) = delete;
    HtmlView& operator=(const HtmlView&) = delete;

    // A window message; false when the default procedure should take it.
    bool WindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

private:
    // Shows HTML text whose relative names are read from `folder`; false (and the
    // missing-page text shown) when it is not a page.
    bool ShowHtml(std::string source, const std::string& folder, bool keepScroll);
    bool LoadFile(const std::u16string& path);
    void Layout();
    void ScrollTo(int y);
    // Up, Down, Page Up, Page Down, Home and End move the page; false for other keys.
    bool ScrollKey(UINT vk);
    void Paint();
    void MouseMove(POINT pt);
    void ButtonUp(POINT pt);
    void UpdateCursor();

    HWND m_hwnd;
    HWND m_vbar = nullptr;
    HtmlContainer m_container;
    std::shared_ptr<litehtml::document> m_doc;
    std::string m_source; // UTF-8 source of the page shown
    int m_scrollY = 0;
    int m_docHeight = 0;
    bool m_barShown = false;
    bool m_tracking = false;
};
} // namespace gf::html
