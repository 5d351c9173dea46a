#pragma once
// "Desaturate": a weighted grey mixed into the colours by a percentage.

#include "flow/GraphNode.h"

class CGraphBW : public CGraphNode
{
public:
    CGraphBW();
    int Process(CQuickBitmap* input) override;
    int OnButton(int param, int subButton) override;
};
