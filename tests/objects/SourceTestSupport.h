#pragma once
// Fakes of the layers above the source objects, and small image files.

#include "imaging/ISImageEx.h"
#include "objects/compose/sources/SourceHosts.h"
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

#include "flow/GraphNode.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"

namespace sourcetest
{
// The class data an object writes into its record.
inline std::vector<BYTE> StoreData(CGraphNode& node, int snapshot = 0)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        node.SerializeData(ar, snapshot);
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty())
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

inline void LoadData(CGraphNode& node, const std::vector<BYTE>& bytes, int snapshot = 0)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    node.SerializeData(ar, snapshot);
}

inline const BYTE* Pixel(const CQuickBitmap& image, int x, int y)
{
    return image.GetBits() + (static_cast<size_t>(y) * image.GetWidth() + x) * 4;
}

inline bool SamePixel(const CQuickBitmap& image, int x0, int y0, int x1, int y1)
{
    return std::equal(Pixel(image, x0, y0), Pixel(image, x0, y0) + 4, Pixel(image, x1, y1));
}
} // namespace sourcetest
