#pragma once
// The crop editor's canvas: the uncropped picture turned by the current angle
// and fitted into the window, darkened outside the crop rectangle, with the
// rectangle's two corner handles (crop mode) or a turnable horizon (rotate
// mode), and an optional golden-spiral overlay.
//
// The five values are fractions of the turned picture's bounding box (left,
// top, right, bottom; the whole picture is 0, 0, 1, 1) and the angle in radians.

#include "imaging/QuickBitmap.h"
#include "platform/ui/Wnd.h"

class CDC;

class CCropWnd : public CWnd
{
public:
    static constexpr int kMaxSource = 1500; // the longer side of the source at most
    static constexpr UINT kId = 54321;

    CCropWnd();
    // Keeps the golden overlay for the next editor (Settings "Fibonacci").
    ~CCropWnd() override;

    BOOL CreateIn(CWnd* parent, const RECT& rect);

    // The picture, reduced to at most kMaxSource pixels on its longer side; an
    // invalid picture leaves the canvas without a source.
    void SetSourceImage(const CQuickBitmap* picture);
    void SetTransform(double left, double top, double right, double bottom, double angle);
    void GetTransform(double* left, double* top, double* right, double* bottom, double* angle) const;
    // The whole picture, no rotation.
    void ResetAll();
    // No rotation; the crop rectangle stays.
    void ResetRotation();
    // 0 crop, 1 rotate horizon.
    void SetMode(int mode);
    int GetMode() const { return m_nMode; }
    // Off, upright, mirrored left to right, mirrored both ways, mirrored top to bottom, off...
    void NextGoldenOverlay();
    int GetGoldenOverlay() const { return m_nGolden; }

    // Builds the fitted preview for the current client size (nothing when it has that size).
    void UpdatePreview();
    // The shaded copy of the preview: darker outside the crop rectangle.
    void UpdateShade();
    // Forgets the preview, so the next paint builds it again.
    void FreePreview();

    const CQuickBitmap& GetSource() const { return m_bmpSource; }
    const CQuickBitmap& GetPreview() const { return m_bmpPreview; }
    const CQuickBitmap& GetShaded() const { return m_bmpShaded; }
    const RECT& GetHandle1() const { return m_rcHandle1; }
    const RECT& GetHandle2() const { return m_rcHandle2; }
    double GetRotationDelta() const { return m_dRotationDelta; }
    BOOL IsWholePicture() const { return m_dLeft == 0 && m_dTop == 0 && m_dRight == 1 && m_dBottom == 1; }

    // The spiral over the crop rectangle, drawn with dc's current pen.
    void DrawGoldenSpiral(CDC* dc);

    static const GfMessageMap* StaticMessageMap();

protected:
    const GfMessageMap* GetMessageMap() const override;
    void OnPaint();
    BOOL OnEraseBkgnd(HDC) { return FALSE; }
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnLButtonDblClk(UINT flags, CPoint pt);
    void OnMouseMove(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);

private:
    // One quarter arc after the other, shrinking the rectangle, until it is thinner than 2 pixels.
    void DrawSpiral(CDC* dc, double x, double y, double width, double height, int phase, int ox, int oy, int cw,
                    int ch);
    void Draw(CDC* dc);
    void ClientSize(int& cw, int& ch) const;

    CQuickBitmap m_bmpSource;
    CQuickBitmap m_bmpPreview;
    CQuickBitmap m_bmpShaded;
    double m_dLeft = 0, m_dTop = 0, m_dRight = 1, m_dBottom = 1, m_dAngle = 0;
    double m_dRotationDelta = 0;
    int m_nMode = 0;
    int m_nGolden = 0;
    double m_dGoldenPoints[8] = {};
    RECT m_rcHandle1{};
    RECT m_rcHandle2{};
    int m_nDragKind = 0; // 0 none, 1 handle 1, 2 handle 2
    POINT m_ptGrab{};
    POINT m_ptPress{};
    int m_bDragging = 0;
};
