// Image lists, the drag image and bitmap resources.

#include "platform/ui/ImageList.h"

#include "platform/ui/ControlsInternal.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

struct GfImageList
{
    int cx = 0;
    int cy = 0;
    bool masked = false;
    COLORREF back = CLR_NONE;
    // Per picture: cx × cy pixels as 0x00RRGGBB, and whether each is transparent.
    std::vector<std::vector<uint32_t>> pixels;
    std::vector<std::vector<uint8_t>> clear;
};

namespace
{
std::atomic<gf::ui::BitmapLookup> g_bitmaps{nullptr};

BITMAPINFO TopDown32(int w, int h)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

// A bitmap's pixels as 0x00RRGGBB, top-down; false when it is no bitmap.
bool ReadBitmap(HBITMAP bitmap, int* w, int* h, std::vector<uint32_t>* out)
{
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return false;
    *w = bm.bmWidth;
    *h = bm.bmHeight;
    out->assign(static_cast<size_t>(*w) * *h, 0);
    BITMAPINFO bi = TopDown32(*w, *h);
    if (GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(*h), out->data(), &bi, DIB_RGB_COLORS) <= 0)
        return false;
    for (uint32_t& p : *out)
        p &= 0xFFFFFF;
    return true;
}

uint32_t Rgb(COLORREF c)
{
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// Cuts w × h pixels into pictures of the list's size; clearAt tells the
// transparent pixels.
template <typename Clear> int AddPictures(HIMAGELIST list, int w, int h, const std::vector<uint32_t>& px, Clear clearAt)
{
    const int count = std::max(1, w / list->cx);
    const int first = static_cast<int>(list->pixels.size());
    for (int i = 0; i < count; ++i)
    {
        std::vector<uint32_t> pic(static_cast<size_t>(list->cx) * list->cy, 0);
        std::vector<uint8_t> clear(pic.size(), 0);
        for (int y = 0; y < std::min(h, list->cy); ++y)
            for (int x = 0; x < list->cx && i * list->cx + x < w; ++x)
            {
                const size_t from = static_cast<size_t>(y) * w + static_cast<size_t>(i * list->cx + x);
                const size_t to = static_cast<size_t>(y) * list->cx + x;
                const bool transparent = list->masked && clearAt(from);
                clear[to] = transparent;
                pic[to] = transparent ? 0 : px[from];
            }
        list->pixels.push_back(std::move(pic));
        list->clear.push_back(std::move(clear));
    }
    return first;
}

bool Valid(HIMAGELIST list, int index)
{
    return list && index >= 0 && index < static_cast<int>(list->pixels.size());
}

// The running drag: a copy of the picture, its hot spot and the window showing it.
struct Drag
{
    std::unique_ptr<GfImageList> image;
    POINT hotspot{};
    HWND window = nullptr;
    POINT origin{}; // screen position of the lock window's top-left corner
    bool entered = false;
};

Drag& TheDrag()
{
    static Drag d;
    return d;
}

const char16_t kDragClass[] = u"GfDragImage";

LRESULT DragProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    return gf::ui::detail::PaintOrDefault(h, message, wParam, lParam,
                                          [](HDC dc)
                                          {
                                              if (TheDrag().image)
                                                  ImageList_Draw(TheDrag().image.get(), 0, dc, 0, 0,
                                                                 ILD_NORMAL);
                                          });
}

void PlaceDrag(int x, int y)
{
    Drag& d = TheDrag();
    if (d.window)
        SetWindowPos(d.window, HWND_TOPMOST, d.origin.x + x - d.hotspot.x, d.origin.y + y - d.hotspot.y, 0, 0,
                     SWP_NOSIZE | SWP_NOACTIVATE);
}
} // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto* list = new GfImageList;
    list->cx = cx;
    list->cy = cy;
    list->masked = (flags & ILC_MASK) != 0;
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    if (!list)
        return FALSE;
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    return list ? static_cast<int>(list->pixels.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    if (!list)
        return FALSE;
    if (cx)
        *cx = list->cx;
    if (cy)
        *cy = list->cy;
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    int w = 0;
    int h = 0;
    std::vector<uint32_t> px;
    if (!list || !ReadBitmap(image, &w, &h, &px))
        return -1;
    int mw = 0;
    int mh = 0;
    std::vector<uint32_t> mpx;
    const bool hasMask = mask && ReadBitmap(mask, &mw, &mh, &mpx);
    return AddPictures(list, w, h, px, [&](size_t at) {
        const int x = static_cast<int>(at % w);
        const int y = static_cast<int>(at / w);
        return hasMask && x < mw && y < mh && mpx[static_cast<size_t>(y) * mw + x] != 0;
    });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask)
{
    int w = 0;
    int h = 0;
    std::vector<uint32_t> px;
    if (!list || !ReadBitmap(image, &w, &h, &px))
        return -1;
    const uint32_t key = Rgb(mask);
    return AddPictures(list, w, h, px, [&](size_t at) { return px[at] == key; });
}

