#pragma once
// "Norm Euclidean": every pixel becomes the grey of its colour vector's length.

#include "flow/GraphNode.h"

class CGraphEucliNorm : public CGraphNode
{
public:
    CGraphEucliNorm();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
};
