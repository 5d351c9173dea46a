/*
 * Gives a flow a small fixed main image, and runs a flow as a preview until its worker thread
 * ends.
 */
#pragma once
// A flow over a small main image, run as a preview to its end.

#include "flow/GraphMaster.h"
#include "flow/Thread.h"

#include <vector>

inline void SetFuzzMainImage(CGraphMaster& flow)
{
    const int w = 24, h = 16;
    // Four bytes per pixel for 24 by 16 pixels gives 1536 bytes; every channel value stays below
    // 256, with x = 23 giving 230 and 151.
    std::vector<BYTE> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            BYTE* p = &px[(size_t(y) * w + x) * 4];
            p[0] = BYTE(x * 10);
            p[1] = BYTE(y * 15);
            p[2] = BYTE((x + y) * 5);
            p[3] = BYTE(128 + x);
        }
    flow.SetMainImage(px.data(), w, h);
}

inline void RunToEnd(CGraphMaster& flow)
{
    flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
    flow.RunPreview(nullptr);
    // Waits in one-second steps until the thread handle clears, so the flow returns only after the
    // run ends.
    while (flow.m_hThread.load())
        WaitForThreadEnd(&flow.m_hThread, 1000);
}
