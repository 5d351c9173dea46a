#pragma once
// "Invert": 255 minus each colour channel.

#include "flow/GraphNode.h"

class CGraphInvert : public CGraphNode
{
public:
    CGraphInvert();
    int Process(CQuickBitmap* input) override;
};
