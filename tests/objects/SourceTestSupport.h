#pragma once
// Fakes of the layers above the source objects, and small image files.

#include "imaging/ISImageEx.h"
#include "objects/compose/SourceHosts.h"
#include "platform/base/String.h"

#include <utility>
#include <vector>

namespace sourcetest
{
// The main frame, registered while it lives.
struct FakeFrame : IGraphRequestReceiver
{
    FakeFrame() { SetFrameRequestReceiver(this); }
    ~FakeFrame() override { SetFrameRequestReceiver(nullptr); }
    LRESULT OnGraphNodeRequest(CGraphNode* node, int code) override
    {
        requests.emplace_back(node, code);
        return 1;
    }
    std::vector<std::pair<CGraphNode*, int>> requests;
};

// A w x h RGBA PNG: R = x, G = y (both mod 256), B = 90, alpha 255.
inline bool WriteTestPng(const CString& path, int w, int h, BYTE blue = 90)
{
    CISImageEx image;
    if (image.Create(w, h, 32) != 0)
        return false;
    BYTE* p = image.GetBits();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 4)
        {
            p[0] = static_cast<BYTE>(x);
            p[1] = static_cast<BYTE>(y);
            p[2] = blue;
            p[3] = 255;
        }
    return image.SavePNG32(path) != 0;
}
} // namespace sourcetest
