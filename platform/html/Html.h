#pragma once
// The HTML display control: a child window class that shows a page of HTML.
//
// - The window text given at creation is the first page shown (HTML text).
// - kHtmlLoadFile (lParam: the full path, UTF-16) shows that file; images and style
//   sheets named relative to it are read from its folder. Nothing is ever fetched
//   from the network: a web address of an image or style sheet is left out.
// - kHtmlAddHtml (lParam: HTML text, UTF-16) appends the text to the source of the
//   page shown and shows the result.
// - A click on a link sends WM_NOTIFY (code kHtmlLinkClicked) with an
//   HtmlLinkNotify to the parent. Its result starts at 1; when the parent leaves it
//   at 1, the control opens a web or mail address itself with the desktop's opener
//   (xdg-open, started through gf::StartProgram without a shell).
// A page that cannot be read or parsed shows kHtmlMissingPage instead.
//
// The control draws scripts, forms and frames as nothing more than their text:
// block and inline layout, headings, paragraphs, line breaks, bold and italic,
// <font> colours and sizes, alignment, simple tables, lists, links, JPEG and PNG
// images, inline styles and <style> blocks are what pages may rely on.

#include "platform/base/Types.h"
#include "platform/ui/Messages.h"

namespace gf::html
{
// The class name the control registers.
inline constexpr char16_t kHtmlClassName[] = u"QHTM_Window_Class_001";
// What the control shows for a page it cannot read or parse.
inline constexpr char16_t kHtmlMissingPage[] = u"<body>Missing Help file</body>";

// Messages and the link notification code.
inline constexpr UINT kHtmlLoadFile = 0x402;
inline constexpr UINT kHtmlAddHtml = 0x412;
inline constexpr UINT kHtmlLinkClicked = 1;

// Registers the window class once; returns a non-null module handle standing
// for the control (nothing is loaded: the control is linked in).
HINSTANCE RegisterHtmlClass();
} // namespace gf::html

// The record of a link click: the standard header, the link text exactly as the
// page's href holds it, and the result (1: the control opens the link itself,
// 0: the parent handled it).
struct HtmlLinkNotify
{
    NMHDR hdr;
    LPCTSTR linkText;
    LRESULT result;
};
