// The mask editor's canvas.

#include "views/MaskWnd.h"

#include "imaging/GeneralBrush.h"
#include "imaging/MaskSelection.h"
#include "platform/base/UserFeedback.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Input.h"
#include "platform/ui/Sound.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// GetKeyState sets the high bit of its result while the key is down, so a negative value means
// held; it reports the key as it stood when the current message was queued.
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
    // Paint, size, left-button and mouse-move messages go through their macros, while cursor,
    // mouse-leave and scroll messages are bound by raw id; the {0, nullptr} entry ends the table.
    static const GfMessageMapEntry entries[] = {
        ON_WM_ERASEBKGND() ON_WM_PAINT() ON_WM_SIZE() ON_WM_LBUTTONDOWN() ON_WM_MOUSEMOVE() ON_WM_LBUTTONUP()
            ON_MESSAGE(WM_SETCURSOR, OnSetCursor) ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
                ON_MESSAGE(WM_HSCROLL, OnHScroll) ON_MESSAGE(WM_VSCROLL, OnVScroll){0, nullptr}};
    static const GfMessageMap map{&CWnd::StaticMessageMap, entries};
    return &map;
}

BOOL CMaskWnd::CreateIn(CWnd* parent)
{
    // With no live parent there is nothing to size against, so creation fails before any cursor or
    // scroll bar is made.
    if (!parent || !parent->GetSafeHwnd())
        return FALSE;
    RECT client;
    parent->GetClientRect(&client);
    // Draw and DrawShape lay out from these cached sizes rather than asking the window.
    m_nClientW = client.right;
    m_nClientH = client.bottom;
    if (!CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, client, parent, kId))
        return FALSE;
    // The program's own cursors (those of a non-null instance); the loader keeps them.
    const UINT cursorIds[6] = {147, 172, 307, 219, 175, 158};
    // The cursors land in m_hCursors in the order the header's field comment gives, which is the
    // order CursorForTool indexes them by.
    for (int i = 0; i < 6; ++i)
        m_hCursors[i] = ::LoadCursor(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(cursorIds[i]));
    const RECT empty{0, 0, 0, 0};
    // The bars start with an empty rectangle; LayoutScrollBars gives them their places.
    m_wndHBar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, empty, this, 0);
    m_wndVBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, empty, this, 0);
    m_wndCorner.Create(WS_CHILD | WS_VISIBLE | SBS_SIZEBOX, empty, this, 0);
    LayoutScrollBars();
    // With this cleared, the first paint that has a picture calls ZoomFit instead of drawing (see
    // OnPaint).
    m_bInitialFit = 0;
    ShowWindow(SW_SHOW);
    return TRUE;
}

// Picture and mask

void CMaskWnd::SetImageAndMask(const CQuickBitmap* image, CQuickBitmap8* plane)
{
    // An invalid image leaves both the canvas and the caller's plane untouched.
    if (!image || !image->IsValid())
        return;
    const int w = image->GetWidth(), h = image->GetHeight();
    // The plane is brought to the image's size first so PutIntoAlpha below can copy exactly w by h
    // values.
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
    // Both bitmaps start as the image; the working copy's alpha then carries the mask, and the
    // display is recomposed from it.
    m_bmpDisplay.CopyFrom(image);
    m_bmpWorking.CopyFrom(image);
    if (plane)
        plane->PutIntoAlpha(m_bmpWorking.GetBits(), w, h);
    else
        m_bmpWorking.SetAlpha(0); // no plane: nothing painted yet
    // All-zero bounds tell RefreshDisplay to compose the whole picture.
    RefreshDisplay(0, 0, 0, 0);
}

void CMaskWnd::SetImage(const CQuickBitmap* image)
{
    if (!image || !image->IsValid())
        return;
    // The current mask is lifted out of the old working alpha before the copy overwrites it; with
    // no picture yet, kept stays invalid and the new picture keeps its own alpha.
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
    // The undo plane is resized because RestoreFromUndo and SwapWithUndo need an exact size match;
    // a mismatched marks bitmap is dropped instead, and RefreshDisplay remakes it blank while a
    // marking phase is on.
    if (m_Undo.IsValid() && (m_Undo.GetWidth() != w || m_Undo.GetHeight() != h))
        m_Undo.Resize(w, h);
    if (m_bmpMarks.IsValid() && (m_bmpMarks.GetWidth() != w || m_bmpMarks.GetHeight() != h))
        m_bmpMarks.Free();
    RefreshDisplay(0, 0, 0, 0);
    // UpdateWindow repaints now rather than when the message queue next goes idle.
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
    // The plane receives the working picture's alpha; with no picture it is left as it was.
    plane->SetFromAlpha(m_bmpWorking.GetBits(), Width(), Height());
}

