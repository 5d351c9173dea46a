// The browser's thumbnails (pool requests, the loader thread) and its large preview.
#include "browser/MultipleSelectorBrowser.h"

#include "platform/gdi/Win32Gdi.h"
#include "ui/controls/Gradient.h"

#include <algorithm>
#include <cmath>

namespace
{
// The preview keeps 60 pixels clear on every side and is not opened when less than 180 pixels of
// width remain.
constexpr int kPreviewMargin = 60;
constexpr int kPreviewMinWidth = 180;

RECT Deflated(const RECT& r, int dx, int dy)
{
    return RECT{r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
}
} // namespace

void CMultipleSelectorBrowser::RequestThumbnail(const CString& path)
{
    m_pPool->Request(path);
}

void CMultipleSelectorBrowser::ClearPool()
{
    m_pPool->Clear();
}

void CMultipleSelectorBrowser::DrawThumbnail(CDC* dc, const RECT& cell, const CString& path)
{
    // The placeholder sits 5 pixels inside the cell and stops 10 pixels higher, clear of the
    // caption.
    RECT busy = Deflated(cell, 5, 5);
    busy.bottom -= 10;
    const int found = m_pPool->Find(path);
    // A path not yet in the pool is requested and shown as a plain box; later paints find it.
    if (found < 0)
    {
        RequestThumbnail(path);
        dc->FillSolidRect(&busy, 0);
        return;
    }
    BrowserThumbEntry& e = m_pPool->GetAt(found);
    e.m_bWanted = 1;
    // m_bLoaded is read without the lock; the lock is taken only once the picture is there.
    if (!e.m_bLoaded.load())
    {
        dc->FillSolidRect(&busy, 0x101010);
        if (!m_imgBusy.IsEmpty())
        {
            const POINT at{busy.left + (busy.right - busy.left) / 2 - m_imgBusy.m_nWidth / 2,
                           busy.top + (busy.bottom - busy.top) / 2 - m_imgBusy.m_nHeight / 2};
            m_imgBusy.Draw(dc, &at, 0);
        }
        return;
    }
    // Held while drawing: the loader must not replace the picture under the brush.
    std::lock_guard<std::mutex> lock(e.m_lock);
    if (e.m_image.IsEmpty())
        return;
    RECT box = Deflated(cell, 4, 4);
    box.bottom -= 10;
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    const int w = e.m_image.m_nWidth, h = e.m_image.m_nHeight;
    // Large pictures are fitted at their own ratio. For example, 400x300 into 140x150 gives
    // 140x105. Pictures that already fit are drawn 1:1 and centred.
    const double aspect = static_cast<double>(w) / (h ? h : 1);
    int fw = bw, fh = static_cast<int>(bw / aspect);
    if (fh > bh)
    {
        fw = static_cast<int>(bh * aspect);
        fh = bh;
    }
    const bool natural = w <= bw && h <= bh;
    const int sw = natural ? w : fw, sh = natural ? h : fh;
    const int x = box.left + std::max(0, (bw - sw) / 2);
    const int y = box.top + std::max(0, (bh - sh) / 2) + 1;
    if (natural)
    {
        const POINT at{x, y};
        e.m_image.Draw(dc, &at, 0);
    }
    else
    {
        const RECT to{x, y, x + sw, y + sh};
        e.m_image.StretchDraw(dc, &to);
    }
}

void CMultipleSelectorBrowser::OnDestroy()
{
    // The notify handle is cleared before the loader stops, so nothing is posted to a window being
    // destroyed.
    m_pPool->m_hNotify = nullptr;
    StopLoader();
    DefWindowProc(WM_DESTROY, 0, 0);
}

// --- Preview ---

void CMultipleSelectorBrowser::TogglePreview(int index)
{
    // Any call while a preview is open only closes it.
    if (!m_imgPreview.IsEmpty())
    {
        m_imgPreview.Clear();
        Repaint();
        return;
    }
    if (index < 0 || index >= GetEntryCount() || GetEntry(index).m_bFolder || !m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    const RECT area = Deflated(client, kPreviewMargin, kPreviewMargin);
    const int aw = area.right - area.left, ah = area.bottom - area.top;
    if (aw < kPreviewMinWidth || ah <= 0)
        return;
    const CString path = GetEntry(index).m_strPath;
    const int dot = path.ReverseFind(u'.');
    const int type = CISImageEx::FileTypeFromExtension(dot >= 0 ? static_cast<LPCTSTR>(path.Mid(dot)) : u"");
    // IMAGEFILE_AUTO from the extension means no known type, so no preview opens.
    if (type == IMAGEFILE_AUTO)
        return;
    CISImageEx image;
    // The preview size is set before Load.
    image.SetPreviewSize(aw, ah);
    if (image.Load(path, type, 0) != 0 || image.IsEmpty())
        return;
    const int w = image.m_nWidth, h = image.m_nHeight;
    const bool jpeg = type == IMAGEFILE_JPG && image.m_nJpegFullWidth > 0;
    // For a JPEG, the status shows the full size that the loader reports rather than the loaded
    // size.
    const int fullW = jpeg ? image.m_nJpegFullWidth : w, fullH = jpeg ? image.m_nJpegFullHeight : h;
    if (w > aw || h > ah)
    {
        // Scaled by the larger ratio so both sides fit. For example, 1200x800 into 800x500 gives s
        // = 1.6 and 750x500.
        const float s = std::max(static_cast<float>(w) / aw, static_cast<float>(h) / ah);
        const SIZE size{std::max(1, static_cast<int>(w / s)), std::max(1, static_cast<int>(h / s))};
        if (image.Resize(&size, 17, 0) != 0)
            return;
    }
    m_strPreviewStatus.Format(u"%s (%dx%d)", static_cast<LPCTSTR>(path), fullW, fullH);
    // The member takes over the loaded picture.
    m_imgPreview.TakeFrom(&image);
    Repaint();
}

void CMultipleSelectorBrowser::DrawPreview(CDC* dc, const RECT& client)
{
    const int w = m_imgPreview.m_nWidth, h = m_imgPreview.m_nHeight;
    const int available = client.right - 10 - client.left;
    // Centred over the client less the 10 pixel bar.
    const int left = client.left + (available - w) / 2,
              top = client.top + (client.bottom - client.top - h) / 2;
    const RECT image{left, top, left + w, top + h};
    // A 10 pixel frame, with 18 pixels at the bottom for the status line.
    const RECT frame{image.left - 10, image.top - 10, image.right + 10, image.bottom + 18};
    DrawShadow(dc, frame, 10);
    dc->FillSolidRect(&frame, 0x645550);
    OutlineRect(dc, frame, 0x101010);
    const POINT at{image.left, image.top};
    m_imgPreview.Draw(dc, &at, 0);
    OutlineRect(dc, RECT{image.left - 1, image.top - 1, image.right + 1, image.bottom + 1}, 0x101010);
    RECT status = Deflated(frame, 6, 4);
    dc->SetTextColor(0xCCCAC8);
    dc->DrawText(m_strPreviewStatus, &status, DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
}

void CMultipleSelectorBrowser::DrawShadow(CDC* dc, const RECT& rect, int size)
{
    if (size <= 0)
        return;
    // Each pixel is scaled by f/256, with f starting at 102 at the frame edge and rising by step
    // per pixel. With size 10, step is 15.3, so the outermost row gets 239.
    const double step = 255.0 / size * 0.6;
    auto darken = [dc](int x, int y, int f)
    {
        const COLORREF c = dc->GetPixel(x, y);
        if (c == CLR_INVALID)
            return;
        dc->SetPixel(x, y, RGB(GetRValue(c) * f / 256, GetGValue(c) * f / 256, GetBValue(c) * f / 256));
    };
    for (int j = 0; j < size; ++j)
    {
        const int f = static_cast<int>(j * step) + 102;
        for (int x = rect.left + size; x <= rect.right - 1; ++x)
            darken(x, rect.bottom + j, f);
    }
    for (int i = 0; i < size; ++i)
    {
        const int f = static_cast<int>(i * step) + 102;
        for (int y = rect.top + size; y <= rect.bottom - 1; ++y)
            darken(rect.right + i, y, f);
    }
    // Corner pixels fade by their distance from the corner, capped at 255. The same loop also
    // fades the first size pixels of the bottom and right strips.
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j)
        {
            const int f = std::min(static_cast<int>(std::sqrt(double(i * i + j * j)) * step) + 102, 255);
            darken(rect.right + i, rect.bottom + j, f);
            darken(rect.left + size - 1 - i, rect.bottom + j, f);
            darken(rect.right + i, rect.top + size - 1 - j, f);
        }
}
