#pragma once
// The shell's calls whose shape differs from the one the providing layer
// offers: each forwards to that layer's one implementation, so that the shell
// code can be written in the shape it calls.
//
//   DrawHandles      bounds as RECT*            -> CCardinalCurve::DrawHandles (CRect*)
//   FromDC           (image, HDC, rect)         -> CISImageEx::FromDC (member)
//   Resize           (image, size, mode, flags) -> CISImageEx::Resize (const SIZE*, mode, to-grey flag)
//   CopyFrom         (dst, src)                 -> CQuickBitmap::CopyFrom (member)
//   SetFromBGRA      (bitmap, pixels, w, h)     -> CQuickBitmap::SetFromBGRA (member)
//   GetGroupRect     RECT* out                  -> CGraphMaster::GetGroupRect (CRect&)
//   InsertNodeAfterSelection  const RECT*       -> CGraphMaster::InsertNodeAfterSelection (const CRect&)
//   MakeRoomForNode  (id, int* x, int* y, w, h) -> CGraphMaster::MakeRoomForNode (int& x, y, w, h)
//   OnMouseDrag      (point)                    -> CGraphMaster::OnMouseDrag (point, button flags)
//   BeginMaskEditing (mask, parent, picture)    -> CGraphMask::BeginMaskEditing (member)
//   EndMaskEditing   (mask, discard)            -> CGraphMask::EndMaskEditing (member, cancel)
//   CopyBitmapResized (caller, dst, src, w, h)  -> CopyBitmapResized (dst, src, w, h); the caller is not read
//   DrawGradient     const RECT*                -> DrawGradient (const RECT&)
//   SetHistogram     four int tables, top bin   -> CHistoWnd2::SetHistogram (unsigned colour tables)
//   CheckExternalImages (document)              -> CGlowFurnaceDoc::CheckExternalImages (flag 0, as after a load)

#include "document/GlowFurnaceDoc.h"
#include "flow/GraphMaster.h"
#include "imaging/CardinalCurve.h"
#include "imaging/ISImageEx.h"
#include "imaging/QuickBitmap.h"
#include "objects/common/BitmapResize.h"
#include "objects/compose/compositing/GraphMask.h"
#include "platform/ui/Input.h"
#include "ui/controls/BlackCommandBarsTheme.h"
#include "ui/controls/BlackDockingPaneTheme.h"
#include "ui/controls/Gradient.h"
#include "ui/controls/HistoWnd2.h"

namespace gf::services
{
inline void DrawHandles(const CCardinalCurve& curve, CDC* dc, int x, int y, double zoom, int hovered, int,
                        RECT* bounds)
{
    CRect box;
    curve.DrawHandles(dc, x, y, zoom, hovered, &box);
    if (bounds)
        *bounds = box;
}

inline int FromDC(CISImageEx& image, HDC dc, const RECT* rect)
{
    return image.FromDC(dc, rect);
}

inline int Resize(CISImageEx& image, SIZE size, int mode, int flags)
{
    return image.Resize(&size, mode, static_cast<BYTE>(flags));
}

inline void CopyFrom(CQuickBitmap& dst, const CQuickBitmap& src)
{
    dst.CopyFrom(&src);
}

inline void SetFromBGRA(CQuickBitmap& bitmap, const BYTE* bgra, int width, int height)
{
    bitmap.SetFromBGRA(bgra, width, height);
}

inline int GetGroupRect(const CGraphMaster& flow, int id, RECT* out)
{
    CRect rect;
    const int found = flow.GetGroupRect(id, rect);
    if (out)
        *out = rect;
    return found;
}

inline int InsertNodeAfterSelection(CGraphMaster& flow, int type, CWnd* view, const RECT* visible)
{
    return flow.InsertNodeAfterSelection(type, view, visible ? CRect(*visible) : CRect());
}

inline void MakeRoomForNode(CGraphMaster& flow, int id, int* x, int* y, int width, int height)
{
    flow.MakeRoomForNode(id, *x, *y, width, height);
}

// The workspace view calls it while the left button is held.
inline int OnMouseDrag(CGraphMaster& flow, CPoint point)
{
    return flow.OnMouseDrag(point, MK_LBUTTON);
}
inline IMaskWindow* BeginMaskEditing(CGraphMask* mask, CWnd* parent, const CQuickBitmap* picture)
{
    return mask->BeginMaskEditing(parent, picture);
}

inline void EndMaskEditing(CGraphMask* mask, int discard)
{
    mask->EndMaskEditing(discard);
}

inline int CopyBitmapResized(const void* /*caller*/, CQuickBitmap* dst, const CQuickBitmap* src, int w, int h)
{
    return ::CopyBitmapResized(dst, src, w, h);
}

inline void DrawGradient(CDC* dc, const RECT* rect, COLORREF from, COLORREF to, int horizontal)
{
    ::DrawGradient(dc, *rect, from, to, horizontal);
}

// The counting tables are int; the histogram window smooths unsigned counts in place.
inline void SetHistogram(CHistoWnd2& window, int* red, int* green, int* blue, int* fourth, int top)
{
    window.SetHistogram(reinterpret_cast<unsigned*>(red), reinterpret_cast<unsigned*>(green),
                        reinterpret_cast<unsigned*>(blue), fourth, top);
}

// The shell asks for the check without saying why; the document's own reason code
// for that is the one its loads use.
inline void CheckExternalImages(CGlowFurnaceDoc& doc)
{
    doc.CheckExternalImages(0);
}
} // namespace gf::services
