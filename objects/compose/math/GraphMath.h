#pragma once
// CGraphMath, "Math": one of eleven whole-image functions on the colour channels,
// computed on a planar float copy and rescaled to the byte range.

#include "objects/common/ObjectFrame.h"

class CGraphMath : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowCaption,
        kRowFunction,
        kRowValue,
    };

    CGraphMath();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    // The box caption of function f (taken modulo 11).
    static LPCTSTR ShortName(int f);

    CSizeInfo m_Size;
};
