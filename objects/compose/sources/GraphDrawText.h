#pragma once
// CGraphDrawText, "Draw Text": one line of anti-aliased text with an optional
// blurred, offset shadow, placed in percent of the main image. The glyphs are
// rendered into a plane kept until the text or its font changes, or the output comes
// to show a part of the line the plane does not hold: zoomed in, the whole line is far
// larger than what shows, so the planes hold only what can reach the output.

#include "flow/GraphNode.h"
#include "imaging/QuickBitmap8.h"
#include "objects/common/ObjectFrame.h"

class CGraphDrawText : public CGraphNode
{
public:
    enum
    {
        kRowText,
        kRowPosition,
        kRowFontSize,
        kRowBold,
        kRowItalic,
        kRowFace,
        kRowColor,
        kRowOpacity,
        kRowShadow,
        kRowShadowColor,
        kRowShadowBlur,
        kRowShadowOffset,
    };

    CGraphDrawText();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
    // The glyphs (0..255, rows bottom-up) and their blurred copy: the parts m_rcGlyphs and
    // m_rcShadow of the whole line's plane, which is m_nPlaneWidth x m_nPlaneHeight
    // (rectangles counted from its top left).
    CQuickBitmap8 m_Glyphs;
    CQuickBitmap8 m_Shadow;
    int m_nPlaneWidth = 0, m_nPlaneHeight = 0;
    RECT m_rcGlyphs{}, m_rcShadow{};
    // The part of the plane the shadow was blurred over, and how many times reduced.
    RECT m_rcShadowSource{};
    int m_nShadowReduction = 1;
    // What the planes were made with.
    int m_bBold = 0, m_bItalic = 0;
    CString m_strFace, m_strText;
    int m_nFontHeight = 0;
    double m_dBlur = 0;

    // Planes hold at most this many pixels, or four times the output's when that is more;
    // beyond it the shadow is blurred on a reduced copy. Tests lower it.
    static long long s_nPlanePixels;

private:
    void MakeFont(LOGFONTW& font) const;
    void MeasureLine(const CString& text, const CString& face, int height, int bold, int italic);
    void RenderGlyphs(const RECT& part);
    // Draws the part `part` of the line's plane into `into` (rows bottom-up), at `scale`
    // (1, or below for a reduced copy) about the part's top left.
    void DrawPlanePart(CQuickBitmap8& into, const RECT& part, double scale) const;
    void MakeShadow(const RECT& source, const RECT& needed, int reduction, double g);
};
