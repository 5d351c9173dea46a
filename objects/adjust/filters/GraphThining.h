#pragma once
// CGraphThining, "Skeleton": Zhang-Suen thinning of black (or white) patterns,
// optionally at a reduced working size.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

#include <vector>

class CGraphThining : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowMethodCaption,
        kRowMethod,
        kRowLimitsCaption,
        kRowMaxSize,
        kRowThreshold,
        kRowPatterns,
    };

    CGraphThining();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    GF_FULL_SIZE_INFO_STORE

    // Thins a plane of 0 and 1 bytes, rows `width` bytes apart, in place; the
    // outermost rows and columns never change.
    static void ZhangSuen(std::vector<BYTE>& plane, int width, int height);

    CSizeInfo m_Size;
};
