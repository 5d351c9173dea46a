// The mask editor's canvas.

#include "views/MaskWnd.h"

#include "imaging/GeneralBrush.h"
#include "imaging/MaskSelection.h"
#include "platform/base/UserFeedback.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Input.h"
#include "platform/ui/Sound.h"
#include "ui/controls/MemDC2.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr COLORREF kMaskBack = RGB(102, 107, 121);
constexpr COLORREF kMaskFrame = RGB(21, 22, 26);

bool MaskKeyHeld(int vk)
{
    return ::GetKeyState(vk) < 0;
}
} // namespace

const GfMessageMap* CMaskWnd::GetMessageMap() const
{
    return StaticMessageMap();
}

const GfMessageMap* CMaskWnd::StaticMessageMap()
{
    using ThisClass = CMaskWnd;
    static const GfMessageMapEntry entries[] = {
        ON_WM_ERASEBKGND() ON_WM_PAINT() ON_WM_SIZE() ON_WM_LBUTTONDOWN() ON_WM_MOUSEMOVE() ON_WM_LBUTTONUP()
            ON_MESSAGE(WM_SETCURSOR, OnSetCursor) ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
                ON_MESSAGE(WM_HSCROLL, OnHScroll) ON_MESSAGE(WM_VSCROLL, OnVScroll){0, nullptr}};
    static const GfMessageMap map{&CWnd::StaticMessageMap, entries};
    return &map;
}

BOOL CMaskWnd::CreateIn(CWnd* parent)
{
    if (!parent || !parent->GetSafeHwnd())
        return FALSE;
    RECT client;
    parent->GetClientRect(&client);
    m_nClientW = client.right;
    m_nClientH = client.bottom;
    if (!CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, client, parent, kId))
        return FALSE;
    // The program's own cursors (those of a non-null instance); the loader keeps them.
    const UINT cursorIds[6] = {147, 172, 307, 219, 175, 158};
    for (int i = 0; i < 6; ++i)
        m_hCursors[i] = ::LoadCursor(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(cursorIds[i]));
    const RECT empty{0, 0, 0, 0};
    m_wndHBar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, empty, this, 0);
    m_wndVBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, empty, this, 0);
    m_wndCorner.Create(WS_CHILD | WS_VISIBLE | SBS_SIZEBOX, empty, this, 0);
    LayoutScrollBars();
    m_bInitialFit = 0;
    ShowWindow(SW_SHOW);
    return TRUE;
}

// Picture and mask

void CMaskWnd::SetImageAndMask(const CQuickBitmap* image, CQuickBitmap8* plane)
{
    if (!image || !image->IsValid())
        return;
    const int w = image->GetWidth(), h = image->GetHeight();
    if (plane)
    {
        if (!plane->IsValid())
        {
            plane->Create(w, h);
            plane->Clear();
        }
        else if (plane->GetWidth() != w || plane->GetHeight() != h)
            plane->Resize(w, h);
    }
    m_bmpDisplay.CopyFrom(image);
    m_bmpWorking.CopyFrom(image);
    if (plane)
        plane->PutIntoAlpha(m_bmpWorking.GetBits(), w, h);
    else
        m_bmpWorking.SetAlpha(0); // no plane: nothing painted yet
    RefreshDisplay(0, 0, 0, 0);
}

void CMaskWnd::SetImage(const CQuickBitmap* image)
{
    if (!image || !image->IsValid())
        return;
    CQuickBitmap8 kept;
    if (HasPicture())
        kept.SetFromAlpha(m_bmpWorking.GetBits(), Width(), Height());
    m_bmpDisplay.CopyFrom(image);
    m_bmpWorking.CopyFrom(image);
    const int w = image->GetWidth(), h = image->GetHeight();
    if (kept.IsValid())
    {
        // The edited mask follows the picture to its new size rather than being lost.
        if (kept.GetWidth() != w || kept.GetHeight() != h)
            kept.Resize(w, h);
        kept.PutIntoAlpha(m_bmpWorking.GetBits(), w, h);
    }
    if (m_Undo.IsValid() && (m_Undo.GetWidth() != w || m_Undo.GetHeight() != h))
        m_Undo.Resize(w, h);
    if (m_bmpMarks.IsValid() && (m_bmpMarks.GetWidth() != w || m_bmpMarks.GetHeight() != h))
        m_bmpMarks.Free();
    RefreshDisplay(0, 0, 0, 0);
    if (m_hWnd)
    {
        Invalidate(FALSE);
        UpdateWindow();
    }
}

void CMaskWnd::GetMask(CQuickBitmap8* plane) const
{
    if (!plane || !HasPicture())
        return;
    plane->SetFromAlpha(m_bmpWorking.GetBits(), Width(), Height());
}

