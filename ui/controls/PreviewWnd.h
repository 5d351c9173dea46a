#pragma once
// CPreviewWnd: a child window laid over a placeholder control of a dialog or
// pane that shows one 32-bit image, fitted into the window or at its own size.
// It can frame the part of the image that a view shows (the navigator
// rectangle); pressing and dragging in it then scrolls that view. It tells its
// parent about hovering and clicks by posting WM_HSCROLL with its own handle as
// lParam: SB_LINELEFT when the mouse enters or leaves, SB_ENDSCROLL when the
// left button goes down.

#include "imaging/QuickBitmap.h"
#include "platform/ui/Wnd.h"

class CView;

// What a view offers the navigator rectangle of a preview window: scroll so that
// the image point (0.5 + dx, 0.5 + dy) of the image's size comes to the centre
// (dx, dy in -0.5..0.5), and the end of such a drag.
class IPreviewNavigator
{
public:
    virtual ~IPreviewNavigator() = default;
    virtual void NavigateTo(double dx, double dy) = 0;
    virtual void EndNavigate() = 0;
};

namespace gf
{
// The size a w x h image takes fitted into fitW x fitH with its aspect ratio kept:
// the full fit width unless the height would then exceed the fit height. Small
// images are enlarged. Sizes are truncated, so either may come out 0.
void PreviewFitSize(int w, int h, int fitW, int fitH, int& targetW, int& targetH);
// Scales a 32-bit w x h image bilinearly into target, made targetW x targetH.
// FALSE (target freed) when either target size is below 1.
BOOL ScalePreviewBitmap(const CQuickBitmap& source, CQuickBitmap& target, int targetW, int targetH);
// A 2-pixel frame: the rectangle's outline and the outline one pixel inside it.
void DrawPreviewFrame(HDC dc, const RECT& rect, COLORREF colour);
} // namespace gf

class CPreviewWnd : public CWnd
{
public:
    static constexpr UINT kId = 1234567;
    static constexpr COLORREF kBackground = RGB(16, 16, 16);

    CPreviewWnd() = default;

    // Creates the window with the placeholder's rectangle (in dialog client
    // coordinates) as a visible child of dialog; the fit size becomes that
    // rectangle less one pixel each way. Nothing changes when creation fails.
    // The placeholder stays as it is.
    BOOL CreateOver(CWnd* dialog, CWnd* placeholder);
    // Shows a copy of image, fitted (bilinear) or at its own size; a null or
    // invalid image empties the window. A fit into a window without a fit size
    // (its creation failed) shows nothing. TRUE when the image is shown.
    BOOL SetImage(const CQuickBitmap* image, BOOL fit);
    // The fit size becomes the client size less one pixel each way.
    void UpdateClientSize();
    // Attaches view (the navigator goes to it when it is an IPreviewNavigator) and
    // sets the navigator rectangle from fractions of the image. Fractions outside
    // 0..1 empty the rectangle; with no image shown the rectangle is kept.
    void SetViewRect(CView* view, double left, double top, double right, double bottom);
    // Sharpens the shown image in place; no repaint.
    void SharpenImage(double amount);

    int GetFitWidth() const { return m_nFitWidth; }
    int GetFitHeight() const { return m_nFitHeight; }
    const CQuickBitmap& GetShown() const { return m_bmpShown; }
    const RECT& GetViewRect() const { return m_rcView; }
    CView* GetAttachedView() const { return m_pView; }
    int IsPressed() const { return m_bPressed; }
    int IsHover() const { return m_bHover; }

    // 0: presses and moves are ignored (no hover, no navigation, no notices).
    int m_bInteractive = 1;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(HDC) { return FALSE; }
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    CQuickBitmap m_bmpShown;

private:
    // Navigation to the point when a navigator is attached and framed.
    void Navigate(CPoint point);
    IPreviewNavigator* Navigator() const;
    void NotifyParent(int code) const;

    int m_nFitWidth = 0;
    int m_nFitHeight = 0;
    int m_bPressed = 0;
    int m_bHover = 0;
    RECT m_rcView{};
    CView* m_pView = nullptr;
};
