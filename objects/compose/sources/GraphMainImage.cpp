/*
 * Defines the required "Main Image" node and the helpers that turn its file or empty canvas into
 * the main bitmap. The node itself only holds rows: resize percent, empty-canvas size and colour,
 * quarter turn and the crop button. Process copies whatever bitmap it is handed. OnSizeInfo shows
 * the picture size and zoom and enables the crop button after the first broadcast. The free
 * functions read the node's rows to load, resize, turn, rotate and crop a file, or to create an
 * empty canvas.
 */
#include "objects/compose/sources/GraphMainImage.h"

#include "imaging/ISImageEx.h"
#include "objects/compose/sources/SourceHosts.h"
#include "objects/compose/sources/SourcePictures.h"

GF_REGISTER_NODE(NODE_MAINIMAGE, CGraphMainImage)

namespace
{
constexpr const char16_t* kCropIdle = u"Edit Crop and Rotation";
constexpr const char16_t* kCropEditing = u"Finish and Apply";
constexpr const char16_t* kNoImage = u"-no image- ";
constexpr int kResizeModeSmooth = 17;

// Quarter turn of a picture by its code.
int TurnPicture(CISImageEx& picture, int code)
{
    // Code 1 and code 2 match the Clockwise and Counter Clockwise entries of the quarter-turn row.
    // Code 0 or any other value leaves the picture as it is and reports success.
    if (code == 1)
        return picture.Rotate(90);
    if (code == 2)
        return picture.Rotate(270);
    return 0;
}
} // namespace

namespace
{
constexpr NodeFrame kMainImageFrame{.category = CATEGORY_PROCESSING, .inputs = 0, .box = 0x25285A};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kMainImageRows[] = {
    {u"Resize Input:", TYPE_CHECKBOX, 0, 0, 1, 2},
    {u"Resize Input %", TYPE_SLIDER, 100, 10, 100},
    {kNoImage, TYPE_TEXT, 0, 0, 1},
    {u"Create Empty Image", TYPE_CHECKBOXDISABLENEXTUNTIL, 0, 0, 1, 8},
    {u"Width ", TYPE_INTEGER, 1500, 10, 6000},
    {u"Height ", TYPE_INTEGER, 1200, 10, 4000},
    {u"Background", TYPE_COLOR, 0, 0, 16777215, 9868167},
    {u"Transparent", TYPE_CHECKBOX, 0, 0, 1},
    {u"Quick Rotation ", TYPE_LABEL, 0, 0, 1},
    {u"None|Clockwise|Counter Clockwise", TYPE_ONEOFMANY, 0, 0, 2},
    {kCropIdle, TYPE_PUSHBUTTON, 0, 0, 0},
};
} // namespace

namespace
{
// The information row (the picture's size, the preview's zoom) and the crop row's state
// come from the picture and the view, not from the project.
void FixComparedRows(CGraphParameter& params)
{
    // These rows are reset to the same state the constructor gives them.
    params.SetLabel(CGraphMainImage::kRowInfo, kNoImage);
    params.SetLabel(CGraphMainImage::kRowCrop, kCropIdle);
    params.Enable(CGraphMainImage::kRowCrop, FALSE);
}
} // namespace

CGraphMainImage::CGraphMainImage()
    : CGraphNode(
          u"Main Image",
          u"This is a required object. It can be either a file or an empty canvas.<br>Double-Clicking on the "
          u"item will open file browser. If you need more images in your project, drag them either from the "
          u"Quick folder access on the bottom or drag Image object from \"Building Blocks\".",
          u"input")
{
    ApplyFrame(*this, kMainImageFrame);
    AddRows(*this, kMainImageRows);
    // The crop button stays disabled until OnSizeInfo first reports a picture size.
    m_Params.Enable(kRowCrop, FALSE);
    SetComparedParamsFix(NODE_MAINIMAGE, FixComparedRows);
}

void CGraphMainImage::ResetParams()
{
    ResetToDefaults(*this, kMainImageRows, {kRowResize, kRowEmptyCanvas, kRowQuarterTurn});
}

int CGraphMainImage::Process(CQuickBitmap* input)
{
    // A null input or the node's own output leaves the output as it was. Either way, 1 is
    // returned.
    if (input && input != &m_bmpOutput)
        m_bmpOutput.CopyFrom(input);
    return 1;
}

int CGraphMainImage::OnButton(int param, int)
{
    if (param == kRowCrop)
        SendFrameRequest(this, kRequestCropEditing);
    return 1;
}

