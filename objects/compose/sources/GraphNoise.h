#pragma once
// CGraphNoise, "Noise": coloured noise from the imaging library at the working
// size, kept until the kind, size, colour or working size changes.

#include "flow/GraphNode.h"
#include "imaging/QuickBitmap24.h"
#include "objects/common/ObjectFrame.h"

class CGraphNoise : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowKind,
        kRowSize,
        kRowColor,
    };

    CGraphNoise();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    GF_FULL_SIZE_INFO_STORE

    // The last noise made (top-down R, G, B) and what it was made with.
    CQuickBitmap24 m_Cache;
    int m_nCacheKind = 0, m_nCacheSize = 0, m_nCacheColor = 0;
    CSizeInfo m_Size;
};
