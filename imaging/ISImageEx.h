#pragma once
// CISImageEx: the image-file buffer. Holds 1-, 8-, 24-, 32- or 48-bit pixels in the
// imaging library's layout (rows top-down, no gaps, 24-bit pixels R, G, B), a palette
// for depths up to 8 bits, the resolution read from the file and the writers' settings.
//
// Result codes of every operation: 0 success, 1 out of memory (or a size whose byte
// count does not fit), 2 empty path, size or crop, 5 no image or an unsupported depth,
// angle or file type; any other value is the imaging library's last error.

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CArchive; // platform/files/Archive.h
class CDC;      // platform/gdi
class CBitmap;  // platform/gdi
class CQuickBitmap; // imaging/QuickBitmap.h

// The imaging library's source, destination and resolution record, defined by its file
// layer (platform/imagelib/ImageLibFiles.h).
struct IS5Source;
struct IS5Dest;
struct ISRESOLUTION;

// File types of the image files the program reads and writes.
enum
{
    IMAGEFILE_JPG = 0,
    IMAGEFILE_JPG_GRAY = 1,
    IMAGEFILE_BMP = 2,
    IMAGEFILE_BMP_8 = 3,
    IMAGEFILE_PCX = 4,
    IMAGEFILE_PCX_8 = 5,
    IMAGEFILE_PNG = 6,
    IMAGEFILE_PNG_8 = 7,
    IMAGEFILE_TIFF = 8,
    IMAGEFILE_TIFF_8 = 9,
    IMAGEFILE_TGA = 10,
    IMAGEFILE_TGA_8 = 11,
    IMAGEFILE_WMF = 12,
    IMAGEFILE_EMF = 13,
    IMAGEFILE_PSD = 14,
    IMAGEFILE_PSD_8 = 15,
    IMAGEFILE_WBMP = 16,
    IMAGEFILE_TIFF_1 = 17,
    IMAGEFILE_PNG_1 = 18,
    IMAGEFILE_BMP_1 = 19,
    IMAGEFILE_PCD = 20,
    IMAGEFILE_GIF = 21,
    IMAGEFILE_AUTO = 22
};

class CISImageEx
{
public:
    CISImageEx();
    virtual ~CISImageEx();
    CISImageEx(const CISImageEx&) = delete;
    CISImageEx& operator=(const CISImageEx&) = delete;

    // Releases the pixel block by its kind; width, height, bpp and colour count become 0.
    // Palette, resolution, path, type and settings stay.
    virtual void Clear();

    // --- Life cycle, access and copying ---
    int Create(int width, int height, int bpp);
    int CreateSize(const SIZE* size, int bpp);
    int Create24(const SIZE* size);
    BYTE* GetBits() const { return m_bLibraryBlock ? m_pLibraryBits : m_pOwnBits; }
    bool IsEmpty() const { return GetBits() == nullptr; }
    int GetRowBytes() const;
    int CopyFrom(const CISImageEx* src);
    static void CopyFileInfo(CISImageEx* dst, const CISImageEx* src);
    int TakeFrom(CISImageEx* src);
    int FromGrayTinted(const BYTE* data, int width, int height, int r, int g, int b);
    // Adopts a block handed out by the imaging library (released with GlobalFree).
    void AdoptLibraryBlock(BYTE* bits, int width, int height, int bpp);

    // --- Depth conversions ---
    int ConvertTo24();
    int ConvertTo24Into(CISImageEx* dst) const;
    int ConvertTo32();
    int ConvertTo32Into(CISImageEx* dst) const;
    int ConvertTo8Into(CISImageEx* dst, const RGBQUAD* palette, int paletteSize) const;
    int ToGray8Into(CISImageEx* dst) const;
    int ConvertTo1Bit(int tolerance, int mode);
    int ConvertTo1BitInto(CISImageEx* dst, int tolerance, int mode) const;
    int ConvertToTwoColor(CISImageEx* dst, int tolerance) const;