void CMaskWnd::RefreshDisplay(int x0, int y0, int x1, int y1)
{
    if (!HasPicture())
        return;
    const int w = Width(), h = Height();
    // A display of a stale size is replaced by a copy of the working picture so the shared row
    // offsets below fit both.
    if (m_bmpDisplay.GetWidth() != w || m_bmpDisplay.GetHeight() != h)
        m_bmpDisplay.CopyFrom(&m_bmpWorking);
    // In a marking phase a missing or wrong-sized marks bitmap is made anew, black with zero
    // alpha.
    if (m_bMarksMode && (m_bmpMarks.GetWidth() != w || m_bmpMarks.GetHeight() != h))
    {
        m_bmpMarks.Create(w, h);
        m_bmpMarks.Fill(RGB(0, 0, 0), 0);
    }
    // For example (0,0,0,0) on a 640 by 480 picture becomes columns 0..640 and rows 0..480; other
    // bounds are clamped, so Stamp may pass a box that reaches past the edges.
    if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0)
    {
        x1 = w;
        y1 = h;
    }
    x0 = std::clamp(x0, 0, w);
    x1 = std::clamp(x1, 0, w);
    y0 = std::clamp(y0, 0, h);
    y1 = std::clamp(y1, 0, h);
    // In a marking phase the tint comes from the marks' alpha instead of the working alpha, dimmed
    // to 70% while marks are drawn.
    const bool marks = m_bMarksMode && m_bmpMarks.IsValid();
    for (int y = y0; y < y1; ++y)
    {
        // All three bitmaps use unpadded rows of w*4 bytes, so one offset serves each; y is a
        // buffer row.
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
            // An untinted pixel copies the three colour bytes; the display's alpha byte is never
            // written here.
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
                // For a=255, k is 129, so bytes 0 and 1 drop to about half, and byte 2 of a black
                // pixel becomes (127*255)>>8 = 126; for a=2, k is 255 and the tint is almost nil.
                dst[i] = static_cast<BYTE>((src[i] * k) >> 8);
                dst[i + 1] = static_cast<BYTE>((src[i + 1] * k) >> 8);
                dst[i + 2] = static_cast<BYTE>((src[i + 2] * k + (a / 2) * 255) >> 8);
            }
            if (mk && m_bMarksDrawn)
            {
                // Marks made as kind 0 (byte 1) show as full byte 1 with the other two halved;
                // kind 1 marks (byte 0) below take byte 0 from the mark value; a pixel with both
                // gets both steps in that order.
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
    // The single undo level keeps only the mask, not the colours, and saving a new step drops any
    // redo.
    m_Undo.SetFromAlpha(m_bmpWorking.GetBits(), Width(), Height());
    m_bCanUndo = 1;
    m_bCanRedo = 0;
}

void CMaskWnd::RestoreFromUndo()
{
    // It copies the saved mask back without changing the undo plane or the flags, so it can be
    // repeated; the live shape and the marking phase use it to start again from the mask as it
    // was.
    if (HasPicture() && m_Undo.GetWidth() == Width() && m_Undo.GetHeight() == Height())
        m_Undo.PutIntoAlpha(m_bmpWorking.GetBits(), Width(), Height());
}

void CMaskWnd::SwapWithUndo()
{
    if (!HasPicture() || m_Undo.GetWidth() != Width() || m_Undo.GetHeight() != Height())
        return;
    // Exchanging the current and saved masks lets the same call serve both undo and redo.
    CQuickBitmap8 current;
    current.SetFromAlpha(m_bmpWorking.GetBits(), Width(), Height());
    m_Undo.PutIntoAlpha(m_bmpWorking.GetBits(), Width(), Height());
    m_Undo.CopyFrom(&current);
}

