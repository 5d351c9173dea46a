#pragma once
// CGraphShockSharp, "Shock Sharpen": shock-filter sharpening of a float image. With
// "Recalc only when necessary" the previous output is kept while the input's
// pixels are unchanged.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphShockSharp : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowRecalcOnlyWhenNecessary,
    };

    CGraphShockSharp();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_SCALE_ONLY_STORE

    CSizeInfo m_Size;
    DWORD m_dwLastCRC = 0;
};

// The change test of the slow objects: the CRC of input's pixels against *lastCRC
// (which takes the new one); a recompute is due when that differs, when the
// output is not a valid image of the input's size, when the object ran in bypass
// since, or when paramsChanged.
bool NeedsRecompute(CGraphNode& node, const CQuickBitmap& input, DWORD* lastCRC, bool paramsChanged);
