#pragma once
// CGraphInput, "Image": a further picture from an image file, fitted to the
// main image. The output is built when the size broadcast arrives (on the UI
// thread, before the run) and kept until something it was built with
// changes; processing only checks it. Names that do not exist are looked up
// in the program's textures folder and then in the per-user Textures folder;
// camera RAW files go through the shared JPEG cache. Flips, then the rotation
// and crop of the crop editor, apply to the picture before it is fitted in one
// of five ways.

#include "flow/GraphNode.h"
#include "flow/ImageFileUsers.h"
#include "objects/common/ObjectFrame.h"

#include <vector>

class CISImageEx;

class CGraphInput : public CGraphNode, public IImageFileState
{
public:
    enum
    {
        kRowCaption,
        kRowFile,
        kRowFit,
        kRowTileFactor,
        kRowBackground,
        kRowPreserveAlpha,
        kRowPlaceCaption,
        kRowSize,
        kRowOffsetX,
        kRowOffsetY,
        kRowAlign,
        kRowCrop,
        kRowFlipH,
        kRowFlipV,
        kRowHint,
    };
    enum
    {
        kStretch,
        kFitInside,
        kFitOutside,
        kTile,
        kSizeAndPlace,
    };

    CGraphInput();
    ~CGraphInput() override;
    void SerializeData(CArchive& ar, int snapshot) override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnButton(int param, int subButton) override;
    int OnParamChanged(int param) override;
    int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1, double r2,
                   double r3, double scale) override;

    // Crop left 0, right 1, top 0, bottom 1, angle 0.
    void ResetTransform();
    // The crop button's label and the rows usable while the crop editor is open.
    void SetCropEditMode(int editing);
    // The picture for the crop editor: the file (also from the textures
    // folders) at full size without flips, rotation or crop. 1 when loaded.
    int LoadOriginalImage(CQuickBitmap* bitmap);
    // The placeholder of a missing file: transparent for an empty name, else
    // "Missing: " and the name in black, anti-aliased, on a transparent ground.
    static void MakeMissingImage(CQuickBitmap& out, int width, int height, const CString& name);
    // Resizes in place: fast with the imaging library's bicubic resize, else
    // with the two-pass bilinear scaler. Nothing for an empty bitmap, the same
    // size or a size below 1.
    static void ScaleBitmap(CQuickBitmap* bitmap, int width, int height, int fast);
    // Fit for a visible region in the modes that place one scaled picture on the canvas
    // (Stretch, Fit Inside, Fit Outside): builds only the cut the region shows, never the
    // whole canvas, which zoomed in on a large main image would be many times the screen.
    // False (nothing done) where the whole canvas must be built.
    bool FitRegion(const CQuickBitmap& pic, int w, int h, int tw, int th, double left, double top, double right,
                   double bottom);
    static int FileExists(const CString& path);

    // The file name of row 1 after the folder search (the last path tried).
    CString ResolveFileName() const;
    int IsImageFileMissing() const override { return m_bMissing; }

    // The crop transform: fractions of the loaded picture from its left and
    // top edges, and the angle in radians.
    double m_dCropLeft = 0, m_dCropRight = 1, m_dCropTop = 0, m_dCropBottom = 1, m_dAngle = 0;
    // Stored with the class data, not used otherwise.
    double m_dReserved[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // The output is the placeholder of a missing or unreadable file.
    int m_bMissing = 0;
    // The path the output was last built from, after the folder search.
    CString m_strLoadedPath;
    // The RAW caches this object wrote.
    std::vector<CString> m_TempFiles;

private:
    // The values the output was built with.
    int m_nBuiltFit = -1;
    int m_nBuiltBackground = 0;
    int m_bBuiltPreserve = 1;
    double m_dBuiltTile = 0;
    double m_dBuiltSize = 0, m_dBuiltOffsetX = 0, m_dBuiltOffsetY = 0;
    int m_nBuiltAlign = 0;
    int m_bBuiltFlipH = 0, m_bBuiltFlipV = 0;
    double m_dBuiltLeft = 0, m_dBuiltRight = 0, m_dBuiltTop = 0, m_dBuiltBottom = 0;
    double m_dBuiltScale = 1.0;

    bool OutputIsStale(int w, int h, double left, double top, double right, double bottom, double scale) const;
    void StoreBuiltValues(double left, double top, double right, double bottom, double scale);
    // Loads the file, flips, rotates and crops it into picture; 0 on success.
    int LoadTransformed(const CString& path, CQuickBitmap& picture);
    // The fitted tw x th picture cut to the region and scaled to w x h.
    void Fit(CQuickBitmap& picture, int W, int H, int w, int h, double left, double top, double right,
             double bottom, double scale);
    void UpdateModeRows(int mode);
};