int CGraphMainImage::OnSizeInfo(int refWidth, int refHeight, int, int, double, double, double, double, double scale)
{
    CString text;
    text.Format(u"Input Size %d x %d", refWidth, refHeight);
    CString zoom;
    zoom.Format(u", Zoom: %.2f", scale);
    // For example, "Input Size 1500 x 1200, Zoom: 0.50".
    m_Params.SetLabel(kRowInfo, text + zoom);
    // The flag makes the button enable only once, so later broadcasts do not re-enable it after
    // something else disables it.
    if (!m_bCropEnabled)
    {
        m_Params.Enable(kRowCrop, TRUE);
        m_bCropEnabled = 1;
    }
    return 0;
}

void CGraphMainImage::SetCropEditMode(int editing)
{
    m_Params.SetLabel(kRowCrop, editing ? kCropEditing : kCropIdle);
}

void CGraphMainImage::ClearSizeInfo()
{
    m_Params.SetLabel(kRowInfo, kNoImage);
}

int MainImagePercent(const CGraphNode& mainImage)
{
    // With the checkbox off, the slider is ignored and the picture keeps full size. The slider
    // range is 10 to 100.
    return mainImage.GetParamIsTRUE(CGraphMainImage::kRowResize)
               ? static_cast<int>(mainImage.GetParamValue(CGraphMainImage::kRowPercent))
               : 100;
}

int MainImageQuarterTurn(const CGraphNode& mainImage)
{
    return static_cast<int>(mainImage.GetParamValue(CGraphMainImage::kRowQuarterTurn));
}

int PrepareMainImage(CISImageEx& picture, const CGraphNode& mainImage, const CMainImageCrop& crop,
                     CQuickBitmap& out)
{
    if (picture.IsEmpty())
        return 5;
    const int p = MainImagePercent(mainImage);
    // For example, 3000x2000 at 50% becomes 1500x1000. Turning follows resizing, so crop fractions
    // refer to the resized and turned picture.
    int r = ResizePicture(picture, static_cast<int>(picture.m_nWidth * p / 100.0),
                          static_cast<int>(picture.m_nHeight * p / 100.0), kResizeModeSmooth);
    if (r == 0)
        r = TurnPicture(picture, MainImageQuarterTurn(mainImage));
    if (r == 0 && crop.angle != 0)
        r = RotatePictureFree(picture, crop.angle);
    if (r == 0 && !crop.IsWholeRect())
        r = picture.CropFraction(crop.left, crop.top, crop.right, crop.bottom);
    if (r != 0)
        return r;
    PictureToBitmap(picture, out);
    return 0;
}

int LoadMainImageFile(const CString& path, const CGraphNode& mainImage, const CMainImageCrop& crop,
                      CQuickBitmap& out, CString* made)
{
    CISImageEx picture;
    const int r = LoadPictureFile(path, picture, made);
    // The cache-name out-parameter is passed through so the caller can record any RAW cache made
    // while loading.
    return r ? r : PrepareMainImage(picture, mainImage, crop, out);
}

int LoadOriginalMainImageFile(const CString& path, const CGraphNode& mainImage, CQuickBitmap& out)
{
    CISImageEx picture;
    // Only the quarter turn is applied, with no resize, free rotation or crop; out is left
    // untouched on failure.
    int r = LoadPictureFile(path, picture, nullptr);
    if (r == 0)
        r = TurnPicture(picture, MainImageQuarterTurn(mainImage));
    if (r == 0)
        PictureToBitmap(picture, out);
    return r;
}

void CreateEmptyCanvas(int width, int height, COLORREF colour, BOOL transparent, int quarterTurn,
                       CQuickBitmap& out)
{
    // Quarter turns swap the sides, so a 1500x1200 canvas turned once becomes 1200x1500.
    if (quarterTurn == 1 || quarterTurn == 2)
        std::swap(width, height);
    out.Create(width, height);
    // A transparent canvas is filled with alpha 0; otherwise it is opaque.
    out.Fill(colour, transparent ? 0 : 255);
}

void CreateEmptyCanvas(const CGraphNode& mainImage, CQuickBitmap& out)
{
    using M = CGraphMainImage;
    CreateEmptyCanvas(static_cast<int>(mainImage.GetParamValue(M::kRowWidth)),
                      static_cast<int>(mainImage.GetParamValue(M::kRowHeight)),
                      static_cast<COLORREF>(mainImage.GetParamValue(M::kRowBackground)),
                      mainImage.GetParamIsTRUE(M::kRowTransparent), MainImageQuarterTurn(mainImage), out);
}
