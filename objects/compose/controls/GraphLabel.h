#pragma once
// CGraphLabel, "Label": one line of text on the workspace in a chosen colour,
// size, style and font; its box follows the size of its text. Never processed.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphLabel : public CGraphNode
{
public:
    enum
    {
        kRowText,
        kRowColor,
        kRowSize,
        kRowItalic,
        kRowBold,
        kRowFace,
    };

    CGraphLabel();
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;

    // The text drawn: row 0, or "empty label" when it is empty.
    CString GetShownText() const;
    // The font of a drawing at zoom z, from the menu font and rows 2 to 5; a
    // face name longer than a font description holds is cut to 31 characters.
    void GetLabelFont(LOGFONT& font, float z) const;

    // The text's size in workspace units, as last measured at a zoom above 1.
    int m_nTextWidth = 0;
    int m_nTextHeight = 0;
};