BOOL ImageList_Remove(HIMAGELIST list, int index)
{
    if (list && index == -1)
    {
        list->pixels.clear();
        list->clear.clear();
        return TRUE;
    }
    if (!Valid(list, index))
        return FALSE;
    list->pixels.erase(list->pixels.begin() + index);
    list->clear.erase(list->clear.begin() + index);
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour)
{
    return list ? std::exchange(list->back, colour) : CLR_NONE;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list)
{
    return list ? list->back : CLR_NONE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style)
{
    if (!Valid(list, index) || !dc)
        return FALSE;
    const int w = list->cx;
    const int h = list->cy;
    // The picture is laid over what the destination shows there.
    BITMAPINFO bi = TopDown32(w, h);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section)
        return FALSE;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, section);
    BitBlt(mem, 0, 0, w, h, dc, x, y, SRCCOPY);
    auto* out = static_cast<uint32_t*>(bits);
    const std::vector<uint32_t>& pic = list->pixels[static_cast<size_t>(index)];
    const std::vector<uint8_t>& clear = list->clear[static_cast<size_t>(index)];
    const bool fill = !(style & ILD_TRANSPARENT) && list->back != CLR_NONE;
    for (size_t i = 0; i < pic.size(); ++i)
    {
        if (style & ILD_MASK)
            out[i] = clear[i] ? 0xFFFFFFFFu : 0xFF000000u;
        else if (!clear[i])
            out[i] = 0xFF000000u | pic[i];
        else if (fill)
            out[i] = 0xFF000000u | Rgb(list->back);
    }
    BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(section);
    return TRUE;
}

BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int dxHotspot, int dyHotspot)
{
    if (!Valid(list, index))
        return FALSE;
    ImageList_EndDrag();
    Drag& d = TheDrag();
    d.image = std::make_unique<GfImageList>();
    d.image->cx = list->cx;
    d.image->cy = list->cy;
    d.image->masked = list->masked;
    d.image->pixels.push_back(list->pixels[static_cast<size_t>(index)]);
    d.image->clear.push_back(list->clear[static_cast<size_t>(index)]);
    d.hotspot = POINT{dxHotspot, dyHotspot};
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, kDragClass, &wc))
    {
        wc.lpfnWndProc = DragProc;
        wc.lpszClassName = kDragClass;
        RegisterClass(&wc);
    }
    d.window = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, kDragClass, u"", WS_POPUP, 0,
                              0, list->cx, list->cy, nullptr, nullptr, nullptr, nullptr);
    return d.window != nullptr;
}

BOOL ImageList_DragEnter(HWND lock, int x, int y)
{
    Drag& d = TheDrag();
    if (!d.window)
        return FALSE;
    RECT r{};
    if (lock)
        GetWindowRect(lock, &r);
    d.origin = POINT{r.left, r.top};
    d.entered = true;
    PlaceDrag(x, y);
    ShowWindow(d.window, SW_SHOWNOACTIVATE);
    return TRUE;
}

BOOL ImageList_DragMove(int x, int y)
{
    if (!TheDrag().window)
        return FALSE;
    PlaceDrag(x, y);
    return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show)
{
    Drag& d = TheDrag();
    if (!d.window || !d.entered)
        return FALSE;
    ShowWindow(d.window, show ? SW_SHOWNOACTIVATE : SW_HIDE);
    return TRUE;
}

BOOL ImageList_DragLeave(HWND)
{
    Drag& d = TheDrag();
    if (!d.window)
        return FALSE;
    d.entered = false;
    ShowWindow(d.window, SW_HIDE);
    return TRUE;
}

void ImageList_EndDrag()
{
    Drag& d = TheDrag();
    if (d.window)
        DestroyWindow(d.window);
    d.window = nullptr;
    d.entered = false;
    d.image.reset();
}

namespace gf::ui
{
HWND DragImageWindow()
{
    return TheDrag().window;
}

void SetBitmapLookup(BitmapLookup lookup)
{
    g_bitmaps = lookup;
}
} // namespace gf::ui

HBITMAP LoadBitmap(HINSTANCE, LPCTSTR name)
{
    const gf::ui::BitmapLookup lookup = g_bitmaps;
    const UINT id = gf::ui::ResourceNumber(name);
    return lookup && id ? lookup(id) : nullptr;
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
    return m_hImageList != nullptr;
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask)
{
    HBITMAP bitmap = LoadBitmap(nullptr, MAKEINTRESOURCE(bitmapId));
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm) || !Create(cx, bm.bmHeight, ILC_COLOR24 | ILC_MASK, 1, grow))
    {
        if (bitmap)
            DeleteObject(bitmap);
        return FALSE;
    }
    ImageList_AddMasked(m_hImageList, bitmap, mask);
    DeleteObject(bitmap);
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    return ImageList_Destroy(std::exchange(m_hImageList, nullptr));
}

int CImageList::Add(CBitmap* image, CBitmap* mask)
{
    return ImageList_Add(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr,
                         mask ? static_cast<HBITMAP>(*mask) : nullptr);
}

int CImageList::Add(CBitmap* image, COLORREF mask)
{
    return ImageList_AddMasked(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr, mask);
}
