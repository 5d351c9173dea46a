#pragma once
// CQuickBitmap: the 32-bit image passed between all flow objects.
//
// Pixels are one malloc'ed block of width * height * 4 bytes, B, G, R, A per pixel, rows
// bottom-up (stored row 0 is the bottom of the picture) and exactly 4 * width bytes apart,
// straight alpha. A BITMAPINFOHEADER beside them lets GDI draw the block unconverted.
// Two tags say what the bytes mean: the colour model (COLORMODEL_*) and the split channel
// (0 all channels, 1..4 one channel of the model).
//
// Operations that allocate raise CMemoryException (thrown by value) when the block cannot
// be had or its byte size does not fit in 31 bits; the image is then left without pixels.
// Every other operation on an invalid image, or with a zero size, does nothing.
// Copies are explicit (CopyFrom); the class is not copyable.
//
// Buffers handed to the Set* conversions must not be this image's own pixel block.

#include "imaging/ColorModel.h"
#include "platform/base/Types.h"
#include "platform/gdi/GdiObjects.h"

class CDC;

class CQuickBitmap
{
public:
    CQuickBitmap();
    virtual ~CQuickBitmap();
    CQuickBitmap(const CQuickBitmap&) = delete;
    CQuickBitmap& operator=(const CQuickBitmap&) = delete;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    BYTE* GetBits() const { return m_pBits; }
    BOOL IsValid() const { return m_pBits != nullptr && m_nWidth > 0 && m_nHeight > 0; }

    // Zero-filled image (transparent black). At the current size the block is reused; a
    // width or height of 0 or less leaves the image without pixels.
    void Create(int w, int h);
    // Takes ownership of a malloc'ed 32-bit buffer of w * h pixels. A null buffer raises
    // CMemoryException and leaves the image empty. Tags unchanged.
    void Attach(BYTE* pBits, int w, int h);
    // pSrc's size and tags, for a caller that then writes every pixel: the block is kept
    // at the same size, else a new one is had; either way its bytes are left as they are.
    void CreateLike(const CQuickBitmap* pSrc);
    // Releases the pixels; width and height 0, tags unchanged.
    void Free();
    // Trades pixel blocks (size and pixels) with `other`, copying nothing; tags stay with
    // each image. Lets a block change owners when its old owner would free it next.
    void SwapPixels(CQuickBitmap& other);
    // Zero-fills the pixels.
    void Clear();

    // Copies and conversions. Every Set* first calls Create(w, h). "Same row order" buffers
    // are bottom-up like the image; top-down ones are flipped.
    void CopyFrom(const CQuickBitmap* pSrc);
    void CopyColorTags(const CQuickBitmap* pSrc);
    void SetFromBGRA(const BYTE* pBGRA, int w, int h);
    void SetFromRGB24(const BYTE* pRGB, int w, int h);  // top-down R,G,B; A = 255
    void SetFromRGBA(const BYTE* pRGBA, int w, int h);  // top-down R,G,B,A
    void SetFromGray8(const BYTE* pGray, int w, int h); // same row order; A = 255
    void SetGrayFromAlpha(const BYTE* pBGRA, int w, int h);
    void SetGrayFromBGRA(const BYTE* pBGRA, int w, int h, BOOL bFromAlpha);
    void SetFromRGB24Centered(int canvasW, int canvasH, const BYTE* pRGB, int srcW, int srcH,
                              COLORREF crBack);
    void SetFromBGRACentered(int canvasW, int canvasH, const BYTE* pBGRA, int srcW, int srcH, COLORREF crBack,
                             BOOL bTransparentBackground);
    void SetFromBGRAOnCheckerboard(const BYTE* pBGRA, int w, int h);
    // Writes a top-down R,G,B copy into pRGB (w * h * 3 bytes); w, h must be the image's size.
    void ToRGB24(BYTE* pRGB, int w, int h) const;