    // --- Image files (loading, detection, saving) ---
    static int FileTypeFromExtension(LPCTSTR path);
    // Whether Save writes files of this type.
    static bool IsWritableFileType(int type);
    static int DetectFileType(IS5Source* src, LPCTSTR path);
    int Load(LPCTSTR path, int fileType, int page);
    int ReadFromSource(IS5Source* src, int fileType, int page);
    void ReadResolution(IS5Source* src, int fileType);
    void SetPreviewSize(int width, int height);
    void SetJpegScale(int jpegWidth, int jpegHeight);
    int LoadPNG16(LPCTSTR path);
    static int IsRawExtension(LPCTSTR path);
    static int LoadRawThumbnail(CISImageEx* image, LPCTSTR path);
    static CString GetTempFolder();
    int Save(LPCTSTR path, int fileType);
    // Load for a colour JPEG file, decoded straight into `image` (bottom-up B, G, R, 255,
    // the pixels Load and CQuickBitmap::SetFromRGB24 give) with no buffer of its own;
    // this object takes the file's resolution as Load would and keeps no pixels. -1 when
    // the file is of another kind (another format, grey, CMYK) or a preview size is set:
    // the caller then uses Load. On any failure `image` is left as it was.
    int LoadJpegInto(LPCTSTR path, CQuickBitmap& image);
    // Save of `image`'s pixels (alpha dropped) with this object's save settings: the file
    // is byte for byte the one Save writes after image.ToRGB24 into a 24-bit buffer. A
    // JPEG is encoded straight from the image's rows, other types through that buffer.
    int SaveFromBitmap(LPCTSTR path, int fileType, const CQuickBitmap& image);
    int WriteByType(IS5Dest* dst, int fileType);
    int Write24(IS5Dest* dst, int fileType);
    int Write8(IS5Dest* dst, int fileType);
    int Write1Bit(IS5Dest* dst, int fileType);
    void GetSaveResolution(int fileType, ISRESOLUTION* record) const;
    int SavePNG32(LPCTSTR path);
    int SaveTIFF32(LPCTSTR path);
    static int WriteBGRAasPNG(LPCTSTR path, const BYTE* bgra, int width, int height);

    // --- Archive image record ---
    static void Serialize(CISImageEx& image, CArchive& ar);

    // --- Geometry and drawing ---
    int ResizeFrom(const CISImageEx* src, int width, int height, int mode, BYTE toGray);
    int Resize(const SIZE* size, int mode, BYTE toGray);
    int CreateResized(const SIZE* size, const CISImageEx* src, int mode);
    int Rotate(int degrees);
    int RotateInto(int degrees, CISImageEx* dst) const;
    int Flip(int mode);
    int CropTo(int width, int height, BOOL centreVertically);
    int CropFraction(double left, double top, double right, double bottom);
    int FillColor(COLORREF color);
    int DrawText(LPCWSTR text, LPCSTR face, int fontHeight, int x, int y, COLORREF color);
    int Draw(CDC* dc, const POINT* topLeft, int flags);
    int StretchDraw(CDC* dc, const RECT* rect);
    int ToBitmap(CBitmap* bitmap, int flags);
    int FromHBITMAP(HBITMAP bitmap);
    int FromDC(HDC dc, const RECT* rect);

protected:
    // Palette, colour count, bpp and file information of src (not the save settings).
    void CopyMetadata(const CISImageEx* src);
    // The palette entries src uses (at most 256) and its colour count.
    void CopyPalette(const CISImageEx* src);
    // Runs convert(&tmp) on a fresh image and takes tmp over when it returns 0; returns
    // convert's code.
    template <typename ConvertInto> int ReplaceByResultOf(ConvertInto convert)
    {
        CISImageEx tmp;
        const int r = convert(&tmp);
        if (r == 0)
            TakeFrom(&tmp);
        return r;
    }
    // Releases the pixel block by its kind and nulls both pointers.
    void FreeBits();
    // An 8-bit image as 32 bits whose pixels of index `key` are transparent.
    int ConvertKeyedTo32(BYTE key);
    // Load and ReadFromSource, which answer for what these throw.
    int LoadFile(LPCTSTR path, int fileType, int page);
    int ReadSource(IS5Source* src, int fileType, int page);

public:
    CString m_strTempName;
    INT32 m_nPreviewWidth = 0;
    INT32 m_nPreviewHeight = 0;
    INT32 m_nJpegFullWidth = 0;
    INT32 m_nJpegFullHeight = 0;
    BYTE m_bWantAlpha = 0;
    INT32 m_bAutoOrient = 0;
    double m_dResX = 0.0;
    double m_dResY = 0.0;
    INT32 m_nResUnit = 0;
    INT32 m_nWidth = 0;
    INT32 m_nHeight = 0;
    INT32 m_nBpp = 0;
    INT32 m_nColors = 0;
    RGBQUAD m_Palette[256];
    INT32 m_nFileType = IMAGEFILE_AUTO;
    CString m_strPath;
    INT32 m_nPage = 0;
    BYTE m_bLibraryBlock = 1;
    BYTE* m_pOwnBits = nullptr; // from the image allocator
    size_t m_nOwnBytes = 0;     // its size, given back with it
    BYTE* m_pLibraryBits = nullptr;
    INT32 m_nThreshold = 128;
    BYTE m_bJpegFlag = 0;
    INT32 m_nTiffOption = 1;
    BYTE m_bBmpFlag = 0;
    INT32 m_nJpegQuality = 92;
    double m_dSaveResX = 300.0;
    double m_dSaveResY = 300.0;
    INT32 m_nSaveResUnit = 1;
};