void CMaskWnd::Undo()
{
    // With the live-shape tool, undo only puts the saved mask back, keeping the saved copy and the
    // flags; other tools swap, which turns the step into a redo.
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
    // Swapping again reverses the swap that Undo made.
    SwapWithUndo();
    m_bCanRedo = 0;
    m_bCanUndo = 1;
    RefreshDisplay(0, 0, 0, 0);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CMaskWnd::ClearMask()
{
    // During a marking phase with marks present, clearing puts back the mask from before the phase
    // and ends it; the flags are kept around SetTool because leaving a phase there would turn undo
    // on.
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
        // SetTool runs before SaveUndo, so any flag changes from leaving a phase come first and
        // the clear then leaves undo on and redo off.
        SetTool(0);
        SaveUndo();
        if (HasPicture())
        {
            BYTE* p = m_bmpWorking.GetBits();
            // Only the alpha bytes are zeroed; the colours stay.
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
    // As with clearing, the tool is reset before the undo step is saved.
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
    // It remembers whether a marking phase was on, since every mode flag is reset below and each
    // tool sets back only what it needs.
    const int wasMarks = m_bMarksMode;
    m_nTool = tool;
    m_bMarksMode = m_bMarksDrawn = m_bAddingPoints = m_bSubtract = 0;
    // Choosing the live shape starts an empty, open curve with tension 0.5.
    if (tool == 5)
    {
        m_Shape.m_bClosed = 0;
        m_Shape.m_dTension = 0.5;
        m_Shape.RemoveAll();
    }
    if (tool == 6 || tool == 7)
    {
        // The marks bitmap exists only during a phase, so its absence means a new one starts: the
        // mask is saved, undo and redo go off for the phase, and the brush's softness is kept
        // while it is made hard at full opacity.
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
        // Switching between tools 6 and 7 keeps the marks and changes only their kind.
        m_nMarkKind = tool == 6 ? 0 : 1;
        EnterMarkMode();
    }
    // Recognition needs marks; it puts back the mask from before the phase first, so repeated runs
    // do not pile results on one another. Without marks, tool 8 leaves marking off.
    if (tool == 8 && m_bmpMarks.IsValid())
    {
        m_bMarksMode = 1;
        RestoreFromUndo();
        RunRecognition();
    }
    // Leaving a phase gives back the brush's softness only if one was kept (-1 means none), lets
    // undo return to the mask from before the phase, and frees the marks.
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
    // The flags are set even when there is no picture.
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
    // The marks take the current mask as their alpha, so the tint shows the mask under the marks,
    // while their colour bytes keep any marks already made in the phase.
    m_bmpMarks.CopyAlphaFrom(&m_bmpWorking);
    RefreshDisplay(0, 0, 0, 0);
}

// Strokes

void CMaskWnd::Stroke(POINT pt, BOOL paint, BOOL continuing)
{
    int x = 0, y = 0;
    ClientToImage(pt, x, y);
    // Stamping works on buffer rows counted from the bottom: row = Height - y - 1, so y=0 on a
    // 480-high picture is row 479.
    StrokeMask(x, Height() - y - 1, paint, continuing);
}

void CMaskWnd::StrokeMask(int x, int r, BOOL paint, BOOL continuing)
{
    // Nothing is stamped without a brush stamp, or when the display or the marks do not match the
    // picture's size.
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
    // A new stroke begins at its own point, so its first call places one stamp there.
    if (!continuing)
    {
        m_nLastX = x;
        m_nLastRow = r;
    }
    const int lx = m_nLastX, lr = m_nLastRow;
    const double dist = std::sqrt(double(x - lx) * (x - lx) + double(r - lr) * (r - lr));
    // Stamps are spaced about 5% of the stamp size apart: with s=40, a 30-pixel move gives
    // 30/2+0.5, that is 15 stamps; a zero-length move still places one.
    const int n = std::max(1, static_cast<int>(dist / (0.05 * s) + 0.5));
    int bx0 = lx, by0 = lr, bx1 = lx, by1 = lr;
    BYTE* work = marks ? m_bmpMarks.GetBits() : m_bmpWorking.GetBits();
    m_nLastStamps = 0;
    for (int i = 0; i < n; ++i)
    {
        int cx = x, cy = r;
        // Stamp i lies at i/n of the way from the last point, so the first repeats the last point
        // and only the final one lands exactly on the new point.
        if (i < n - 1)
        {
            cx = static_cast<int>(static_cast<float>(lx + i * double(x - lx) / n));
            cy = static_cast<int>(static_cast<float>(lr + i * double(r - lr) / n));
        }
        // The refresh box grows over every centre, including those off the picture, and is padded
        // by half a stamp at the end.
        bx0 = std::min(bx0, cx);
        bx1 = std::max(bx1, cx);
        by0 = std::min(by0, cy);
        by1 = std::max(by1, cy);
        // A stamp whose centre lies outside the picture is skipped whole, even if part of it would
        // reach inside; only placed stamps are counted.
        if (cx < 0 || cx >= w || cy < 0 || cy >= h)
            continue;
        ++m_nLastStamps;
        for (int k = 0; k < s; ++k)
        {
            // The stamp is centred on its point: stamp row k falls on buffer row cy-half+k.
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
                    // Kind 1 paints into byte 0 and clears byte 1 where it paints, and its erase
                    // clears both; kind 0 paints byte 1 and clears byte 0 in either case, so the
                    // two kinds do not keep full strength on one pixel.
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
    // The end point becomes the start of the next continuing call.
    m_nLastX = x;
    m_nLastRow = r;
    // The first stroke after recognition, which clears m_bMarksDrawn, recomposes the whole picture
    // because the dimming and the mark colours change everywhere; otherwise only the stroke's box
    // is recomposed.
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
    // The count is reset first, so a run that fails reports zero.
    m_nWandVisits = 0;
    if (!HasPicture())
        return;
    // The undo step is saved before the run, whether or not it succeeds.
    SaveUndo();
    gf::WaitCursor wait;
    const int w = Width(), h = Height();
    BYTE* bits = m_bmpWorking.GetBits();
    CQuickBitmap8 mask;
    mask.SetFromAlpha(bits, w, h);
    // The image y is flipped to a buffer row and the picture's stride is w*4; the selection edits
    // an 8-bit copy of the alpha with stride w, and a negative result leaves the working alpha as
    // it was.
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
    // It follows the same pattern as the magic wand: a false result leaves the mask unchanged.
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
    // Recognition needs marks of the picture's size.
    if (!HasPicture() || m_bmpMarks.GetWidth() != Width() || m_bmpMarks.GetHeight() != Height())
        return;
    gf::WaitCursor wait;
    const int w = Width(), h = Height();
    CQuickBitmap8 object;
    object.Create(w, h);
    // On failure it beeps and leaves the mask and marks as they were.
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
    // The addition saturates, so 200 plus 100 gives 255; it is written to both alphas so the
    // marks' tint matches the new mask.
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i)
    {
        const BYTE m = static_cast<BYTE>(std::min(255, work[i * 4 + 3] + add[i]));
        work[i * 4 + 3] = m;
        mk[i * 4 + 3] = m;
    }
    // With m_bMarksDrawn cleared, the display shows the result at full tint and without mark
    // colours, and the next stroke recomposes everything.
    m_bMarksDrawn = 0;
    RefreshDisplay(0, 0, 0, 0);
    if (m_hWnd)
        Invalidate(FALSE);
}

// Live shape

void CMaskWnd::FillShape()
{
    // The closed curve is rendered into the working alpha, removing rather than adding when
    // m_bSubtract is set.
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
    // Return keeps the fill and allows undo, while Escape puts back the mask from before the
    // shape; both end the shape and return 0.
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
    // Delete on a closed, finished shape switches between adding and subtracting, refilling from
    // the saved mask.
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
    // Otherwise Delete drops the last point, and an empty shape stops adding; this is the only
    // path that returns 1.
    m_Shape.RemoveLastPoint();
    if (!m_Shape.HasPoints())
        m_bAddingPoints = 0;
    if (m_hWnd)
        Invalidate(FALSE);
    return 1;
}

// Mouse

void CMaskWnd::OnLButtonDown(UINT flags, CPoint pt)
{
    const POINT p{pt.x, pt.y};
    // The press point is kept for panning, and m_nDragged is reset so no handle moves unless tool
    // 5 hits one below.
    m_ptPan = p;
    m_nDragged = -1;
    const BOOL shift = (flags & MK_SHIFT) != 0;
    // The hand tool, or Alt with any tool, starts a pan drag and turns undo and redo off.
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
        // Tool 1 always erases, and Shift turns painting into erasing for the others, so tool 0
        // with Shift passes paint as FALSE.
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
        // A click near the first point while adding closes the shape, saves the mask from before
        // the fill, keeps undo off until Return, and subtracts when Shift is held; the drag is
        // cancelled so moving does not pull a handle.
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
            // A click elsewhere when not adding starts a new shape, dropping the old one.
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
        // While dragging with the hand tool or Alt, movement pans.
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
    // While hovering, the first entry asks for WM_MOUSELEAVE, and the squares around the old and
    // new points are repainted; with a stamp of 40 at zoom 0.5 the reach is 10+5 = 15 pixels.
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
        // Dragging a handle moves it; otherwise the near-first and hovered states are updated for
        // the cursor and the drawing.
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
    // Repainting removes the brush's outline once the mouse has left.
    if (m_bMouseInside)
        Invalidate(FALSE);
    m_bMouseInside = 0;
    return 0;
}

HCURSOR CMaskWnd::CursorForTool() const
{
    // The hand tool or Alt gives the open hand cursor, whatever tool is chosen.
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
        // On a finished, closed shape the crosshair shows only over a handle; a null cursor means
        // the arrow.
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
    // Tool 8 leaves the cursor to default handling unless Alt is held.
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
    // After a handle drag the fill is redone from the saved mask, and undo is allowed.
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
