/*
 * Implements the callbacks litehtml uses to lay out and paint a page through the handle-level
 * drawing functions. Fonts are created and measured on a private memory DC (m_measureDC) made in
 * the constructor, so layout needs no window. Painting uses the DC that litehtml passes in, but
 * clipping acts on m_drawDC, and each SaveDC pushed by set_clip is counted so that EndDraw can
 * unwind it. Images and style sheets come only from local paths that LocalPath resolves, and
 * decoded images are cached by path, failures included. A link click is only recorded; the caller
 * collects it with TakeClickedLink once litehtml returns.
 */
#include "platform/html/HtmlContainer.h"

#include "platform/base/Memory.h"
#include "platform/base/String.h"
#include "platform/imagelib/GdiBridge.h"
#include "platform/imagelib/ImageLibFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace gf::html
{
namespace
{
// Pages name fonts as CSS family lists; the drawing layer maps Windows face names,
// and the generic families go to the installed Liberation faces.
CString HtmlFaceName(const char* list)
{
    // Keeps only the first family of the list, trimmed of spaces and quotes. For example,
    // "'Courier New', monospace" gives Courier New, and a null or empty list gives Arial.
    std::string first = list ? list : "";
    const size_t comma = first.find(',');
    if (comma != std::string::npos)
        first.resize(comma);
    const auto notSpace = [](unsigned char c) { return !std::isspace(c) && c != '"' && c != '\''; };
    first.erase(first.begin(), std::find_if(first.begin(), first.end(), notSpace));
    first.erase(std::find_if(first.rbegin(), first.rend(), notSpace).base(), first.end());
    std::string lower = first;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.empty() || lower == "sans-serif")
        return CString(u"Arial");
    if (lower == "serif")
        return CString(u"Times New Roman");
    if (lower == "monospace")
        return CString(u"Courier New");
    return CString::FromUtf8(first);
}

COLORREF HtmlColor(const litehtml::web_color& c)
{
    // The alpha channel is dropped, so any colour drawn this way is opaque.
    return RGB(c.red, c.green, c.blue);
}

void HtmlFill(HDC dc, int x, int y, int w, int h, COLORREF color)
{
    // Empty or negative sizes draw nothing, so callers can pass border widths of zero without
    // checking them.
    if (w <= 0 || h <= 0)
        return;
    const RECT r{x, y, x + w, y + h};
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

bool HtmlHasScheme(const std::string& name)
{
    // A scheme is letters (then letters, digits, '+', '-', '.') before a ':'; a
    // single letter would be a drive letter, which names no file here either.
    size_t i = 0;
    while (i < name.size() && (std::isalnum(static_cast<unsigned char>(name[i])) || name[i] == '+' ||
                                name[i] == '-' || name[i] == '.'))
        ++i;
    return i > 0 && i < name.size() && name[i] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}
} // namespace

HtmlContainer::HtmlContainer() : m_measureDC(CreateCompatibleDC(nullptr)) {}

HtmlContainer::~HtmlContainer()
{
    DeleteDC(m_measureDC);
}

void HtmlContainer::EndDraw()
{
    // Pops every SaveDC that set_clip pushed and del_clip did not pop, so the DC's state is back
    // to what it was before drawing.
    while (m_clipDepth > 0 && m_drawDC)
    {
        RestoreDC(m_drawDC, -1);
        --m_clipDepth;
    }
    m_clipDepth = 0;
    // Once this is cleared, set_clip and del_clip do nothing until a new draw DC is set.
    m_drawDC = nullptr;
}

std::optional<std::string> HtmlContainer::TakeClickedLink()
{
    std::optional<std::string> link;
    // Swapping leaves m_clicked empty, so each click is handed out only once.
    link.swap(m_clicked);
    return link;
}

std::string HtmlContainer::LocalPath(const std::string& name, const std::string& base) const
{
    std::string path = name;
    // A query or fragment is cut first, so "pics/a.png?x" is looked up as "pics/a.png".
    const size_t cut = path.find_first_of("?#");
    if (cut != std::string::npos)
        path.resize(cut);
    if (path.empty())
        return {};
    if (path.compare(0, 7, "file://") == 0)
        return path.substr(7);
    if (HtmlHasScheme(path))
        return {}; // web addresses are never fetched
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path[0] == '/')
        return path;
    // An empty base means the page's own folder. With m_baseFolder "/h/help", "pics\a.png" becomes
    // "/h/help/pics/a.png", and with no folder a relative name gives an empty path.
    const std::string& folder = base.empty() ? m_baseFolder : base;
    if (folder.empty())
        return {};
    return folder + "/" + path;
}

