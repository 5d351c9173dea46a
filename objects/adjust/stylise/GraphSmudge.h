#pragma once
// CGraphSmudge, "Shock Smudge": a detail reducer that cuts every row and column
// into segments of similar intensity and paints each with its mean colour.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

#include <cstdint>
#include <memory>

class CGraphSmudge : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowDetailsReduction,
        kRowZoomINToSee,
        kRowSquare,
    };

    CGraphSmudge();
    ~CGraphSmudge() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
    GF_FULL_SIZE_INFO_STORE

    struct SmudgePoint
    {
        float x, y;
    };
    // Splits start..end where the intensities change most, at most `budget` times
    // down any chain of splits, and paints every part with its mean.
    void SplitSegment(SmudgePoint start, SmudgePoint end, int budget);
    // The number of samples from start to the best split.
    int FindBestSplit(SmudgePoint start, SmudgePoint end) const;
    void AverageSegment(SmudgePoint start, SmudgePoint end);
    // Frees plane `index` and gives it width x height integers; false when they
    // cannot be had (the plane is then empty).
    bool AllocPlane(int index, int width, int height);

    CSizeInfo m_Size;

private:
    struct Plane
    {
        int width = 0, height = 0;
        std::unique_ptr<int32_t[]> data;
    };
    enum
    {
        kSource = 1,
        kResult = 2,
        kCount = 10,
        kSumB = 11,
        kSumG = 12,
        kSumR = 13,
        kPlanes = 14,
    };
    void FreePlanes();
    // Zeroes the cover counts and the sums.
    void ClearSums();

    Plane m_planes[kPlanes];
    float m_fMinLength = 1;
};