void CMaskWnd::RefreshDisplay(int x0, int y0, int x1, int y1)
{
    if (!HasPicture())
        return;
    const int w = Width(), h = Height();
    if (m_bmpDisplay.GetWidth() != w || m_bmpDisplay.GetHeight() != h)
        m_bmpDisplay.CopyFrom(&m_bmpWorking);
    if (m_bMarksMode && (m_bmpMarks.GetWidth() != w || m_bmpMarks.GetHeight() != h))
    {
        m_bmpMarks.Create(w, h);
        m_bmpMarks.Fill(RGB(0, 0, 0), 0);
    }
    if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0)
    {
        x1 = w;
        y1 = h;
    }
    x0 = std::clamp(x0, 0, w);
    x1 = std::clamp(x1, 0, w);
    y0 = std::clamp(y0, 0, h);
    y1 = std::clamp(y1, 0, h);
    const bool marks = m_bMarksMode && m_bmpMarks.IsValid();
    for (int y = y0; y < y1; ++y)
    {
        const size_t row = static_cast<size_t>(y) * w * 4;
        const BYTE* src = m_bmpWorking.GetBits() + row;
        BYTE* dst = m_bmpDisplay.GetBits() + row;
        const BYTE* mk = marks ? m_bmpMarks.GetBits() + row : nullptr;
        for (int x = x0; x < x1; ++x)
        {
            const int i = x * 4;
            int a = src[i + 3];
            if (mk)
            {
                a = mk[i + 3];
                if (m_bMarksDrawn)
                    a = static_cast<int>(a * 0.7);
            }
            if (a == 0)
            {
                dst[i] = src[i];
                dst[i + 1] = src[i + 1];
                dst[i + 2] = src[i + 2];
            }
            else
            {
                // A red tint of up to one half.
                const int k = 256 - a / 2;
                dst[i] = static_cast<BYTE>((src[i] * k) >> 8);
                dst[i + 1] = static_cast<BYTE>((src[i + 1] * k) >> 8);
                dst[i + 2] = static_cast<BYTE>((src[i + 2] * k + (a / 2) * 255) >> 8);
            }
            if (mk && m_bMarksDrawn)
            {
                if (mk[i + 1] > 50)
                {
                    dst[i + 2] /= 2;
                    dst[i] /= 2;
                    dst[i + 1] = 255;
                }
                if (mk[i] > 50)
                {
                    dst[i + 1] /= 2;
                    dst[i + 2] /= 2;
                    dst[i] = mk[i];
                }
            }
        }
    }
    m_bmpDisplay.DropCache();
}

// Undo

void CMaskWnd::SaveUndo()
{
    if (!HasPicture())
        return;
    m_Undo.SetFromAlpha(m_bmpWorking.GetBits(), Width(), Height());
    m_bCanUndo = 1;
    m_bCanRedo = 0;
}

void CMaskWnd::RestoreFromUndo()
{
    if (HasPicture() && m_Undo.GetWidth() == Width() && m_Undo.GetHeight() == Height())
        m_Undo.PutIntoAlpha(m_bmpWorking.GetBits(), Width(), Height());
}

void CMaskWnd::SwapWithUndo()
{
    if (!HasPicture() || m_Undo.GetWidth() != Width() || m_Undo.GetHeight() != Height())
        return;
    CQuickBitmap8 current;
    current.SetFromAlpha(m_bmpWorking.GetBits(), Width(), Height());
    m_Undo.PutIntoAlpha(m_bmpWorking.GetBits(), Width(), Height());
    m_Undo.CopyFrom(&current);
}

