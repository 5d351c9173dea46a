#pragma once
// CGraphTextNote, "Text Note": word-wrapped text in a box that the user resizes
// by dragging a handle while the note is selected. Never processed.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphTextNote : public CGraphNode
{
public:
    enum
    {
        kRowText,
        kRowEditing,
    };
    static constexpr int kMinWidth = 40;
    static constexpr int kMinHeight = 20;

    CGraphTextNote();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnMouseUp(CPoint point) override;
    int OnMouseMove(CPoint point) override;
    int OnMouseDown(CPoint point) override;
    int UpdateFromEditor(CWnd* editor) override;

    // The text drawn: row 0, or "empty note" when it is empty.
    CString GetShownText() const;

    // The resize handle in workspace coordinates; empty unless the last drawing showed it.
    CRect m_rcHandle;
    int m_bDragging = 0;
};
