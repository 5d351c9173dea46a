#pragma once
// The mask editor's canvas: the picture zoomed and scrolled with the mask being
// edited laid over it in red. The mask lives in the working picture's alpha.
// Tools: 0 paint, 1 erase, 2 hand, 3 mask from colour, 4 magic wand, 5 live
// mask (a closed spline filled into the mask), 6 mark background, 7 mark
// object, 8 recognition from the marks. One level of undo.

#include "imaging/CardinalCurve.h"
#include "imaging/ISImageEx.h"
#include "imaging/QuickBitmap.h"
#include "imaging/QuickBitmap8.h"
#include "platform/ui/Wnd.h"
#include "ui/controls/BlackScrollBar.h"

class CGeneralBrush;
class CDC;

class CMaskWnd : public CWnd
{
public:
    static constexpr UINT kId = 54321;

    CMaskWnd() = default;
    ~CMaskWnd() override = default;

    BOOL CreateIn(CWnd* parent);

    // image with plane as its mask: an empty plane is made at the image's size
    // (zero), a plane of another size is resized to it; the caller's plane changes in place.
    void SetImageAndMask(const CQuickBitmap* image, CQuickBitmap8* plane);
    // Another picture under the edited mask; a picture of another size gets the mask resized to it.
    void SetImage(const CQuickBitmap* image);
    void GetMask(CQuickBitmap8* plane) const;
    void SetBrush(CGeneralBrush* brush) { m_pBrush = brush; }

    void SetTool(int tool);
    int GetTool() const { return m_nTool; }
    void Undo();
    void Redo();
    int CanUndo() const { return m_bCanUndo; }
    int CanRedo() const { return m_bCanRedo; }
    // Non-zero: the key was used up.
    int HandleKey(int key);

    // Clear and invert, as undoable steps; clear within a marking phase ends the phase instead.
    void ClearMask();
    void InvertMask();

    void ZoomActualPixels();
    void ZoomFit();
    void ZoomIn();
    void ZoomOut();
    double GetZoom() const { return m_dZoom; }
    int GetScrollX() const { return m_nScrollX; }
    int GetScrollY() const { return m_nScrollY; }

    // Image coordinates (y from the top) of a client point, and back.
    void ClientToImage(POINT pt, int& x, int& y) const;
    POINT ImageToClient(int x, int y) const;

    // Composes the display from the working picture over columns x0..x1 and buffer rows y0..y1 (all 0: everything).
    void RefreshDisplay(int x0, int y0, int x1, int y1);
    // A brush stroke to a client point; continuing: from the last stamp point.
    void Stroke(POINT pt, BOOL paint, BOOL continuing);
    // The colour tools at an image point.
    void MagicWand(int x, int y, BOOL shift);
    void MaskFromColor(int x, int y, BOOL shift);
    void RunRecognition();

    static BOOL IsSimilarColor(COLORREF a, COLORREF b);
    // The hue (0..360) of an RGB colour; a grey has hue 240.
    static float RGBToHLS(int r, int g, int b);

    const CQuickBitmap& GetWorking() const { return m_bmpWorking; }
    const CQuickBitmap& GetDisplay() const { return m_bmpDisplay; }
    const CQuickBitmap& GetMarks() const { return m_bmpMarks; }
    int IsMarksMode() const { return m_bMarksMode; }
    CCardinalCurve& GetShape() { return m_Shape; }
    int IsAddingPoints() const { return m_bAddingPoints; }
    // The cursor for the tool (and the shape under the mouse); null: the default arrow.
    HCURSOR CursorForTool() const;
    // Stamps placed by the last stroke, and pixels the last magic wand looked at.
    int GetLastStampCount() const { return m_nLastStamps; }
    long long GetLastWandVisits() const { return m_nWandVisits; }

    static const GfMessageMap* StaticMessageMap();

protected:
    const GfMessageMap* GetMessageMap() const override;
    void OnPaint();
    BOOL OnEraseBkgnd(HDC) { return FALSE; }
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnMouseMove(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
    LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);

private:
    void Draw(CDC* dc);
    void DrawShape(CDC* dc);
    // The brush's reach around the hover point, tinted into what is already drawn.
    void DrawBrushOutline(CDC* dc);
    void StrokeMask(int x, int r, BOOL paint, BOOL continuing);
    void Stamp(int x, int r, BOOL paint, BOOL continuing, bool marks);
    void SaveUndo();
    void RestoreFromUndo();
    void SwapWithUndo();
    void EnterMarkMode();
    void EndShape();
    void FillShape();
    void UpdateScrollRanges();
    void LayoutScrollBars();
    void SetZoom(double zoom);
    void ClampOffsets(int room);
    void ScrollTo(POINT pt);
    bool HasPicture() const { return m_bmpWorking.IsValid(); }
    int Width() const { return m_bmpWorking.GetWidth(); }
    int Height() const { return m_bmpWorking.GetHeight(); }

    int m_nTool = 0;
    CQuickBitmap m_bmpWorking;
    CQuickBitmap m_bmpDisplay;
    CQuickBitmap8 m_Undo;
    int m_bCanUndo = 0;
    int m_bCanRedo = 0;
    CQuickBitmap m_bmpMarks;
    int m_bMarksMode = 0;
    int m_bMarksDrawn = 0;
    int m_nMarkKind = 0;
    double m_dSavedSoftness = -1.0;
    CCardinalCurve m_Shape;
    int m_bAddingPoints = 0;
    int m_nHovered = -1;
    int m_bNearFirst = 0;
    int m_nDragged = -1;
    int m_bSubtract = 0;
    CGeneralBrush* m_pBrush = nullptr;
    int m_nLastX = 0, m_nLastRow = 0;
    int m_bDragging = 0;
    POINT m_ptMouse{};
    POINT m_ptPan{};
    double m_dZoom = 0.5;
    int m_nScrollX = 0, m_nScrollY = 0;
    int m_bInitialFit = 0;
    int m_nClientW = 0, m_nClientH = 0;
    CBlackScrollBar m_wndHBar, m_wndVBar, m_wndCorner;
    // Open hand, brush, eraser, crosshair, eyedropper, magic wand.
    HCURSOR m_hCursors[6] = {};
    int m_bMouseInside = 0;
    POINT m_ptHover{};
    CISImageEx m_BrushPreview;
    int m_nLastStamps = 0;
    long long m_nWandVisits = 0;
};
