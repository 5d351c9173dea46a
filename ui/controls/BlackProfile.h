#pragma once
// The tone-curve editor: control points dragged over a checkerboard, turned
// into a 256-entry lookup table by a cardinal spline. A click away from the
// points adds one on the curve, dragging a middle point onto a neighbour and
// releasing deletes it, a right click deletes the point under the pointer; the
// end points move only up and down and are never deleted. The parent hears of
// changes through posted WM_HSCROLL: code 8 when a drag ends or a point is
// deleted, code 5 during a drag while live notification is on; lParam is the
// editor.

#include "platform/base/Types.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Wnd.h"

#include <vector>

class CArchive;

class CBlackProfile : public CWnd
{
public:
    struct Point
    {
        double x;
        double y;
    };

    CBlackProfile();
    ~CBlackProfile() override;

    // A visible child (control id 123456) with its picture at the client size.
    BOOL Create(const RECT& rect, CWnd* parent);
    // Create over the placeholder's rectangle in the parent's client coordinates.
    BOOL CreateAtPlaceholder(CWnd* parent, CWnd* placeholder);

    // Appends (unsorted) and returns the new point's index.
    int AddPoint(double x, double y);
    void RemoveAllPoints();
    int GetPointCount() const { return static_cast<int>(m_points.size()); }
    // Index -1 is the last point; an index out of range gives 0.
    double GetPointX(int index) const;
    double GetPointY(int index) const;

    // Rebuilds the table from the points and renders the picture (no repaint).
    void Recalculate();
    // Re-renders without rebuilding the table, and repaints.
    void SetRenderOptions(int a, int b, int c, int d);
    // A disabled editor shows its picture and frame but no points, and takes no input.
    virtual void Enable(BOOL enable);

    // int32 count, then count × {double x, double y}. Loading replaces the points
    // as read, without sorting and without rebuilding the table.
    void Serialize(CArchive& ar);

    // The point near a pointer given on 0..255 scales of the client width and
    // height, or -1. The tolerance is width / 2550 of the width, so a wide
    // editor is forgiving.
    int HitTest(int x, int y) const;

    BOOL PreTranslateMessage(MSG* msg) override;

    CWnd* m_pParent = nullptr;
    BITMAPINFOHEADER m_bmiHeader{};
    BYTE* m_pPixels = nullptr; // B, G, R, 0; rows bottom-up
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBits = 32;
    int m_bLiveNotify = 0;
    double m_dTension = 0.3;
    int m_nHovered = -2;
    int m_nDeleteCandidate = -1;
    BYTE m_Table[256]{};
    int m_nLastColumn = 0;
    int m_bDragging = 0;
    CPoint m_ptPointer{0, 0};
    int m_nDragged = -1;
    COLORREF m_crCurve = RGB(255, 0, 0);
    int m_nRenderOptions[4]{};
    int m_nOpacity = 160;

protected:
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnErase(WPARAM, LPARAM) { return 1; }
    LRESULT OnMouseMoveMessage(WPARAM, LPARAM);
    LRESULT OnLeftDown(WPARAM, LPARAM);
    LRESULT OnLeftUp(WPARAM, LPARAM);
    LRESULT OnRightDown(WPARAM, LPARAM);
    LRESULT OnSizeMessage(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void AllocatePicture(int width, int height);
    void BuildTable();
    // Stores one spline sample, filling the columns since the last one linearly.
    void StoreSample(int column, int value);
    void Render();
    void Sort();
    void Notify(int code);
    void Paint(CDC* dc);
    void DrawEndMarker(CDC* dc, int px, int py, bool first, COLORREF colour, const RECT& client);

    std::vector<Point> m_points;
};
