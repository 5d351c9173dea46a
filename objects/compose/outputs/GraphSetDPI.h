#pragma once
// CGraphSetDPI, "Set DPI": passes its input through and hands the resolution,
// the copy-resolution switch and the default file format to its flow engine,
// where the final export picks them up.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphSetDPI : public CGraphNode
{
public:
    enum
    {
        kRowDpi,
        kRowCopyDpi,
        kRowCaption,
        kRowFormat,
        kRowNote,
    };

    CGraphSetDPI();
    void OnPassThrough() override;
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnParamChanged(int param) override;
    int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1, double r2,
                   double r3, double scale) override;

    // Hands the three values to the flow engine, when the object belongs to one.
    void PushOutputFormat();

    CSizeInfo m_Size;
};