    // Pixel operations, in place.
    void Fill(COLORREF color, BYTE alpha);
    void SetAlpha(BYTE alpha);
    void ClearAlpha();
    void InvertAlpha();
    void CopyAlphaFrom(const CQuickBitmap* pSrc);
    void AlphaToGray();
    // B, G, R overwritten by a checkerboard (alpha kept); cell < 0 means width / 8.
    void FillCheckerboard(int cell, COLORREF crFirst, COLORREF crSecond);
    void CompositeOverCheckerboard();
    // Pastes pSrc with its top-left corner at (x, yTop from the top); mode 1 blends by the
    // source's brightness, any other mode copies. Alpha always becomes the source's.
    void DrawImageAt(const CQuickBitmap* pSrc, int x, int yTop, int mode);
    // Create(w, h) and copy the source rectangle with top-left (x, yTop from the top).
    void CropFrom(const CQuickBitmap* pSrc, int w, int h, int x, int yTop);
    // Enlarges the canvas, centred, so that height = width * ratio; never crops.
    void ExpandToAspect(double ratio);

    // Resizing: bilinear for Resize/ResizeFrom, box filter for the fit operations.
    void Resize(int w, int h);
    void ResizeFrom(const CQuickBitmap* pSrc, int w, int h);
    void FitInSquare(int box);
    void FitFromBGRA(const BYTE* pBGRA, int srcW, int srcH, int box);
    void FitFromBGRAInRect(const BYTE* pBGRA, int srcW, int srcH, int maxW, int maxH);

    // Fitted sizes: A fits into a square box, B into a maxW x maxH rectangle.
    static void FitRuleA(int srcW, int srcH, int box, int& w, int& h);
    static void FitRuleB(int srcW, int srcH, int maxW, int maxH, int& w, int& h);

    // Drawing (QuickBitmapDraw.cpp). Drawing ignores alpha: the drawn image is opaque.
    void Blit(CDC* pDC, int x, int y);
    void BlitHDC(HDC hdc, int x, int y);
    void StretchBlit(HDC hdc, LPCRECT rect);
    int DrawStretched(CDC* pDC, int x, int y, int w, int h, int srcX, int srcY, int srcW, int srcH);
    // Scaled drawing (halftone), through the device-bitmap cache when caching is on.
    void Draw(CDC* pDC, int x, int y, int w, int h);
    // As Draw, with the tint added to B, G and R (each sum at most 255).
    void DrawTinted(CDC* pDC, int x, int y, int w, int h);
    void SetTint(COLORREF crTint);

    // Device-bitmap cache, keyed by size only: it holds whatever was last drawn or
    // copied for this image at that size.
    void EnableCache() { m_bNoCache = 0; }
    void DisableCache() { m_bNoCache = 1; }
    // Every point that invalidates a cached device bitmap calls this; so does an owner
    // that changes the pixels of a cached image.
    void DropCache();
    BOOL HasCache() const;
    BOOL HasCacheOfSize(int w, int h);
    int DrawCached(CDC* pDC, int x, int y);
    void CacheFromDC(CDC* pDC, int x, int y, int w, int h);

    BITMAPINFOHEADER* m_pInfoHeader; // malloc'ed; present whenever m_pBits is
    BYTE* m_pBits;
    int m_nWidth;
    int m_nHeight;
    int m_nBitCount;    // always 32
    CBitmap m_bmpCache; // the cached device bitmap, empty when nothing is cached
    COLORREF m_crTint;
    BOOL m_bNoCache; // 1: drawing keeps no cached device bitmap
    int m_nColorModel;
    int m_nChannel;

private:
    size_t m_nBlockBytes = 0; // the size the pixel block was made for, given back with it
    void ReleasePixels();
    // Pixels of w x h, zero-filled when new and `zero`; true when the block of that size
    // was kept (its bytes unchanged). Sizes of 0 or less leave the image without pixels.
    bool Allocate(int w, int h, bool zero);
    // Makes the image w x h for a conversion that writes every byte from `source`: not
    // cleared first when there is a source, cleared as by Create when there is none.
    // Whether there is an image and a source to fill it from.
    bool CreateToOverwrite(int w, int h, const void* source);
    void BuildHeader(int w, int h);
    size_t ByteSize() const { return (size_t)m_nWidth * (size_t)m_nHeight * 4; }
};

// Whether the fourth byte (the alpha) of each of `pixels` four-byte pixels is 255.
bool AllOpaque(const BYTE* bgra, size_t pixels);
