#pragma once
// CGraphGausianRecBlur, "Recursive Blur": the recursive Gaussian of the image core at
// the radius as given (the preview scale does not enter).

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphGausianRecBlur : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowRadius,
        kRowPreserveAlpha,
    };

    CGraphGausianRecBlur();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
};
