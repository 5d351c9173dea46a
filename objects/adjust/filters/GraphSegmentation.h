#pragma once
// CGraphSegmentation, "Segmentation": graph-based segmentation into patches of
// flat colour (mean colour, mixed with a second image's, or random).

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

#include <vector>

class CGraphSegmentation : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowMode,
        kRowPatchSize,
        kRowThreshold,
        kRowSecondImage,
        kRowMix,
        kRowNote,
    };

    CGraphSegmentation();
    void ResetParams() override;
    int ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2) override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnParamChanged(int param) override;
    GF_FULL_SIZE_INFO_STORE

    struct Edge
    {
        float weight;
        int a, b;
    };
    // Sorts by ascending weight with the object's own quicksort (ties and the
    // order of unequal weights as that partitioning leaves them).
    static void SortEdges(std::vector<Edge>& edges);
    static void SortEdges(Edge* edges, size_t count);

    CSizeInfo m_Size;
    const BYTE* m_pSecond = nullptr;
    double m_dMix = 0;
    bool m_bRandom = false;

private:
    int Segment();
};

// The message of two inputs of different sizes.
inline constexpr const char16_t* kSegmentationSizeMismatch = u"The two images must have the same size";
