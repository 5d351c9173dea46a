#pragma once
// What the parameter editor's files share: the names of the row types, the
// colours and sizes of its theme and a few small helpers. Only the editor's
// own sources include it.

#include "ui/controls/Gradient.h"

#include "flow/GraphConstants.h"

#include "platform/base/String.h"
#include "platform/gdi/DC.h"

inline constexpr COLORREF kMcGrey = 0xB4A7A2;  // text and frames of greyed rows
inline constexpr COLORREF kMcInk = 0x201F1E;   // check boxes, radio items
inline constexpr COLORREF kMcField = 0xDACFCB; // edit, number and drop-down boxes
inline constexpr COLORREF kMcFieldFrame = 0x404040;
inline constexpr COLORREF kMcMark = 0x525CE7; // Parameters Group marks
inline constexpr COLORREF kMcTrack = 0x968984;
inline constexpr int kMcScrollBar = 12;
inline constexpr int kMcMinThumb = 16;

inline int McTrunc(double v)
{
    return static_cast<int>(v);
}

// The row types drawn as a label line over a track.
inline bool McIsSliderType(int type)
{
    return type == TYPE_SLIDER || type == TYPE_EXPSLIDER || type == TYPE_GAMMASLIDER ||
           type == TYPE_LOGSLIDER;
}

// Piece k of a '|'-separated text; past the last piece the last one again.
inline CString McPiece(const CString& text, int k)
{
    int start = 0;
    for (int i = 0; i < k; ++i)
    {
        const int bar = text.Find(u'|', start);
        if (bar < 0)
            break;
        start = bar + 1;
    }
    const int end = text.Find(u'|', start);
    return end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}

// Removes a final `mark` when it is also the first one; TRUE when it did.
inline BOOL McStripFinal(CString& caption, TCHAR mark)
{
    const int at = caption.Find(mark);
    if (at < 0 || at != caption.GetLength() - 1)
        return FALSE;
    caption = caption.Left(at);
    return TRUE;
}

inline void McFrame(CDC* dc, const RECT& r, COLORREF c)
{
    OutlineRect(dc, r, c);
}

// Recolours every pixel of r through `lift`, leaving pixels outside the surface alone.
template <typename F> inline void McTint(CDC* dc, const RECT& r, F lift)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
        {
            const COLORREF c = dc->GetPixel(x, y);
            if (c == CLR_INVALID)
                continue;
            dc->SetPixel(x, y, lift(c));
        }
}
