#pragma once
// CGraphMask, "Mask": an 8-bit mask painted by hand in the mask editor over the
// main image or over an Image object's picture. Its output is the mask as an
// opaque grey image of the working size, scaled and cut to each run's region
// and scale. The plane is stored in the project as GIF data; undo snapshots
// carry none.

#include "flow/GraphNode.h"
#include "flow/MaskPlaneOwner.h"
#include "imaging/GeneralBrush.h"
#include "imaging/QuickBitmap8.h"
#include "objects/common/ObjectFrame.h"

#include <memory>
#include <vector>

class IMaskWindow;

class CGraphMask : public CGraphNode, public IMaskPlaneOwner
{
public:
    enum
    {
        kRowEdit,
        kRowBrushSize,
        kRowBrushSoftness,
        kRowBrushOpacity,
        kRowSource,
    };
    // The source id that stands for the main image.
    static constexpr int kMainImageSource = 1;

    CGraphMask();
    ~CGraphMask() override;
    void SerializeData(CArchive& ar, int snapshot) override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnDoubleClick(CPoint point) override;
    int OnButton(int param, int subButton) override;
    int OnButtonWithWnd(int param, int subButton, CWnd* parent) override;
    int OnParamChanged(int param) override;
    int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1, double r2,
                   double r3, double scale) override;

    // Opens the editor over parent with background under the mask; the open
    // editor when there is one already; null when no editor can be had.
    IMaskWindow* BeginMaskEditing(CWnd* parent, const CQuickBitmap* background);
    // Closes the editor; unless cancelled the edited mask becomes the plane.
    void EndMaskEditing(int cancel);
    // Row 4 as the list of the main image and the flow's Image objects.
    void BuildSourceList();
    // The brush from rows 2, 3 and 1.
    void UpdateBrush();
    // The plane carried around an undo or redo.
    void CopyMaskPlane(CQuickBitmap8& copy) const override;
    void RestoreMaskPlane(const CQuickBitmap8& plane) override;

    CQuickBitmap8 m_Plane;  // 0..255, rows bottom-up; empty until the first editing
    CQuickBitmap8 m_Scaled; // the plane for the last working size
    CGeneralBrush m_Brush;
    std::unique_ptr<IMaskWindow> m_pEditor;
    const CQuickBitmap* m_pBackground = nullptr;
    int m_bPlayer = 0;
    int m_nSourceId = kMainImageSource;
    std::vector<int> m_SourceIds;
    int m_bChanged = 0;
    CSizeInfo m_Size;

private:
    // The picture of the current source at the background's size.
    void ShowSource(bool keepMask);
    void RebuildScaled(int w, int h);
};

// GIF data of an 8-bit plane (grey palette, rows in the plane's order); empty
// when it cannot be encoded.
std::vector<BYTE> EncodeMaskGif(const CQuickBitmap8& plane);