// ---------------------------------------------------------------------------
// Fonts and text

litehtml::uint_ptr HtmlContainer::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                              litehtml::font_style italic, unsigned int decoration,
                                              litehtml::font_metrics* fm)
{
    LOGFONT lf{};
    // A negative height asks for the character height in pixels, and a size of zero or less is
    // raised to 1.
    lf.lfHeight = -std::max(1, size);
    lf.lfWeight = std::clamp(weight, 100, 900);
    lf.lfItalic = italic == litehtml::fontStyleItalic ? 1 : 0;
    lf.lfUnderline = (decoration & litehtml::font_decoration_underline) ? 1 : 0;
    lf.lfStrikeOut = (decoration & litehtml::font_decoration_linethrough) ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    const CString face = HtmlFaceName(faceName);
    // Copying at most LF_FACESIZE-1 characters keeps the last slot of the zero-initialised array
    // as the terminator, so longer names are cut short.
    for (int i = 0; i < face.GetLength() && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = face[i];
    // The Font is owned through the returned handle and is freed only by delete_font.
    auto* font = new Font;
    font->font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(m_measureDC, font->font);
    GetTextMetrics(m_measureDC, &font->tm);
    SelectObject(m_measureDC, old);
    if (fm)
    {
        fm->ascent = int(font->tm.tmAscent);
        fm->descent = int(font->tm.tmDescent);
        fm->height = int(font->tm.tmHeight);
        // The x-height of the Liberation faces is a little over half their em.
        fm->x_height = std::max(1, int(std::lround(std::max(1, size) * 0.52)));
        // Spaces are drawn when a line decoration is set, so the underline or strike-out runs
        // unbroken across them.
        fm->draw_spaces = (decoration & (litehtml::font_decoration_underline | litehtml::font_decoration_linethrough |
                                         litehtml::font_decoration_overline)) != 0;
    }
    return reinterpret_cast<litehtml::uint_ptr>(font);
}

void HtmlContainer::delete_font(litehtml::uint_ptr hFont)
{
    auto* font = reinterpret_cast<Font*>(hFont);
    if (!font)
        return;
    DeleteObject(font->font);
    delete font;
}

int HtmlContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont)
{
    const auto* font = reinterpret_cast<const Font*>(hFont);
    if (!font || !text)
        return 0;
    // litehtml passes UTF-8, and the drawing layer measures UTF-16, so a null text or font
    // measures 0.
    const std::u16string s = Utf8ToUtf16(text);
    HGDIOBJ old = SelectObject(m_measureDC, font->font);
    SIZE size{0, 0};
    GetTextExtentPoint32(m_measureDC, s.data(), int(s.size()), &size);
    SelectObject(m_measureDC, old);
    return int(size.cx);
}

void HtmlContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                              litehtml::web_color color, const litehtml::position& pos)
{
    const auto* font = reinterpret_cast<const Font*>(hFont);
    HDC dc = reinterpret_cast<HDC>(hdc);
    if (!font || !text || !dc)
        return;
    const std::u16string s = Utf8ToUtf16(text);
    HGDIOBJ old = SelectObject(dc, font->font);
    // The text is placed by its top-left corner over the page's existing background, which is why
    // the alignment is set on every call.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, HtmlColor(color));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    TextOut(dc, pos.x, pos.y, s.data(), int(s.size()));
    SelectObject(dc, old);
}

int HtmlContainer::pt_to_px(int pt) const
{
    // Assumes 96 pixels per inch, the same resolution get_media_features reports: 12 pt gives 16
    // px and 9 pt gives 12 px.
    return int(std::lround(pt * 96.0 / 72.0));
}

int HtmlContainer::get_default_font_size() const
{
    return 12;
}

const litehtml::tchar_t* HtmlContainer::get_default_font_name() const
{
    return "Arial";
}

void HtmlContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt)
{
    CString s = CString::FromUtf8(text);
    if (tt == litehtml::text_transform_uppercase)
        s.MakeUpper();
    else if (tt == litehtml::text_transform_lowercase)
        s.MakeLower();
    else if (tt == litehtml::text_transform_capitalize && !s.IsEmpty())
    {
        CString first = s.Left(1);
        first.MakeUpper();
        s = first + s.Mid(1);
    }
    text = s.ToUtf8();
}

// ---------------------------------------------------------------------------
// Boxes

void HtmlContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker)
{
    HDC dc = reinterpret_cast<HDC>(hdc);
    if (!dc)
        return;
    if (!marker.image.empty())
    {
        // A marker image that cannot be found falls back to the shape for the list style.
        if (const Picture* pic = FindPicture(marker.image.c_str(), marker.baseurl))
        {
            DrawPicture(dc, *pic, marker.pos.x, marker.pos.y, pic->width, pic->height);
            return;
        }
    }
    const COLORREF c = HtmlColor(marker.color);
    const litehtml::position& p = marker.pos;
    switch (marker.marker_type)
    {
    case litehtml::list_style_type_none:
        return;
    case litehtml::list_style_type_square:
        HtmlFill(dc, p.x, p.y, p.width, p.height, c);
        return;
    case litehtml::list_style_type_circle:
    case litehtml::list_style_type_disc:
    {
        HPEN pen = CreatePen(PS_SOLID, 1, c);
        // A circle is drawn hollow by selecting the stock null brush; only a disc gets a filled
        // brush.
        HBRUSH brush = marker.marker_type == litehtml::list_style_type_disc
                           ? CreateSolidBrush(c)
                           : static_cast<HBRUSH>(nullptr);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
        Ellipse(dc, p.x, p.y, p.x + p.width, p.y + p.height);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        if (brush)
            DeleteObject(brush);
        return;
    }
    default:
    {
        // Numbered markers: the number and a full stop, ending at the marker box.
        const auto* font = reinterpret_cast<const Font*>(marker.font);
        if (!font)
            return;
        const std::u16string s = Utf8ToUtf16(std::to_string(marker.index) + ".");
        HGDIOBJ old = SelectObject(dc, font->font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, c);
        SetTextAlign(dc, TA_RIGHT | TA_TOP);
        // The number is right-aligned at the marker box's right edge and raised by about half an
        // ascent from the box's middle. With height 10 and ascent 12, y is p.y+5-12+6 = p.y-1.
        TextOut(dc, p.x + p.width, p.y + p.height / 2 - int(font->tm.tmAscent) + int(font->tm.tmAscent) / 2, s.data(),
                int(s.size()));
        SetTextAlign(dc, TA_LEFT | TA_TOP);
        SelectObject(dc, old);
        return;
    }
    }
}

void HtmlContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg)
{
    HDC dc = reinterpret_cast<HDC>(hdc);
    if (!dc)
        return;
    const litehtml::position& clip = bg.clip_box;
    // Any non-zero alpha fills opaquely, and zero alpha skips the fill.
    if (bg.color.alpha != 0)
        HtmlFill(dc, clip.x, clip.y, clip.width, clip.height, HtmlColor(bg.color));
    if (bg.image.empty())
        return;
    const Picture* pic = FindPicture(bg.image.c_str(), bg.baseurl.c_str());
    if (!pic)
        return;
    // A size from CSS wins, and a missing one falls back to the image's natural size.
    const int w = bg.image_size.width > 0 ? bg.image_size.width : pic->width;
    const int h = bg.image_size.height > 0 ? bg.image_size.height : pic->height;
    if (w <= 0 || h <= 0)
        return;
    // The clip is saved and restored here, so tiles that spill past the box never leak into later
    // drawing.
    SaveDC(dc);
    IntersectClipRect(dc, clip.x, clip.y, clip.right(), clip.bottom());
    const bool repeatX = bg.repeat == litehtml::background_repeat_repeat ||
                         bg.repeat == litehtml::background_repeat_repeat_x;
    const bool repeatY = bg.repeat == litehtml::background_repeat_repeat ||
                         bg.repeat == litehtml::background_repeat_repeat_y;
    int x0 = bg.position_x, y0 = bg.position_y;
    // Steps the start back by whole tiles until it reaches the clip's edge or passes it. With
    // position 25, clip.x 0 and w 10, the start goes 15, 5, then -5.
    if (repeatX)
        while (x0 > clip.x)
            x0 -= w;
    if (repeatY)
        while (y0 > clip.y)
            y0 -= h;
    for (int y = y0; y < clip.bottom(); y += h)
    {
        for (int x = x0; x < clip.right(); x += w)
        {
            DrawPicture(dc, *pic, x, y, w, h);
            // On an axis that does not repeat, only one tile is drawn at the given position.
            if (!repeatX)
                break;
        }
        if (!repeatY)
            break;
    }
    RestoreDC(dc, -1);
}

void HtmlContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                 const litehtml::position& draw_pos, bool /*root*/)
{
    HDC dc = reinterpret_cast<HDC>(hdc);
    if (!dc)
        return;
    const auto shown = [](const litehtml::border& b)
    { return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden; };
    const litehtml::position& p = draw_pos;
    // Each side is a solid band. Left and right are filled after top and bottom, so their colours
    // cover the corners.
    if (shown(borders.top))
        HtmlFill(dc, p.x, p.y, p.width, borders.top.width, HtmlColor(borders.top.color));
    if (shown(borders.bottom))
        HtmlFill(dc, p.x, p.bottom() - borders.bottom.width, p.width, borders.bottom.width,
                 HtmlColor(borders.bottom.color));
    if (shown(borders.left))
        HtmlFill(dc, p.x, p.y, borders.left.width, p.height, HtmlColor(borders.left.color));
    if (shown(borders.right))
        HtmlFill(dc, p.right() - borders.right.width, p.y, borders.right.width, p.height,
                 HtmlColor(borders.right.color));
}

void HtmlContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& /*bdr_radius*/,
                             bool valid_x, bool valid_y)
{
    if (!m_drawDC)
        return;
    // On an axis litehtml marks as not valid, the bounds are pushed to 16777216 pixels away, which
    // leaves that axis effectively unclipped.
    constexpr int kFar = 1 << 24;
    SaveDC(m_drawDC);
    // Every SaveDC is counted so that del_clip and EndDraw pop only what set_clip pushed.
    ++m_clipDepth;
    IntersectClipRect(m_drawDC, valid_x ? pos.left() : -kFar, valid_y ? pos.top() : -kFar,
                      valid_x ? pos.right() : kFar, valid_y ? pos.bottom() : kFar);
}

void HtmlContainer::del_clip()
{
    if (!m_drawDC || m_clipDepth == 0)
        return;
    RestoreDC(m_drawDC, -1);
    --m_clipDepth;
}

void HtmlContainer::get_client_rect(litehtml::position& client) const
{
    // The size is whatever m_clientWidth and m_clientHeight hold when layout runs.
    client = litehtml::position(0, 0, m_clientWidth, m_clientHeight);
}

// ---------------------------------------------------------------------------
// Pictures

const HtmlContainer::Picture* HtmlContainer::FindPicture(const litehtml::tchar_t* src,
                                                         const litehtml::tchar_t* baseurl)
{
    if (!src || !*src)
        return nullptr;
    const std::string path = LocalPath(src, baseurl ? baseurl : "");
    if (path.empty())
        return nullptr;
    // Failed loads are cached as well, with width 0, so a missing or unreadable file is tried once
    // per path and then reported as null.
    auto it = m_images.find(path);
    if (it == m_images.end())
    {
        Picture pic;
        const std::u16string wide = Utf8ToUtf16(path);
        if (HISSRC source = _is5_OpenFileSourceW(wide.c_str()))
        {
            const UINT32 format = _is5_GuessFileType(source, wide.c_str());
            UINT32 w = 0, h = 0;
            BYTE* bits = nullptr;
            if (format == IS_FMT_PNG)
            {
                // PNG is read at 32 bits per pixel and JPEG at 24; any other format leaves bits
                // null.
                bits = _is5_ReadPNG(source, &w, &h, 32, nullptr, 0);
                pic.alpha = true;
            }
            else if (format == IS_FMT_JPG)
                bits = _is5_ReadJPG(source, &w, &h, 24, 0);
            _is5_CloseSource(source);
            // Images wider or taller than 16384 pixels are rejected, which bounds the buffer of
            // w*h*4 bytes.
            if (bits && w > 0 && h > 0 && w <= 16384 && h <= 16384)
            {
                pic.width = int(w);
                pic.height = int(h);
                const size_t n = size_t(w) * h;
                pic.rgba.resize(n * 4);
                if (pic.alpha)
                    std::memcpy(pic.rgba.data(), bits, n * 4);
                else
                    for (size_t i = 0; i < n; ++i)
                    {
                        // The JPEG's three channels are copied as they come, and the alpha is set
                        // to opaque.
                        std::memcpy(&pic.rgba[i * 4], &bits[i * 3], 3);
                        pic.rgba[i * 4 + 3] = 255;
                    }
                // A PNG without a translucent pixel draws as fast as a JPEG.
                if (pic.alpha)
                {
                    pic.alpha = false;
                    // The scan stops at the first translucent pixel.
                    for (size_t i = 0; i < n && !pic.alpha; ++i)
                        pic.alpha = pic.rgba[i * 4 + 3] != 255;
                }
            }
            if (bits)
                GlobalFree(bits);
        }
        it = m_images.emplace(path, std::move(pic)).first;
    }
    return it->second.width > 0 ? &it->second : nullptr;
}