void CMaskWnd::Undo()
{
    if (m_nTool == 5)
        RestoreFromUndo();
    else
    {
        SwapWithUndo();
        m_bCanRedo = 1;
        m_bCanUndo = 0;
    }
    RefreshDisplay(0, 0, 0, 0);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CMaskWnd::Redo()
{
    SwapWithUndo();
    m_bCanRedo = 0;
    m_bCanUndo = 1;
    RefreshDisplay(0, 0, 0, 0);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CMaskWnd::ClearMask()
{
    if (m_bMarksMode && m_bmpMarks.IsValid())
    {
        // Leaving the phase: the mask from before it, no undo step.
        RestoreFromUndo();
        const int canUndo = m_bCanUndo, canRedo = m_bCanRedo;
        SetTool(0);
        m_bCanUndo = canUndo;
        m_bCanRedo = canRedo;
    }
    else
    {
        SetTool(0);
        SaveUndo();
        if (HasPicture())
        {
            BYTE* p = m_bmpWorking.GetBits();
            for (size_t i = 0, n = static_cast<size_t>(Width()) * Height(); i < n; ++i)
                p[i * 4 + 3] = 0;
        }
        m_bMarksMode = m_bMarksDrawn = 0;
        m_bmpMarks.Free();
    }
    RefreshDisplay(0, 0, 0, 0);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CMaskWnd::InvertMask()
{
    SetTool(0);
    SaveUndo();
    if (HasPicture())
        m_bmpWorking.InvertAlpha();
    m_bMarksMode = m_bMarksDrawn = 0;
    m_bmpMarks.Free();
    RefreshDisplay(0, 0, 0, 0);
    if (m_hWnd)
        Invalidate(FALSE);
}

// Tools

void CMaskWnd::SetTool(int tool)
{
    const int wasMarks = m_bMarksMode;
    m_nTool = tool;
    m_bMarksMode = m_bMarksDrawn = m_bAddingPoints = m_bSubtract = 0;
    if (tool == 5)
    {
        m_Shape.m_bClosed = 0;
        m_Shape.m_dTension = 0.5;
        m_Shape.RemoveAll();
    }
    if (tool == 6 || tool == 7)
    {
        if (!m_bmpMarks.IsValid())
        {
            // A new marking phase: the mask from before it can be had back, and marks are drawn hard.
            SaveUndo();
            m_bCanUndo = m_bCanRedo = 0;
            if (m_pBrush)
            {
                m_dSavedSoftness = m_pBrush->m_dSoftness;
                m_pBrush->SetSoftness(0);
                m_pBrush->SetOpacity(100);
                m_pBrush->Rebuild();
            }
        }
        m_nMarkKind = tool == 6 ? 0 : 1;
        EnterMarkMode();
    }
    if (tool == 8 && m_bmpMarks.IsValid())
    {
        m_bMarksMode = 1;
        RestoreFromUndo();
        RunRecognition();
    }
    if (!m_bMarksMode && wasMarks)
    {
        if (m_bmpMarks.IsValid() && m_dSavedSoftness >= 0 && m_pBrush)
        {
            m_pBrush->SetSoftness(m_dSavedSoftness);
            m_pBrush->Rebuild();
        }
        m_bCanUndo = 1;
        m_bCanRedo = 0;
        m_dSavedSoftness = -1.0;
        m_bmpMarks.Free();
        RefreshDisplay(0, 0, 0, 0);
    }
    if (m_hWnd)
        Invalidate(FALSE);
}

void CMaskWnd::EnterMarkMode()
{
    m_bMarksMode = 1;
    m_bMarksDrawn = 1;
    if (!HasPicture())
        return;
    const int w = Width(), h = Height();
    if (m_bmpMarks.GetWidth() != w || m_bmpMarks.GetHeight() != h)
    {
        m_bmpMarks.Create(w, h);
        m_bmpMarks.Fill(RGB(0, 0, 0), 0);
    }
    m_bmpMarks.CopyAlphaFrom(&m_bmpWorking);
    RefreshDisplay(0, 0, 0, 0);
}

// Strokes

void CMaskWnd::Stroke(POINT pt, BOOL paint, BOOL continuing)
{
    int x = 0, y = 0;
    ClientToImage(pt, x, y);
    StrokeMask(x, Height() - y - 1, paint, continuing);
}

void CMaskWnd::StrokeMask(int x, int r, BOOL paint, BOOL continuing)
{
    if (!HasPicture() || !m_pBrush || !m_pBrush->m_pStamp)
        return;
    if (m_bmpDisplay.GetWidth() != Width() || m_bmpDisplay.GetHeight() != Height())
        return;
    const bool marks = m_bMarksMode != 0;
    if (marks && (m_bmpMarks.GetWidth() != Width() || m_bmpMarks.GetHeight() != Height()))
        return;
    Stamp(x, r, paint, continuing, marks);
}

void CMaskWnd::Stamp(int x, int r, BOOL paint, BOOL continuing, bool marks)
{
    const int w = Width(), h = Height();
    const int s = m_pBrush->m_nStampSize, half = s / 2;
    const BYTE* stamp = m_pBrush->m_pStamp;
    if (!continuing)
    {
        m_nLastX = x;
        m_nLastRow = r;
    }
    const int lx = m_nLastX, lr = m_nLastRow;
    const double dist = std::sqrt(double(x - lx) * (x - lx) + double(r - lr) * (r - lr));
    const int n = std::max(1, static_cast<int>(dist / (0.05 * s) + 0.5));
    int bx0 = lx, by0 = lr, bx1 = lx, by1 = lr;
    BYTE* work = marks ? m_bmpMarks.GetBits() : m_bmpWorking.GetBits();
    m_nLastStamps = 0;
    for (int i = 0; i < n; ++i)
    {
        int cx = x, cy = r;
        if (i < n - 1)
        {
            cx = static_cast<int>(static_cast<float>(lx + i * double(x - lx) / n));
            cy = static_cast<int>(static_cast<float>(lr + i * double(r - lr) / n));
        }
        bx0 = std::min(bx0, cx);
        bx1 = std::max(bx1, cx);
        by0 = std::min(by0, cy);
        by1 = std::max(by1, cy);
        if (cx < 0 || cx >= w || cy < 0 || cy >= h)
            continue;
        ++m_nLastStamps;
        for (int k = 0; k < s; ++k)
        {
            const int row = cy - half + k;
            if (row < 0 || row >= h)
                continue;
            for (int j = 0; j < s; ++j)
            {
                const BYTE v = stamp[k * s + j];
                const int col = cx - half + j;
                if (!v || col < 0 || col >= w)
                    continue;
                BYTE* p = work + (static_cast<size_t>(row) * w + col) * 4;
                if (!marks)
                    p[3] = paint ? std::max(p[3], v) : std::min<BYTE>(p[3], 255 - v);
                else if (m_nMarkKind == 1)
                {
                    if (paint)
                    {
                        p[0] = std::max(p[0], v);
                        p[1] = std::min<BYTE>(p[1], 255 - v);
                    }
                    else
                    {
                        p[1] = std::min<BYTE>(p[1], 255 - v);
                        p[0] = std::min<BYTE>(p[0], 255 - v);
                    }
                }
                else
                {
                    p[1] = paint ? std::max(p[1], v) : std::min<BYTE>(p[1], 255 - v);
                    p[0] = std::min<BYTE>(p[0], 255 - v);
                }
            }
        }
    }
    m_nLastX = x;
    m_nLastRow = r;
    if (marks && !m_bMarksDrawn)
    {
        m_bMarksDrawn = 1;
        RefreshDisplay(0, 0, 0, 0);
    }
    else
        RefreshDisplay(bx0 - half, by0 - half, bx1 + half + 1, by1 + half + 1);
}

// Colour tools

BOOL CMaskWnd::IsSimilarColor(COLORREF a, COLORREF b)
{
    return gf::mask::IsSimilarColor(a, b) ? TRUE : FALSE;
}

float CMaskWnd::RGBToHLS(int r, int g, int b)
{
    return gf::mask::RGBToHLS(r, g, b);
}

void CMaskWnd::MagicWand(int x, int y, BOOL shift)
{
    m_nWandVisits = 0;
    if (!HasPicture())
        return;
    SaveUndo();
    gf::WaitCursor wait;
    const int w = Width(), h = Height();
    BYTE* bits = m_bmpWorking.GetBits();
    CQuickBitmap8 mask;
    mask.SetFromAlpha(bits, w, h);
    const long long visits =
        gf::mask::MagicWand(bits, w, h, static_cast<ptrdiff_t>(w) * 4, x, h - 1 - y, shift != FALSE, mask.GetData(), w);
    if (visits < 0)
        return;
    m_nWandVisits = visits;
    mask.PutIntoAlpha(bits, w, h);
    RefreshDisplay(0, 0, 0, 0);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CMaskWnd::MaskFromColor(int x, int y, BOOL shift)
{
    if (!HasPicture())
        return;
    SaveUndo();
    gf::WaitCursor wait;
    const int w = Width(), h = Height();
    BYTE* bits = m_bmpWorking.GetBits();
    CQuickBitmap8 mask;
    mask.SetFromAlpha(bits, w, h);
    if (!gf::mask::SelectByHue(bits, w, h, static_cast<ptrdiff_t>(w) * 4, x, h - 1 - y, shift != FALSE,
                               mask.GetData(), w))
        return;
    mask.PutIntoAlpha(bits, w, h);
    RefreshDisplay(0, 0, 0, 0);
    if (m_hWnd)
        Invalidate(FALSE);
}

// Recognition

void CMaskWnd::RunRecognition()
{
    if (!HasPicture() || m_bmpMarks.GetWidth() != Width() || m_bmpMarks.GetHeight() != Height())
        return;
    gf::WaitCursor wait;
    const int w = Width(), h = Height();
    CQuickBitmap8 object;
    object.Create(w, h);
    if (!gf::mask::RecognizeObject(m_bmpWorking.GetBits(), m_bmpMarks.GetBits(), w, h, static_cast<ptrdiff_t>(w) * 4,
                                   object.GetData(), w))
    {
        ::MessageBeep(MB_ICONWARNING);
        return;
    }
    // The object joins the mask from before the phase, in the picture and in the marks.
    BYTE* work = m_bmpWorking.GetBits();
    BYTE* mk = m_bmpMarks.GetBits();
    const BYTE* add = object.GetData();
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i)
    {
        const BYTE m = static_cast<BYTE>(std::min(255, work[i * 4 + 3] + add[i]));
        work[i * 4 + 3] = m;
        mk[i * 4 + 3] = m;
    }
    m_bMarksDrawn = 0;
    RefreshDisplay(0, 0, 0, 0);
    if (m_hWnd)
        Invalidate(FALSE);
}

// Live shape

void CMaskWnd::FillShape()
{
    if (HasPicture())
        m_Shape.RenderIntoAlpha(m_bmpWorking.GetBits(), Width(), Height(), 0.0, m_bSubtract, FALSE, FALSE);
}

void CMaskWnd::EndShape()
{
    m_bAddingPoints = 0;
    m_Shape.m_bClosed = 0;
    m_Shape.RemoveAll();
    if (m_hWnd)
        Invalidate(FALSE);
}

int CMaskWnd::HandleKey(int key)
{
    if (key == VK_RETURN || key == VK_ESCAPE)
    {
        if (key == VK_RETURN)
            m_bCanUndo = 1;
        else
        {
            RestoreFromUndo();
            RefreshDisplay(0, 0, 0, 0);
        }
        EndShape();
        return 0;
    }
    if (key != VK_DELETE || m_nTool != 5)
        return 0;
    if (m_Shape.m_bClosed && m_Shape.HasPoints() && !m_bAddingPoints)
    {
        RestoreFromUndo();
        m_bSubtract = !m_bSubtract;
        FillShape();
        RefreshDisplay(0, 0, 0, 0);
        if (m_hWnd)
            Invalidate(FALSE);
        return 0;
    }
    m_Shape.RemoveLastPoint();
    if (!m_Shape.HasPoints())
        m_bAddingPoints = 0;
    if (m_hWnd)
        Invalidate(FALSE);
    return 1;
}

// Zoom and scrolling

void CMaskWnd::ClientToImage(POINT pt, int& x, int& y) const
{
    const int W = m_nClientW - 12, H = m_nClientH - 12;
    const double z = m_dZoom;
    x = static_cast<int>((m_nScrollX + pt.x - (W - static_cast<int>(Width() * z)) / 2) * (1 / z) + 0.5);
    y = static_cast<int>((m_nScrollY + pt.y - (H - static_cast<int>(Height() * z)) / 2) * (1 / z) + 0.5);
}

POINT CMaskWnd::ImageToClient(int x, int y) const
{
    const int W = m_nClientW - 12, H = m_nClientH - 12;
    const double z = m_dZoom;
    return POINT{(W - static_cast<int>(Width() * z)) / 2 + static_cast<int>(x * z) - m_nScrollX,
                 (H - static_cast<int>(Height() * z)) / 2 + static_cast<int>(y * z) - m_nScrollY};
}

void CMaskWnd::SetZoom(double zoom)
{
    zoom = std::clamp(zoom, 0.01, 40.0);
    m_dZoom = static_cast<int>(zoom * 100 + 0.5) * 0.01;
    UpdateScrollRanges();
    Invalidate(FALSE);
}

void CMaskWnd::ZoomActualPixels()
{
    if (m_hWnd)
        SetZoom(1.0);
}

void CMaskWnd::ZoomIn()
{
    if (m_hWnd && m_dZoom < 16)
        SetZoom(m_dZoom * 1.5);
}

void CMaskWnd::ZoomOut()
{
    if (m_hWnd && m_dZoom > 0.1)
        SetZoom(m_dZoom * 2 / 3);
}

void CMaskWnd::ZoomFit()
{
    if (!m_hWnd)
        return;
    if (HasPicture())
        SetZoom(std::min(double(m_nClientW) / (Width() + 24), double(m_nClientH) / (Height() + 24)));
    else
    {
        UpdateScrollRanges();
        Invalidate(FALSE);
    }
}

void CMaskWnd::ClampOffsets(int room)
{
    const int bx = std::max(0, (static_cast<int>(Width() * m_dZoom) - (m_nClientW - room)) / 2);
    const int by = std::max(0, (static_cast<int>(Height() * m_dZoom) - (m_nClientH - room)) / 2);
    m_nScrollX = std::clamp(m_nScrollX, -bx, bx);
    m_nScrollY = std::clamp(m_nScrollY, -by, by);
}

void CMaskWnd::UpdateScrollRanges()
{
    if (!m_wndHBar.GetSafeHwnd() || !m_wndVBar.GetSafeHwnd())
        return;
    if (!HasPicture())
    {
        m_nScrollX = m_nScrollY = 0;
        for (CBlackScrollBar* bar : {&m_wndHBar, &m_wndVBar})
        {
            bar->SendMessage(SBM_SETRANGE, 0, 0);
            bar->SendMessage(SBM_SETPOS, 0, TRUE);
            bar->EnableWindow(FALSE);
        }
        return;
    }
    ClampOffsets(13);
    const int bx = std::max(0, (static_cast<int>(Width() * m_dZoom) - (m_nClientW - 13)) / 2);
    const int by = std::max(0, (static_cast<int>(Height() * m_dZoom) - (m_nClientH - 13)) / 2);
    m_wndHBar.SendMessage(SBM_SETRANGE, static_cast<WPARAM>(-bx), bx);
    m_wndHBar.SendMessage(SBM_SETPOS, static_cast<WPARAM>(m_nScrollX), TRUE);
    m_wndVBar.SendMessage(SBM_SETRANGE, static_cast<WPARAM>(-by), by);
    m_wndVBar.SendMessage(SBM_SETPOS, static_cast<WPARAM>(m_nScrollY), TRUE);
    m_wndHBar.EnableWindow(TRUE);
    m_wndVBar.EnableWindow(TRUE);
}

void CMaskWnd::LayoutScrollBars()
{
    if (!m_wndHBar.GetSafeHwnd())
        return;
    const int cw = m_nClientW, ch = m_nClientH;
    m_wndVBar.MoveWindow(cw - 13, 0, 13, std::max(0, ch - 13));
    m_wndHBar.MoveWindow(0, ch - 13, std::max(0, cw - 13), 13);
    const bool scrolls = HasPicture() && (static_cast<int>(Width() * m_dZoom) > cw - 13 ||
                                          static_cast<int>(Height() * m_dZoom) > ch - 13);
    if (scrolls)
        m_wndCorner.MoveWindow(cw - 13, ch - 13, 13, 13);
    else
        m_wndCorner.MoveWindow(cw - 7, ch - 7, 7, 7);
}

void CMaskWnd::OnSize(UINT, int cx, int cy)
{
    m_nClientW = cx;
    m_nClientH = cy;
    LayoutScrollBars();
    UpdateScrollRanges();
}

void CMaskWnd::ScrollTo(POINT pt)
{
    m_nScrollX -= pt.x - m_ptPan.x;
    m_nScrollY -= pt.y - m_ptPan.y;
    m_ptPan = pt;
    ClampOffsets(12);
    if (m_wndHBar.GetSafeHwnd())
    {
        m_wndHBar.SendMessage(SBM_SETPOS, static_cast<WPARAM>(m_nScrollX), TRUE);
        m_wndVBar.SendMessage(SBM_SETPOS, static_cast<WPARAM>(m_nScrollY), TRUE);
    }
    Invalidate(FALSE);
    UpdateWindow();
}

namespace
{
int MaskBarPosition(CBlackScrollBar& bar, int code, int thumb)
{
    int pos = static_cast<int>(bar.SendMessage(SBM_GETPOS));
    int min = 0, max = 0;
    bar.SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(&min), reinterpret_cast<LPARAM>(&max));
    switch (code)
    {
    case SB_LINEUP: pos -= 5; break;
    case SB_LINEDOWN: pos += 5; break;
    case SB_PAGEUP: pos -= 20; break;
    case SB_PAGEDOWN: pos += 20; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = thumb; break;
    default: break;
    }
    pos = std::clamp(pos, min, std::max(min, max));
    bar.SendMessage(SBM_SETPOS, static_cast<WPARAM>(pos), TRUE);
    return pos;
}
} // namespace

LRESULT CMaskWnd::OnHScroll(WPARAM wParam, LPARAM)
{
    m_nScrollX = MaskBarPosition(m_wndHBar, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
    Invalidate(FALSE);
    return 0;
}

LRESULT CMaskWnd::OnVScroll(WPARAM wParam, LPARAM)
{
    m_nScrollY = MaskBarPosition(m_wndVBar, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
    Invalidate(FALSE);
    return 0;
}

// Mouse

void CMaskWnd::OnLButtonDown(UINT flags, CPoint pt)
{
    const POINT p{pt.x, pt.y};
    m_ptPan = p;
    m_nDragged = -1;
    const BOOL shift = (flags & MK_SHIFT) != 0;
    if (m_nTool == 2 || MaskKeyHeld(VK_MENU))
    {
        m_bCanUndo = m_bCanRedo = 0;
        ::SetCapture(m_hWnd);
        m_bDragging = 1;
        return;
    }
    int x = 0, y = 0;
    ClientToImage(p, x, y);
    switch (m_nTool)
    {
    case 0:
    case 1:
    case 6:
    case 7:
        // A stroke on the mask itself is a step the one level of undo takes back.
        if (!m_bMarksMode)
            SaveUndo();
        else
            m_bCanUndo = m_bCanRedo = 0;
        m_ptMouse = p;
        ::SetCapture(m_hWnd);
        m_bDragging = 1;
        Stroke(p, m_nTool != 1 && !shift, FALSE);
        Invalidate(FALSE);
        UpdateWindow();
        return;
    case 3: MaskFromColor(x, y, shift); break;
    case 4: MagicWand(x, y, shift); break;
    case 5:
    {
        m_bDragging = 1;
        const double z = m_dZoom;
        if (!m_Shape.m_bClosed && m_bAddingPoints && m_Shape.IsNearFirstPoint(x, y, z))
        {
            m_Shape.m_bClosed = 1;
            m_Shape.Close();
            m_bAddingPoints = 0;
            SaveUndo();
            m_bCanUndo = m_bCanRedo = 0;
            m_bSubtract = shift ? 1 : 0;
            FillShape();
            RefreshDisplay(0, 0, 0, 0);
            m_bDragging = 0;
        }
        else if (m_Shape.m_bClosed && !m_bAddingPoints && (m_nDragged = m_Shape.HitTestPoint(x, y, z)) >= 0)
        {
        }
        else
        {
            m_nDragged = -1;
            if (!m_bAddingPoints)
            {
                m_bSubtract = 0;
                m_Shape.m_bClosed = 0;
                m_Shape.RemoveAll();
            }
            m_bAddingPoints = 1;
            m_Shape.AddPoint(x, y);
        }
        break;
    }
    default: return;
    }
    Invalidate(FALSE);
}

void CMaskWnd::OnMouseMove(UINT flags, CPoint pt)
{
    const POINT p{pt.x, pt.y};
    if (m_bDragging)
    {
        if (m_nTool == 2 || MaskKeyHeld(VK_MENU))
        {
            ScrollTo(p);
            return;
        }
        if (m_nTool == 0 || m_nTool == 1 || m_nTool == 6 || m_nTool == 7)
        {
            m_ptMouse = p;
            Stroke(p, m_nTool != 1 && !(flags & MK_SHIFT), TRUE);
            Invalidate(FALSE);
            UpdateWindow();
            return;
        }
    }
    if (!m_bDragging && m_nTool != 5 && !MaskKeyHeld(VK_MENU))
    {
        // The brush's neighbourhood follows the mouse.
        if (!m_bMouseInside)
        {
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
            ::TrackMouseEvent(&tme);
        }
        const int reach = (m_pBrush ? static_cast<int>(m_pBrush->m_nStampSize * m_dZoom) / 2 : 0) + 5;
        const RECT before{m_ptHover.x - reach, m_ptHover.y - reach, m_ptHover.x + reach, m_ptHover.y + reach};
        const RECT after{p.x - reach, p.y - reach, p.x + reach, p.y + reach};
        m_ptHover = p;
        m_bMouseInside = 1;
        InvalidateRect(&before, FALSE);
        InvalidateRect(&after, FALSE);
        return;
    }
    if (m_nTool == 5)
    {
        m_ptMouse = p;
        int x = 0, y = 0;
        ClientToImage(p, x, y);
        if (m_nDragged >= 0 && m_bDragging)
            m_Shape.MovePoint(m_nDragged, x, y);
        else
        {
            m_bNearFirst = m_Shape.IsNearFirstPoint(x, y, m_dZoom) ? 1 : 0;
            m_nHovered = m_Shape.m_bClosed ? m_Shape.HitTestPoint(x, y, m_dZoom) : -1;
        }
        Invalidate(FALSE);
        ::SetCursor(CursorForTool());
    }
}

LRESULT CMaskWnd::OnMouseLeave(WPARAM, LPARAM)
{
    if (m_bMouseInside)
        Invalidate(FALSE);
    m_bMouseInside = 0;
    return 0;
}

HCURSOR CMaskWnd::CursorForTool() const
{
    if (m_nTool == 2 || MaskKeyHeld(VK_MENU))
        return m_hCursors[0];
    switch (m_nTool)
    {
    case 0:
    case 6:
    case 7: return m_hCursors[1];
    case 1: return m_hCursors[2];
    case 3: return m_hCursors[4];
    case 4: return m_hCursors[5];
    case 5:
        if (m_Shape.m_bClosed && !m_bAddingPoints)
            return m_nHovered >= 0 ? m_hCursors[3] : nullptr;
        if (m_bAddingPoints && m_bNearFirst)
            return nullptr;
        return m_hCursors[3];
    default: return nullptr;
    }
}

LRESULT CMaskWnd::OnSetCursor(WPARAM wParam, LPARAM lParam)
{
    if (m_nTool == 8 && !MaskKeyHeld(VK_MENU))
        return DefWindowProc(WM_SETCURSOR, wParam, lParam);
    HCURSOR cursor = CursorForTool();
    ::SetCursor(cursor ? cursor : ::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

void CMaskWnd::OnLButtonUp(UINT, CPoint)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (m_nTool == 5 && m_nDragged >= 0 && m_Shape.m_bClosed && !m_bAddingPoints)
    {
        RestoreFromUndo();
        m_bCanUndo = 1;
        m_bCanRedo = 0;
        FillShape();
        RefreshDisplay(0, 0, 0, 0);
    }
    m_nDragged = -1;
    m_bDragging = 0;
    Invalidate(FALSE);
}

// Painting

void CMaskWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    CDC screen;
    screen.Attach(hdc);
    if (HasPicture() && !m_bInitialFit)
    {
        // The first paint with a picture fits it and draws nothing itself.
        m_bInitialFit = 1;
        screen.Detach();
        EndPaint(m_hWnd, &ps);
        ZoomFit();
        return;
    }
    RECT client;
    GetClientRect(&client);
    {
        CMemDC2 dc(&screen, client);
        Draw(&dc);
    }
    screen.Detach();
    EndPaint(m_hWnd, &ps);
}

void CMaskWnd::Draw(CDC* dc)
{
    const int cw = m_nClientW, ch = m_nClientH;
    dc->FillSolidRect(0, 0, cw, ch, kMaskFrame);
    dc->FillSolidRect(1, 1, cw - 2, ch - 2, kMaskBack);
    if (!m_bmpDisplay.IsValid() || !m_bInitialFit)
        return;
    const POINT a = ImageToClient(0, 0), b = ImageToClient(Width(), Height());
    const RECT target{a.x, a.y, b.x, b.y};
    m_bmpDisplay.StretchBlit(dc->m_hDC, &target);
    if (m_nTool == 5 && m_Shape.HasPoints())
        DrawShape(dc);
    if (!m_bDragging && m_bMouseInside && (m_nTool == 0 || m_nTool == 1 || m_nTool == 6 || m_nTool == 7))
        DrawBrushOutline(dc);
}

void CMaskWnd::DrawBrushOutline(CDC* dc)
{
    if (!m_pBrush)
        return;
    const double z = m_dZoom;
    const double op = m_pBrush->m_nOpacity * 0.01;
    const int ri = static_cast<int>(m_pBrush->GetInnerRadius() * 2 * z) / 2;
    const int ro = static_cast<int>(m_pBrush->m_nSize * 2 * z) / 2;
    if (ro <= 2)
        return;
    const RECT square{m_ptHover.x - ro, m_ptHover.y - ro, m_ptHover.x + ro, m_ptHover.y + ro};
    if (m_BrushPreview.FromDC(dc->m_hDC, &square) != 0 || m_BrushPreview.IsEmpty())
        return;
    const int s = m_nTool == 1 ? 210 : 160;
    const int t = static_cast<int>(s * op), k = 255 - s;
    const int outer = (ro * ro / 2) * 2, inner = (ri * ri / 2) * 2;
    const int rowBytes = m_BrushPreview.GetRowBytes();
    BYTE* bits = m_BrushPreview.GetBits();
    // R, G, B bytes.
    const int marked = m_nMarkKind == 0 ? 1 : 2;
    const int painted = m_nTool == 1 ? 2 : 0;
    for (int y = 0; y < 2 * ro; ++y)
    {
        BYTE* row = bits + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < 2 * ro; ++x)
        {
            const int d2 = (x - ro) * (x - ro) + (y - ro) * (y - ro);
            if (d2 >= outer)
                continue;
            BYTE* p = row + x * 3;
            if (m_bMarksMode)
                p[marked] = static_cast<BYTE>((p[marked] * k + t * 255) >> 8);
            else if (d2 < inner)
                p[painted] = static_cast<BYTE>((p[painted] * k + t * 255) >> 8);
            else
                p[2] = static_cast<BYTE>((p[2] * 128 + 32385) >> 8);
        }
    }
    const POINT topLeft{square.left, square.top};
    m_BrushPreview.Draw(dc, &topLeft, 0);
}

void CMaskWnd::DrawShape(CDC* dc)
{
    const int cw = m_nClientW, ch = m_nClientH;
    const double z = m_dZoom;
    const double ox = (cw - 12 - static_cast<int>(Width() * z)) / 2 - m_nScrollX;
    const double oy = (ch - 12 - static_cast<int>(Height() * z)) / 2 - m_nScrollY;
    {
        CSmartPen pen(dc, PS_SOLID, 2, RGB(128, 0, 0));
        m_Shape.Draw(dc, ox, oy, z, z, FALSE, FALSE);
        if (m_bAddingPoints)
        {
            const CCardinalCurve::Point& last = m_Shape.GetPoint(m_Shape.GetCount() - 1);
            dc->MoveTo(static_cast<int>(ox + last.x * z), static_cast<int>(oy + last.y * z));
            dc->LineTo(m_ptMouse.x, m_ptMouse.y);
        }
        if (m_Shape.m_bClosed && m_bSubtract)
            m_Shape.DrawCurve(dc, ox, oy, z, m_nHovered);
    }
    m_Shape.DrawHandles(dc, ox, oy, z, m_Shape.m_bClosed ? m_nHovered : -1, nullptr);
    if (!m_Shape.m_bClosed)
    {
        const CCardinalCurve::Point& first = m_Shape.GetPoint(0);
        const int fx = static_cast<int>(ox + first.x * z), fy = static_cast<int>(oy + first.y * z);
        {
            CSmartPen dots(dc, PS_DOT, 1, RGB(255, 160, 0));
            const int oldMode = dc->SetBkMode(TRANSPARENT);
            dc->MoveTo(fx - 40, fy);
            dc->LineTo(fx + 40, fy);
            dc->MoveTo(fx, fy - 40);
            dc->LineTo(fx, fy + 40);
            dc->SetBkMode(oldMode);
        }
        CSmartPen red(dc, PS_SOLID, 1, RGB(255, 0, 0));
        const int radius = m_bNearFirst ? 5 : 4;
        CBrush white(RGB(255, 255, 255));
        CBrush* old = dc->SelectObject(&white);
        dc->Ellipse(fx - radius, fy - radius, fx + radius, fy + radius);
        dc->SelectObject(old);
    }
}
