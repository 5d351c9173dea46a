#pragma once
// CGraphMainImage, "Main Image": the fixed first object of every flow, the
// source of the main image, a file or an empty canvas. The flow never
// processes it: the document prepares the main image from its rows (the
// functions below) and writes it into the output before every run
// (CGraphMaster::SetMainImage). The object shows the main image's size and the
// run's zoom and asks the frame to open or close the crop editor.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CISImageEx;

class CGraphMainImage : public CGraphNode
{
public:
    enum
    {
        kRowResize,
        kRowPercent,
        kRowInfo,
        kRowEmptyCanvas,
        kRowWidth,
        kRowHeight,
        kRowBackground,
        kRowTransparent,
        kRowRotationCaption,
        kRowQuarterTurn,
        kRowCrop,
    };

    CGraphMainImage();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    int OnButton(int param, int subButton) override;
    int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1, double r2,
                   double r3, double scale) override;

    // The crop button's label while the crop editor is open (1) or closed (0).
    void SetCropEditMode(int editing);
    // The information row as before any size broadcast, for a flow without a main
    // image: a size read with the flow belongs to a picture that is not there.
    void ClearSizeInfo();

    // The crop button has been enabled by a size broadcast.
    int m_bCropEnabled = 0;
};

// The crop of the main image that the document keeps: the kept rectangle as
// fractions of the width and height from the left and top edges, and the
// rotation angle in radians.
struct CMainImageCrop
{
    double left = 0, top = 0, right = 1, bottom = 1, angle = 0;
    bool IsWholeRect() const { return left == 0 && top == 0 && right == 1 && bottom == 1; }
};

// The effective scale in percent: (int) row 1 when row 0 is on, else 100.
int MainImagePercent(const CGraphNode& mainImage);
// The quarter-turn code of row 9: 0 none, 1 clockwise, 2 counter-clockwise.
int MainImageQuarterTurn(const CGraphNode& mainImage);

// The document's preparation of a loaded picture (24 or 32 bits), in this
// order: scale by the percentage (bicubic), quarter-turn, free rotation by
// (2 pi - angle) into white (transparent with alpha), fractional crop; then
// into out. 0 on success; out is left unchanged on failure.
int PrepareMainImage(CISImageEx& picture, const CGraphNode& mainImage, const CMainImageCrop& crop,
                     CQuickBitmap& out);
// The same from a file loaded with its alpha channel (camera RAW through the
// shared JPEG cache; *made receives a cache file written for the caller to
// delete). A file that does not load leaves out unchanged and gives non-zero.
int LoadMainImageFile(const CString& path, const CGraphNode& mainImage, const CMainImageCrop& crop,
                      CQuickBitmap& out, CString* made);
// The picture for the crop editor: the file at full size with only the
// quarter-turn applied. 0 on success.
int LoadOriginalMainImageFile(const CString& path, const CGraphNode& mainImage, CQuickBitmap& out);

// An empty canvas: width x height (exchanged for quarter-turn codes 1 and 2)
// of the colour, alpha 0 when transparent, else 255.
void CreateEmptyCanvas(int width, int height, COLORREF colour, BOOL transparent, int quarterTurn,
                       CQuickBitmap& out);
// The canvas of rows 4 to 7 and 9.
void CreateEmptyCanvas(const CGraphNode& mainImage, CQuickBitmap& out);
