// The preview view's painting: the two halves of the normal layout, Large
// Preview, captions, the Unlock button, the paused and processing notes.

#include "document/GlowFurnaceDoc.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Win32Gdi.h"
#include "ui/controls/MemDC2.h"
#include "views/GlowFurnaceView.h"

#include <algorithm>

namespace
{
constexpr COLORREF kPreviewOutputCaption = RGB(0x30, 0x41, 0x6E);
constexpr COLORREF kPreviewMainImageCaption = RGB(0x55, 0x2B, 0x24);
constexpr COLORREF kPreviewPausedBand = RGB(0xDB, 0xBD, 0x26);
constexpr COLORREF kPreviewPausedText = RGB(0x20, 0x20, 0x20);
constexpr COLORREF kPreviewNotProcessedText = RGB(0xBE, 0xBE, 0xBE);
constexpr COLORREF kPreviewUnlockFill = RGB(0xD9, 0x63, 0x56);
constexpr COLORREF kPreviewEdgeColour = RGB(0x40, 0x40, 0x40);
constexpr COLORREF kPreviewDivider = RGB(0x4A, 0x4E, 0x5B);
constexpr COLORREF kPreviewTextWhite = RGB(255, 255, 255);
// Between a caption and a run time beside it.
constexpr int kCaptionGap = 4;

// The system's message font at a pixel height.
void MakePreviewMessageFont(CFont& font, int height)
{
    // cbSize has to be set before SPI_GETNONCLIENTMETRICS, or the structure is not filled.
    NONCLIENTMETRICS metrics{};
    metrics.cbSize = sizeof(metrics);
    ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    LOGFONT lf = metrics.lfMessageFont;
    // A negative lfHeight asks GDI for that character height in pixels. OnDraw passes -11 for
    // captions, and DrawLarge passes -30 for its Processing note.
    lf.lfHeight = height;
    font.CreateFontIndirect(&lf);
}

void FramePreviewRect(CDC* dc, const RECT& r, COLORREF colour)
{
    // A brush is made and deleted on each call. FrameRect draws a one-pixel border inside r with
    // it.
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FrameRect(*dc, &r, brush);
    ::DeleteObject(brush);
}

// A colour with red, green and blue each raised by 20 (255 from 236 on).
COLORREF LighterCaptionColour(COLORREF c)
{
    // Each channel is raised by 20, and from 236 up it is capped at 255 so it never passes a byte:
    // 0x30 becomes 0x44, and 240 becomes 255.
    auto up = [](int v) { return v >= 236 ? 255 : v + 20; };
    return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

// Fills `area` but for the part of it inside `hole` (which a picture then covers).
void FillAround(CDC* dc, const RECT& area, const RECT& hole, COLORREF colour)
{
    // cut is area intersected with hole. An empty hole such as RECT{} yields an empty cut whenever
    // area starts at x 0 or more, so the whole area is filled.
    const RECT cut{std::max(area.left, hole.left), std::max(area.top, hole.top), std::min(area.right, hole.right),
                   std::min(area.bottom, hole.bottom)};
    if (cut.left >= cut.right || cut.top >= cut.bottom)
    {
        dc->FillSolidRect(&area, colour);
        return;
    }
    // The strips are a full-width band above the cut, the parts left and right of it, and a
    // full-width band below. Area {0,0,100,80} with hole {20,10,60,50} gives {0,0,100,10},
    // {0,10,20,50}, {60,10,100,50} and {0,50,100,80}. Strips left empty when the hole touches an
    // edge are skipped.
    const RECT strips[4] = {{area.left, area.top, area.right, cut.top},
                            {area.left, cut.top, cut.left, cut.bottom},
                            {cut.right, cut.top, area.right, cut.bottom},
                            {area.left, cut.bottom, area.right, area.bottom}};
    for (const RECT& r : strips)
        if (r.left < r.right && r.top < r.bottom)
            dc->FillSolidRect(&r, colour);
}

// The "PAUSED" band, 16 px high, centred on y across [0, width).
void DrawPausedBand(CDC* dc, int width, int centreY)
{
    // The band runs from centreY-8 to centreY+8 across the whole given width.
    RECT band{0, centreY - 8, width, centreY + 8};
    dc->FillSolidRect(&band, kPreviewPausedBand);
    dc->SetTextColor(kPreviewPausedText);
    dc->DrawText(CString(u"PAUSED"), &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Restores the white text colour that OnDraw sets for everything drawn after the band.
    dc->SetTextColor(kPreviewTextWhite);
}
} // namespace

void CGlowFurnaceView::OnPaint()
{
    // The CDC only wraps the paint DC for OnDraw. It is detached before it leaves scope, so the
    // handle is still open when EndPaint is called.
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    {
        CDC dc;
        dc.Attach(hdc);
        OnDraw(&dc);
        dc.Detach();
    }
    ::EndPaint(m_hWnd, &ps);
}

// Only widths are compared, rounded to the nearest percent: a 480 px bitmap against a 640 px
// preview gives 75. With no document, no preview width or an invalid bitmap the result is 100,
// which the captions treat as no resize note.
int CGlowFurnaceView::BitmapPercent(const CQuickBitmap& bitmap) const
{
    const CGlowFurnaceDoc* doc = GetDocument();
    if (!doc || doc->m_nPreviewWidth <= 0 || !bitmap.IsValid())
        return 100;
    return static_cast<int>(static_cast<double>(bitmap.GetWidth()) / doc->m_nPreviewWidth * 100 + 0.5);
}

// A bitmap of exactly the preview size is blitted as it is and reports 100. Any other size is
// centred on a preview-sized canvas, which is shifted down by yCanvasOffset (DrawLarge passes 8),
// and reports BitmapPercent. So a bitmap with the right width but a wrong height is put on a
// canvas yet still reports 100.
int CGlowFurnaceView::DrawAtPreviewSize(CDC* dc, const CQuickBitmap& bitmap, int x, int y, int yCanvasOffset)
{
    const CGlowFurnaceDoc* doc = GetDocument();
    const int pw = doc->m_nPreviewWidth, ph = doc->m_nPreviewHeight;
    if (bitmap.GetWidth() == pw && bitmap.GetHeight() == ph)
    {
        const_cast<CQuickBitmap&>(bitmap).Blit(dc, x, y);
        return 100;
    }
    // The canvas is rebuilt on every paint and dropped at the end of the call.
    CQuickBitmap canvas;
    canvas.SetFromBGRACentered(pw, ph, bitmap.GetBits(), bitmap.GetWidth(), bitmap.GetHeight(), 0, 0);
    canvas.Blit(dc, x, y + yCanvasOffset);
    return BitmapPercent(bitmap);
}

// This rectangle is the hole FillAround leaves. For other sizes it is empty, so the background is
// filled in full and the canvas is drawn over it.
RECT CGlowFurnaceView::PreviewSizeCover(const CQuickBitmap& bitmap, int x, int y) const
{
    const CGlowFurnaceDoc* doc = GetDocument();
    if (!bitmap.IsValid() || bitmap.GetWidth() != doc->m_nPreviewWidth ||
        bitmap.GetHeight() != doc->m_nPreviewHeight)
        return RECT{};
    return RECT{x, y, x + bitmap.GetWidth(), y + bitmap.GetHeight()};
}

RECT CGlowFurnaceView::CaptionBar(CDC* dc, int left, int right, COLORREF colour) const
{
    // Measures "Ag", which spans an ascender and a descender. The bar is that height less one,
    // from y 0. The 20 only seeds the rectangle that DT_CALCRECT resizes.
    RECT measure{left, 0, right, 20};
    dc->DrawText(CString(u"Ag"), &measure, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);
    RECT bar{left, 0, right, measure.bottom - measure.top - 1};
    dc->FillSolidRect(&bar, colour);
    return bar;
}

RECT CGlowFurnaceView::CaptionPlace(int width, const RECT& bar, const RECT& room)
{
    // With width 80 and a bar from 0 to 400, the centred left is 160. A room of [100,300) keeps it
    // at 160, a room of [200,300) clamps it to 200, and a width of 120 in a room 100 wide gives an
    // empty rectangle.
    if (width > room.right - room.left)
        return RECT{};
    int left = bar.left + (bar.right - bar.left - width) / 2;
    // Since width fits the room, room.right - width is never below room.left, so the clamp bounds
    // stay ordered.
    left = std::clamp(left, static_cast<int>(room.left), static_cast<int>(room.right) - width);
    return RECT{left, bar.top, left + width, bar.bottom};
}

int CGlowFurnaceView::TextWidth(CDC* dc, const CString& text)
{
    // With DT_CALCRECT, a single line widens the zero rectangle to the text's width. DT_NOPREFIX
    // makes an ampersand count as a character.
    RECT measure{0, 0, 0, 0};
    dc->DrawText(text, &measure, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return measure.right - measure.left;
}

void CGlowFurnaceView::DrawCaption(CDC* dc, const CString& text, const RECT& bar, const RECT& room)
{
    // An empty or inverted room, such as when the run time takes the whole bar, draws nothing.
    if (room.right <= room.left)
        return;
    const int width = TextWidth(dc, text);
    RECT place = CaptionPlace(width, bar, room);
    if (place.right > place.left)
    {
        // Centred as the bar centres it when nothing is in the way.
        RECT centred = bar;
        // The test repeats CaptionPlace's centring arithmetic. An unmoved caption is drawn
        // DT_CENTER over the whole bar; a caption moved by the room is drawn left-aligned in its
        // placed rectangle.
        if (place.left == bar.left + (bar.right - bar.left - width) / 2)
            dc->DrawText(text, &centred, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        else
            dc->DrawText(text, &place, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    // A caption wider than the room takes all of the room and is cut with an ellipsis.
    place = RECT{room.left, bar.top, room.right, bar.bottom};
    dc->DrawText(text, &place, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

int CGlowFurnaceView::DrawRunTime(CDC* dc, const RECT& bar) const
{
    const CGlowFurnaceDoc* doc = GetDocument();
    // A run time of 0 or less draws nothing and returns 0, so callers give the caption the whole
    // bar.
    if (doc->m_nRunDuration <= 0)
        return 0;
    CString time;
    // The trailing space in the format keeps the digits off the bar's right end and is counted in
    // the width.
    time.Format(u"T: %dms ", doc->m_nRunDuration);
    const int width = TextWidth(dc, time);
    // A time wider than the bar is skipped and takes no room.
    if (width > bar.right - bar.left)
        return 0;
    RECT r = bar;
    dc->DrawText(time, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    return width + kCaptionGap;
}

void CGlowFurnaceView::OnDraw(CDC* target)
{
    RECT client;
    GetClientRect(&client);
    // Everything below draws on the off-screen surface over m_bmpBack, not straight on target.
    CMemDC2 mem(target, client, m_bmpBack);
    CDC* dc = &mem;
    CGlowFurnaceDoc* doc = GetDocument();
    // The strip stays up only while a run goes on.
    if (m_wndProgress.IsShown() && doc && !doc->m_Flow.m_hThread.load() && m_wndProgress.IsCreated())
        m_wndProgress.Show(SW_HIDE);
    // Both layouts lay their background themselves, around the pictures they draw.
    if (!HasMainImage())
        dc->FillSolidRect(&client, kBackground);
    // The -11 message font serves every caption and note. It is deselected before mem goes out of
    // scope.
    CFont font;
    MakePreviewMessageFont(font, -11);
    CFont* oldFont = dc->SelectObject(&font);
    // Transparent text keeps each caption bar's fill colour behind its letters.
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kPreviewTextWhite);
    if (HasMainImage())
    {
        if (IsLargePreview())
            DrawLarge(dc, client.right, client.bottom, &font);
        else
            DrawNormal(dc, client.right, client.bottom, &font);
    }
    dc->SelectObject(oldFont);
}

void CGlowFurnaceView::DrawNormal(CDC* dc, int w, int h, CFont*)
{
    CGlowFurnaceDoc* doc = GetDocument();
    CGraphMaster& flow = doc->m_Flow;
    const int half = w / 2;
    const CQuickBitmap& image = doc->m_MainImage;
    // The scaled size is recomputed from the zoom. When the image or the zoom has changed,
    // UpdateLayout runs before m_szScaled is read below.
    const CSize scaled(static_cast<int>(image.GetWidth() * m_dZoom), static_cast<int>(image.GetHeight() * m_dZoom));
    if (scaled != m_szScaled)
        UpdateLayout();
    const int sw = m_szScaled.cx, sh = m_szScaled.cy;
    // The image is centred in the left half less the 12 px divider, then scrolled. With w 1000,
    // half 500 and sw 300: (988-500-300)/2 = 94, minus m_nScrollX. The right half uses the same x0
    // shifted by half.
    const int x0 = ((w - 12) - half - sw) / 2 - m_nScrollX;
    const int y0 = ((h - 12) - sh) / 2 - m_nScrollY;
    // The processed output is drawn only while the document's input is valid and no region update
    // is pending. Otherwise the stretched main image stands in.
    const BOOL validPreview = doc->m_bPreviewInputValid && !m_bRegionStale;

    // The final output, right half, on the background.
    const int outputX = std::max(x0, 0) + half, outputY = std::max(y0, 0) + 8;
    // Clamping x0 and y0 at 0 places a scrolled-off image's processed region at the half's left or
    // top edge, 8 px below the top.
    FillAround(dc, RECT{half, 0, w, h},
               validPreview ? PreviewSizeCover(doc->m_OutputImage, outputX, outputY) : RECT{}, kBackground);
    if (validPreview)
    {
        int percent = 100;
        if (doc->m_OutputImage.IsValid())
            percent = DrawAtPreviewSize(dc, doc->m_OutputImage, outputX, outputY, 0);
        RECT bar = CaptionBar(dc, half, w - 12, kPreviewOutputCaption);
        CString caption(u"Final Output");
        if (percent != 100)
        {
            CString resized;
            resized.Format(u" (Resized: %d%%)", percent);
            caption += resized;
        }
        RECT textRect = bar;
        // The run time keeps the bar's right end; the caption takes what is left.
        const int timeWidth = DrawRunTime(dc, bar);
        // In split view the left half of the bar is recoloured and titled Main Image. Its room
        // stops before the run time, and the output caption keeps the rest.
        if (doc->m_bSplitView)
        {
            RECT left = bar;
            left.right = (bar.left + bar.right) / 2;
            dc->FillSolidRect(&left, kPreviewMainImageCaption);
            DrawCaption(dc, CString(u"Main Image"), left,
                        RECT{left.left, left.top, std::min(left.right, bar.right - timeWidth), left.bottom});
            textRect.left = left.right;
        }
        DrawCaption(dc, caption, textRect,
                    RECT{textRect.left, textRect.top, bar.right - timeWidth, textRect.bottom});
        if (flow.IsPaused())
            DrawPausedBand(dc, w, h / 2);
    }
    else
    {
        // This rectangle is not clamped, so the scrolled-off part of the stretched image falls
        // outside the half.
        const RECT r{x0 + half, y0 + 8, x0 + half + sw, y0 + 8 + sh};
        const_cast<CQuickBitmap&>(image).StretchBlit(*dc, &r);
    }

    // The monitor, left half, on the background (which covers whatever the right half's
    // picture reached into it).
    const RECT area{0, 0, half, h};
    // A monitor image starting less than 6 px from the left edge, or past it, snaps to 0: x0 4
    // gives 0, x0 6 stays 6.
    const int monitorX = x0 < 6 ? 0 : x0, monitorY = std::max(y0, 0) + 8;
    const bool monitorShown = doc->m_MonitorImage.IsValid() && !m_bRegionStale;
    FillAround(dc, area, monitorShown ? PreviewSizeCover(doc->m_MonitorImage, monitorX, monitorY) : RECT{},
               kBackground);
    int monitorPercent = 100;
    if (!monitorShown)
    {
        dc->SetTextColor(kPreviewNotProcessedText);
        RECT text = area;
        dc->DrawText(CString(u"Object Not Processed"), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc->SetTextColor(kPreviewTextWhite);
    }
    else
        monitorPercent = DrawAtPreviewSize(dc, doc->m_MonitorImage, monitorX, monitorY, 0);

    // The monitor's caption and the Unlock button.
    const int locked = doc->m_nMonitorLockId;
    CString title = locked ? flow.GetNodeTitle(locked) + CString(u" (LOCKED)") : flow.GetSelectedNodeTitle();
    if (monitorPercent != 100)
    {
        CString resized;
        resized.Format(u" (Data Resized: %d%%)", monitorPercent);
        title += resized;
    }
    // A locked object's bar uses a lighter version of its node colour. An unlocked selection whose
    // title starts with "Mask (" gets a black bar.
    COLORREF barColour = locked ? LighterCaptionColour(flow.GetNodeColor(locked)) : flow.GetSelectedNodeColor();
    if (!locked && title.Left(6) == CString(u"Mask ("))
        barColour = RGB(0, 0, 0);
    // The bar starts 5 px left of the client area, so its first 5 px are never seen.
    const RECT bar = CaptionBar(dc, -5, half - 5, barColour);
    // The title keeps clear of the object's run time at the bar's left end, of the
    // Unlock button and of the divider, which covers the bar's right end.
    RECT room{0, bar.top, std::min(static_cast<int>(bar.right), half - 12), bar.bottom};
    // Only the width of the object's "T:%dms" text plus the gap is taken from the room's left
    // here; that text is not drawn in this method.
    const int shown = locked ? locked : flow.m_nSelectedID;
    if (const CGraphNode* node = shown ? flow.FindNode(shown) : nullptr)
    {
        CString time;
        time.Format(u"T:%dms", node->m_nTimeMs);
        room.left = TextWidth(dc, time) + kCaptionGap;
    }
    // The title stops 2 px before the 50 px Unlock button, which spans bar.right-56 to
    // bar.right-6.
    if (locked)
        room.right = std::min(room.right, bar.right - 56 - 2);
    DrawCaption(dc, title, bar, room);
    if (locked)
    {
        // The button's rectangle is kept in m_rcUnlock for GetUnlockRect. When nothing is locked
        // it is emptied, so no earlier button stays behind.
        m_rcUnlock = RECT{bar.right - 56, bar.top, bar.right - 6, bar.bottom};
        dc->FillSolidRect(&m_rcUnlock, kPreviewUnlockFill);
        FramePreviewRect(dc, m_rcUnlock, kPreviewEdgeColour);
        RECT text = m_rcUnlock;
        dc->DrawText(CString(u"Unlock"), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    else
        m_rcUnlock = RECT{};

    // The object's status tags.
    if (locked)
        flow.DrawNodeInfo(dc, locked, 20, h - 30, 1.0f);
    else
        flow.DrawSelectedNodeInfo(dc, 20, h - 30, 1.0f);

    // The divider goes over the right end of the monitor's caption.
    const RECT divider{half - 12, 0, half, h};
    // The divider is drawn last, over the right end of the monitor's caption bar.
    dc->FillSolidRect(&divider, kPreviewDivider);
    FramePreviewRect(dc, divider, kPreviewEdgeColour);
}

void CGlowFurnaceView::DrawLarge(CDC* dc, int w, int h, CFont*)
{
    CGlowFurnaceDoc* doc = GetDocument();
    const CQuickBitmap& image = doc->m_MainImage;
    // Large Preview centres the scaled image in the whole client area, with no divider and no 12
    // px allowance.
    const int sw = static_cast<int>(image.GetWidth() * m_dZoom), sh = static_cast<int>(image.GetHeight() * m_dZoom);
    const int x0 = (w - sw) / 2 - m_nScrollX;
    const int y0 = (h - sh) / 2 - m_nScrollY;
    const int px = std::max(x0, 0), py = std::max(y0, 0);
    CFont big;
    MakePreviewMessageFont(big, -30);
    const BOOL validPreview = doc->m_bPreviewInputValid && !m_bRegionStale;
    // The hole uses the clamped px and py, the same place the output is drawn.
    FillAround(dc, RECT{0, 0, w, h}, validPreview ? PreviewSizeCover(doc->m_OutputImage, px, py) : RECT{},
               kBackground);
    if (validPreview)
    {
        int percent = 100;
        if (doc->m_OutputImage.IsValid())
            percent = DrawAtPreviewSize(dc, doc->m_OutputImage, px, py, 8);
        RECT bar = CaptionBar(dc, 0, w - 12, kPreviewOutputCaption);
        CString caption(u"Final Output (Large Preview)");
        if (percent != 100)
        {
            CString resized;
            resized.Format(u" (Resized: %d%%)", percent);
            caption += resized;
        }
        const int timeWidth = DrawRunTime(dc, bar);
        DrawCaption(dc, caption, bar, RECT{bar.left, bar.top, bar.right - timeWidth, bar.bottom});
        if (doc->m_Flow.IsPaused())
            DrawPausedBand(dc, w - 12, (h - 12) / 2);
        if (m_wndProgress.IsCreated() && m_wndProgress.IsShown())
        {
            // The note is drawn while the progress strip is up, on an opaque background so it
            // reads over the picture. Its rectangle leaves 70 px inside the clamped image top at
            // top and bottom.
            RECT note{10, py + 70, w - 10, h - py - 70};
            CFont* old = dc->SelectObject(&big);
            dc->SetBkMode(OPAQUE);
            dc->SetBkColor(kBackground);
            dc->DrawText(CString(u"  Processing... "), &note, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            dc->SetBkMode(TRANSPARENT);
            dc->SelectObject(old);
        }
        return;
    }
    RECT r{x0, y0, x0 + sw, y0 + sh};
    if (x0 < 0)
        ::OffsetRect(&r, -6, 0);
    if (y0 < 0)
        ::OffsetRect(&r, 0, -6);
    // With no region update pending, an invalid input shows the stretched main image. While one is
    // pending, the last output, if valid, is stretched over the same rectangle.
    if (!m_bRegionStale)
        const_cast<CQuickBitmap&>(image).StretchBlit(*dc, &r);
    else if (doc->m_OutputImage.IsValid())
        doc->m_OutputImage.StretchBlit(*dc, &r);
}
