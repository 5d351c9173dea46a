#pragma once
// CGraphSobel, "Simple Edge Detection": Sobel, Prewitt and structure-tensor edges
// computed here, and the imaging library's Canny detector at three sensitivities.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

#include <vector>

class CGraphSobel : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowMethod,
        kRowNote,
    };

    CGraphSobel();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;

    enum Method
    {
        kSobel,
        kPrewitt,
        kCannyLow,
        kCannyMedium,
        kCannyHigh,
        kEigen,
    };

private:
    void Gradient(const CQuickBitmap& input, bool prewitt);
    void Canny(const CQuickBitmap& input, int method);
    void Eigen();

    std::vector<BYTE> m_Grey, m_Edges; // Canny's planes, kept for the next run
};
