#pragma once
// The channel objects: Channel Split (one channel as a grey image), Channel
// Merge (a channel of a second image written into the first) and Merge Alpha
// (the alpha of image A built from image B). They read and write the images'
// colour-model and split-channel tags.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphSplitChannels : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowSplitChannel,
        kRowSplitNote,
    };

    CGraphSplitChannels();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;

    int m_nInColorSpace = -1;
};

class CGraphMergeChannels : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowAuto,
        kRowTargetCaption,
        kRowTarget,
        kRowSourceCaption,
        kRowSource,
    };

    CGraphMergeChannels();
    void ResetParams() override;
    int ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    CPoint GetOutputSocketPos() override;
    CPoint GetInputSocketPos(int input) override;

    int m_nTopColorSpace = -1, m_nBottomColorSpace = -1, m_nBottomChannel = 0;

private:
    void DrawMergeBody(CDC* dc, int sx, int sy, COLORREF box, COLORREF bottom, const CString& text, bool bottomRGB,
                       float z);
};

class CGraphAlphaMerge : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowAlphaMergeCaption,
        kRowAlphaSource,
    };

    CGraphAlphaMerge();
    int ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    CPoint GetOutputSocketPos() override;
    CPoint GetInputSocketPos(int input) override;

private:
    void DrawAlphaBody(CDC* dc, int sx, int sy, COLORREF box, float z);
};
