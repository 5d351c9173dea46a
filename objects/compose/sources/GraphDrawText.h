#pragma once
// CGraphDrawText, "Draw Text": one line of anti-aliased text with an optional
// blurred, offset shadow, placed in percent of the main image. The glyphs are
// rendered into a plane kept until the text or its font changes.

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
    // The glyphs (0..255, rows bottom-up) and their blurred copy.
    CQuickBitmap8 m_Glyphs;
    CQuickBitmap8 m_Shadow;
    // What the planes were made with.
    int m_bBold = 0, m_bItalic = 0;
    CString m_strFace, m_strText;
    int m_nFontHeight = 0;
    double m_dBlur = 0;

private:
    void RenderGlyphs(const CString& text, const CString& face, int height, int bold, int italic);
};