void HtmlContainer::DrawPicture(HDC dc, const Picture& pic, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0 || pic.width <= 0 || pic.height <= 0)
        return;
    // When the picture is opaque, the zeroed buffer is never read back, since an alpha of 255
    // ignores the destination term.
    std::vector<BYTE> rgb(size_t(w) * h * 3);
    if (pic.alpha)
        _is5_DCToRGB(dc, x, y, UINT(w), UINT(h), rgb.data());
    for (int dy = 0; dy < h; ++dy)
    {
        // Nearest-neighbour scaling, computed in 64 bits to avoid overflow. Drawing 4 source
        // columns into 8 maps dx 0..7 to sx 0,0,1,1,2,2,3,3.
        const int sy = int((int64_t(dy) * pic.height) / h);
        for (int dx = 0; dx < w; ++dx)
        {
            const int sx = int((int64_t(dx) * pic.width) / w);
            const BYTE* s = &pic.rgba[(size_t(sy) * pic.width + sx) * 4];
            BYTE* d = &rgb[(size_t(dy) * w + dx) * 3];
            const int a = s[3];
            for (int k = 0; k < 3; ++k)
                d[k] = BYTE((s[k] * a + d[k] * (255 - a) + 127) / 255);
        }
    }
    // The row stride is w*3 bytes because the buffer is packed with no padding.
    _is5_DrawRGB(dc, rgb.data(), UINT(w), UINT(h), UINT(w) * 3, x, y, 0);
}

void HtmlContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                               bool /*redraw_on_ready*/)
{
    // Loading is synchronous, so warming the cache here is all there is to do, and the redraw flag
    // has no use.
    FindPicture(src, baseurl);
}

void HtmlContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                                   litehtml::size& sz)
{
    const Picture* pic = FindPicture(src, baseurl);
    sz.width = pic ? pic->width : 0;
    sz.height = pic ? pic->height : 0;
}

// ---------------------------------------------------------------------------
// The rest of the page's wishes

void HtmlContainer::set_caption(const litehtml::tchar_t* /*caption*/) {}

// A page's <base> would send its relative names elsewhere (often to the web):
// they stay relative to the page's own folder.
void HtmlContainer::set_base_url(const litehtml::tchar_t* /*base_url*/) {}

void HtmlContainer::link(const std::shared_ptr<litehtml::document>& /*doc*/, const litehtml::element::ptr& /*el*/) {}

void HtmlContainer::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& /*el*/)
{
    // The notification is sent once litehtml is done with the click: the parent
    // may load another page in its handler, which ends this document.
    m_clicked = url ? std::string(url) : std::string();
}

void HtmlContainer::set_cursor(const litehtml::tchar_t* cursor)
{
    // The cursor name is kept for the window code to read, and null becomes empty.
    m_cursor = cursor ? cursor : "";
}

void HtmlContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl)
{
    // The text is cleared first, so a sheet that cannot be resolved or read imports as empty.
    text.clear();
    const std::string path = LocalPath(url, baseurl);
    if (path.empty())
        return;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    const size_t slash = path.find_last_of('/');
    // The base becomes the sheet's own folder, so names inside it resolve from there. For example,
    // "/h/css/a.css" gives "/h/css".
    baseurl = slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::shared_ptr<litehtml::element> HtmlContainer::create_element(const litehtml::tchar_t* /*tag_name*/,
                                                                 const litehtml::string_map& /*attributes*/,
                                                                 const std::shared_ptr<litehtml::document>& /*doc*/)
{
    // Returning null leaves element creation to litehtml.
    return nullptr;
}

void HtmlContainer::get_media_features(litehtml::media_features& media) const
{
    media.type = litehtml::media_type_screen;
    media.width = m_clientWidth;
    media.height = m_clientHeight;
    // The device size comes from the measuring DC, while the colour figures are fixed and the
    // resolution matches pt_to_px.
    media.device_width = GetDeviceCaps(m_measureDC, HORZRES);
    media.device_height = GetDeviceCaps(m_measureDC, VERTRES);
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
}

void HtmlContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const
{
    // Pages are always matched as English, with no culture.
    language = "en";
    culture.clear();
}
} // namespace gf::html
