// The services the shell, the editors and the browsers call in the layers below,
// written in the shapes those callers use. The functions named after each layer
// are compiled, never run: a renamed operation or a changed argument shape breaks
// this program's build. The tests below run the behaviour the callers rely on.

#include "app/ServiceAdapters.h"

#include "document/GlowFurnaceDoc.h"
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"
#include "flow/GraphNode.h"
#include "flow/GraphParameter.h"
#include "flow/Thread.h"
#include "flow/Undo.h"
#include "imaging/2PassScale.h"
#include "imaging/CardinalCurve.h"
#include "imaging/ColorModel.h"
#include "imaging/GaussianBlur.h"
#include "imaging/GeneralBrush.h"
#include "imaging/ISImageEx.h"
#include "imaging/LUTfunc.h"
#include "imaging/LazySnapping.h"
#include "imaging/QuickBitmap.h"
#include "imaging/QuickBitmap8.h"
#include "objects/common/BitmapResize.h"
#include "objects/compose/sources/GraphInput.h"
#include "objects/compose/sources/GraphMainImage.h"
#include "objects/compose/compositing/GraphMask.h"
#include "objects/compose/outputs/GraphRunEx.h"
#include "platform/base/Time.h"
#include "platform/files/Archive.h"
#include "platform/gdi/Gdi.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/threads/Threads.h"
#include "platform/ui/MessageBox.h"
#include "plugins/PluginInfo.h"
#include "plugins/PluginManager.h"
#include "scripting/GraphScript.h"
#include "ui/controls/BlackButton.h"
#include "ui/controls/BlackDlg.h"
#include "ui/controls/BlackMessageBox.h"
#include "ui/controls/BlackProfile.h"
#include "ui/controls/BlackScrollBar.h"
#include "ui/controls/BlackSimpleList.h"
#include "ui/controls/BlackSplitterWnd.h"
#include "ui/controls/BlackXYSliderInline.h"
#include "ui/controls/Gradient.h"
#include "ui/controls/GridListBox.h"
#include "ui/controls/HeadStatic.h"
#include "ui/controls/HistoWnd2.h"
#include "ui/controls/InPlaceComboBox.h"
#include "ui/controls/InplaceEdit.h"
#include "ui/controls/MemDC2.h"
#include "ui/controls/ToolbarBitmapIcons.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

namespace
{
// A sink for the compile-only functions: it takes any value by const reference and does nothing,
// so each member or return value it receives must exist and type-check, and nothing more.
template <typename T> void Use(const T&) {}

// Image core.
[[maybe_unused]] void ImageCore(CDC* dc, HDC hdc, CArchive& ar, CBitmap* bitmap, HBITMAP hbm)
{
    // The curve's editing, drawing and hit-test calls, with offsets, scale and flags in the order
    // its callers pass them.
    CCardinalCurve curve;
    curve.AddPoint(1.0, 2.0);
    curve.Close();
    curve.m_dTension = 0.3;
    curve.m_bClosed = 1;
    curve.Draw(dc, 10, 20, 1.5, 1.5, TRUE, FALSE);
    curve.DrawCurve(dc, 10, 20, 2.0, 1);
    RECT bounds{};
    gf::services::DrawHandles(curve, dc, 10, 20, 2.0, 1, 0, &bounds);
    int x = 0, y = 0;
    Use(curve.GetFirstPoint(&x, &y, 10, 20, 2.0));
    Use(curve.HasPoints());
    Use(curve.HitTestPoint(5, 6, 2.0));
    Use(curve.IsNearFirstPoint(5, 6, 2.0));
    curve.MovePoint(0, 3, 4);
    curve.RemoveAll();
    Use(curve.RemoveLastPoint());
    BYTE* bgra = nullptr;
    curve.RenderIntoAlpha(bgra, 10, 10, 0.0, 0, 0, 0);

    // The brush's stamp, size, softness and opacity fields stay readable or writable, and Rebuild
    // takes no arguments.
    CGeneralBrush brush;
    Use(brush.m_pStamp);
    Use(brush.m_nStampSize);
    brush.m_dSoftness = 20.0;
    brush.m_nOpacity = 50;
    Use(brush.m_nSize);
    Use(brush.GetInnerRadius());
    brush.Rebuild();

    // Images: size and depth fields, the JPEG full-size fields, resizing, cropping, loading,
    // saving and drawing; FileTypeFromExtension, LoadRawThumbnail and Serialize are called as
    // statics taking the image.
    CISImageEx image, other;
    Use(image.m_nWidth);
    Use(image.m_nHeight);
    Use(image.m_nBpp);
    Use(image.IsEmpty());
    Use(image.m_nJpegFullWidth);
    Use(image.m_nJpegFullHeight);
    image.Clear();
    Use(image.CopyFrom(&other));
    SIZE size{4, 4};
    Use(image.CreateResized(&size, &other, 18));
    Use(image.CreateSize(&size, 24));
    Use(image.CropTo(4, 4, 0));
    POINT topLeft{0, 0};
    Use(image.Draw(dc, &topLeft, 0));
    Use(image.DrawText(u"text", "Arial", 12, 1, 2, RGB(1, 2, 3)));
    Use(CISImageEx::FileTypeFromExtension(u".jpg"));
    Use(image.FillColor(RGB(1, 2, 3)));
    RECT rect{0, 0, 4, 4};
    // FromDC and Resize are reached through gf::services with the image as first argument, not as
    // members.
    Use(gf::services::FromDC(image, hdc, &rect));
    Use(image.FromGrayTinted(bgra, 4, 4, 128, 128, 128));
    Use(image.FromHBITMAP(hbm));
    Use(image.Load(u"/x.jpg", 22, 0));
    Use(CISImageEx::LoadRawThumbnail(&image, u"/x.cr2"));
    Use(gf::services::Resize(image, size, 17, 0));
    Use(image.ResizeFrom(&other, 4, 4, 20, FALSE));
    Use(image.Save(u"/x.bmp", 2));
    CISImageEx::Serialize(image, ar);
    image.SetPreviewSize(100, 100);
    Use(image.StretchDraw(dc, &rect));
    Use(image.ToBitmap(bitmap, 0));
    // Pins the PNG file-type constant to 6, the same value FileTypesByExtension expects for
    // ".png".
    Use(IMAGEFILE_PNG == 6);

    CLazySnapping snapping;
    Use(snapping.Run(bgra, 4, 4, bgra, bgra, bgra, 2, 2, bgra));

    CLUTfunc lut;
    lut.HistogramSampled4(bgra, 4, 4);
    lut.HistogramSampled8(bgra, 4, 4, 3);
    Use(lut.m_pRed);
    Use(lut.m_pGreen);
    Use(lut.m_pBlue);
    Use(lut.m_pFourth);

    // The single-plane bitmap moves data both into and out of the alpha channel of a BGRA buffer.
    CQuickBitmap8 plane, plane2;
    plane.CopyFrom(&plane2);
    plane.Create(4, 4);
    plane.PutIntoAlpha(bgra, 4, 4);
    plane.Resize(2, 2);
    plane.SetFromAlpha(bgra, 4, 4);
    Use(plane.GetData());
    Use(plane.GetWidth());
    Use(plane.GetHeight());

    // CopyFrom and SetFromBGRA go through gf::services; the other calls are members.
    CQuickBitmap bmp, src;
    bmp.Blit(dc, 1, 2);
    bmp.BlitHDC(hdc, 1, 2);
    bmp.ClearAlpha();
    bmp.CopyAlphaFrom(&src);
    gf::services::CopyFrom(bmp, src);
    bmp.Create(4, 4);
    bmp.Fill(RGB(1, 2, 3), 255);
    bmp.FitFromBGRAInRect(bgra, 4, 4, 2, 2);
    bmp.Free();
    Use(bmp.GetBits());
    Use(bmp.GetWidth());
    Use(bmp.GetHeight());
    bmp.InvertAlpha();
    Use(bmp.IsValid());
    gf::services::SetFromBGRA(bmp, bgra, 4, 4);
    bmp.SetFromBGRACentered(8, 8, bgra, 4, 4, 0, 0);
    bmp.StretchBlit(hdc, &rect);
    bmp.ToRGB24(bgra, 4, 4);

    // The two-pass scaler is instantiated with a bilinear filter over RGBA bytes, so both template
    // arguments must keep these names.
    C2PassScale<CBilinearFilter, CDataRGBA_UBYTE> scaler;
    Use(scaler.Scale(bgra, 4, 4, bgra, 2, 2));
    UnsharpMaskBuffer(bgra, bgra, 4, 4, 1.0, 0.5, 0, 3);
    Use(_is5_DrawLineOnImage(bgra, 4, 4, 3, 12, RGB(255, 0, 0), POINT{0, 0}, POINT{3, 3}, 0));
}

// Flow engine.
[[maybe_unused]] void FlowEngine(CGraphMaster& flow, CDC* dc, CWnd* view, IMultiControl& editor)
{
    // Groups are looked up by id, then read for name, parameters and the minimized and device
    // flags.
    CGraphGroup* group = flow.FindGroup(1);
    Use(group->GetName());
    group->ApplyParams();
    Use(group->m_Params);
    Use(group->m_bMinimized);
    Use(group->m_bDevice);

    Use(flow.m_nMainImageID);
    Use(flow.m_nOutputID);
    Use(flow.m_nSelectedID);
    // ShowPointer returns an assignable reference; ThePointerFlagIsTheSearchMarker shows it is
    // m_bSearchMark.
    flow.ShowPointer() = 1;
    Use(flow.m_nPointerAnim);
    Use(flow.m_nCurrentGroup);
    Use(flow.m_nOpenGroup);
    Use(flow.m_Nodes);
    // The flow's thread handle is atomic and is read with load().
    Use(flow.m_hThread.load() == nullptr);

    // Every node field the editors and panels read or set, then its curve, lookup table,
    // control-value and editor hooks.
    CGraphNode* node = flow.FindNode(1);
    Use(node->m_nID);
    Use(node->m_nType);
    Use(node->m_strName);
    Use(node->m_bmpIcon);
    Use(node->m_bmpOutput);
    Use(node->m_Params);
    Use(node->m_nCurvePoints);
    node->m_bUpdateImmediately = 1;
    node->m_bBypass = 0;
    Use(node->m_bLongProcess);
    Use(node->m_bDummy);
    Use(node->m_bBridgePin);
    Use(node->m_bHelper);
    Use(node->m_bBinding);
    Use(node->m_nValueParam);
    Use(node->m_bStoreIcon);
    Use(node->m_nInput1);
    Use(node->m_nOutputs);
    Use(node->m_nLevelLow + node->m_nLevelHigh + node->m_nLevelMid);
    Use(node->m_nHistoChannel);
    Use(node->m_bHueHistogram);
    Use(node->m_bHistogramOfInput);
    Use(node->IsUpdateImmediately());
    Use(node->IsBindingControl());
    node->SetInteractive(1);
    Use(node->GetCurvePoint(0));
    node->SetCurvePoint(0, 1, 2);
    // A zeroed 256-byte buffer, passed to SetLut here and to GetNodeTypeInfo below.
    BYTE table[256] = {};
    node->SetLut(table);
    Use(node->GetParamNormalized(0));
    node->SetControlValue(0.5);
    Use(node->OnParamChanged(0));
    Use(node->GetOutput());
    Use(node->m_nX + node->m_nY + node->m_nWidth + node->m_nHeight);
    Use(node->m_strTags);
    Use(node->m_bInBlackBox);
    Use(node->m_bShownInDevice);
    Use(node->GetCenter());
    Use(node->UpdateFromEditor(view));
    node->AttachPlugin(u"/x.so");

    // The master's commands as the workspace view calls them: editing, drawing, hit tests, groups
    // and black boxes, mouse input and pointer animation.
    flow.Abort();
    Use(flow.AddImageNode(u"/x.jpg", 1, 2));
    Use(flow.AddNodeAt(7, 1, 2, view));
    Use(flow.ApplyControlValue(3));
    Use(flow.BeginMoveNode(CPoint(1, 2), view));
    flow.BindDroppedControl(3);
    // ClampWidth and ClampHeight are statics taking value, size and margin;
    // BoxesAreKeptOnTheWorkspace runs them.
    Use(CGraphMaster::ClampWidth(1, 2, 3));
    Use(CGraphMaster::ClampHeight(1, 2, 3));
    Use(flow.CountNodesInError());
    Use(flow.DeleteSelection(0));
    CRect client(0, 0, 10, 10);
    flow.Draw(dc, -1, -2, client, 3.0f, FALSE);
    flow.DrawNodeInfo(dc, 1, 2, 3, 1.0f);
    flow.DrawSelectedNodeInfo(dc, 2, 3, 1.0f);
    flow.DrawNodeWithStatus(dc, 1, 2, 3, 1.0f, TRUE, FALSE);
    Use(flow.EndMoveNode());
    flow.EnterGroup(1);
    flow.LeaveGroup();
    Use(flow.FindParamsGroup());
    Use(flow.GetCurrentGroup());
    RECT groupRect{};
    Use(gf::services::GetGroupRect(flow, 1, &groupRect));
    Use(flow.GetInputSourceId(node, 1));
    Use(CGraphMaster::GetNodeTypeCount());
    CString name, tags, description;
    BYTE category = 0;
    Use(flow.GetNodeTypeInfo(7, table, 4, 4, name, tags, description, category));
    Use(flow.GetSelectedNodeColor());
    Use(flow.GetNodeColor(1));
    Use(flow.GetSelectedNodeTitle());
    Use(flow.GetNodeTitle(1));
    Use(CGraphMaster::GetWorkspaceWidth());
    Use(CGraphMaster::GetWorkspaceHeight());
    Use(flow.HitTestGroup(CPoint(1, 2)));
    Use(flow.HitTestNode(CPoint(1, 2)));
    Use(flow.HitTestSockets(CPoint(1, 2)));
    Use(flow.ImportComponent(u"/x.fcp", 1, 2));
    Use(gf::services::InsertNodeAfterSelection(flow, 7, view, &groupRect));
    Use(flow.IsChanged());
    flow.SetChanged();
    Use(flow.IsLongProcessBusy());
    Use(flow.IsPaused());
    flow.SetPaused(1);
    int bx = 0, by = 0;
    gf::services::MakeRoomForNode(flow, 1, &bx, &by, 10, 10);
    flow.MinimizeToBlackBox();
    flow.ExpandBlackBox();
    flow.MakeDeviceBox(1);
    flow.OpenDeviceBox();
    flow.MoveCurrentGroup(1, 2);
    Use(flow.MoveNodeDrag(CPoint(1, 2)));
    flow.NewFlow();
    Use(flow.NotifyParamChanged(node, 0));
    Use(flow.OnLButtonDblClk(CPoint(1, 2)));
    Use(flow.OnLButtonDown(CPoint(1, 2), view));
    Use(flow.OnLButtonUp(CPoint(1, 2)));
    Use(gf::services::OnMouseDrag(flow, CPoint(1, 2)));
    // The wheel delta is passed as a short.
    Use(flow.OnMouseWheel(CPoint(1, 2), static_cast<short>(120)));
    Use(flow.OnRButtonDown(CPoint(1, 2)));
    Use(flow.ProcessNodeNow(1));
    flow.StartPointerAnimation();
    Use(flow.StepPointerAnimation(10));
    Use(flow.SyncControls(1));

    // Parameters are reached by reference through the node's m_Params; each item exposes label,
    // value, range, special value, type and published flag as plain fields.
    CGraphParameter& params = node->m_Params;
    params.FillPanel(editor);
    Use(params.GetValue(0));
    params.ReadFromPanel(editor);
    params.SetLabel(0, u"label");
    Use(params.GetLabel(0));
    GraphParameterItem* item = params.GetAt(0);
    Use(item->strLabel);
    Use(item->dValue + item->dMin + item->dMax + item->dSpecial);
    Use(item->nType);
    Use(item->bPublished);

    // This reference binding only compiles while CGraphMaster derives from CThread; Start, Stop
    // and StopQuick are then called through the base.
    CThread& thread = flow;
    Use(thread.Start());
    Use(thread.Stop());
    Use(thread.StopQuick());
    Use(thread.m_dwThreadID);
    thread.m_bStop = 1;
    CUndo* undo = nullptr;
    undo->Checkpoint();
    // WaitForThreadEnd takes a pointer to the atomic handle and a wait limit.
    Use(WaitForThreadEnd(&thread.m_hThread, 100));
}

// Compositing, generator and control objects.
[[maybe_unused]] void SourceObjects(CGraphInput& input, CGraphMainImage& mainImage, CGraphMask& mask,
                                    CGraphRunEx& runEx, CWnd* parent, CQuickBitmap* out)
{
    // The input's crop edges and angle, reading its original image into a bitmap, and crop-edit
    // mode, which the main image also takes.
    Use(input.m_dCropLeft + input.m_dCropRight + input.m_dCropTop + input.m_dCropBottom + input.m_dAngle);
    Use(input.LoadOriginalImage(out));
    input.ResetTransform();
    input.SetCropEditMode(TRUE);
    mainImage.SetCropEditMode(FALSE);
    Use(mask.m_Plane);
    Use(mask.m_Brush);
    Use(mask.m_pEditor);
    // Mask editing is begun and ended through gf::services, with the mask passed by pointer.
    Use(gf::services::BeginMaskEditing(&mask, parent, out));
    gf::services::EndMaskEditing(&mask, 0);
    runEx.SetDroppedFile(u"/x.jpg");
    Use(gf::services::CopyBitmapResized(&mask, out, out, 4, 4));
}

// Themed controls.
// Derived dialogs call the base's timer handler from their own.
struct TimedDlg : CBlackDlg
{
    using CBlackDlg::CBlackDlg;
    // Compiles only while CBlackDlg::OnTimer is reachable from a derived class.
    void OnOwnTimer(UINT_PTR id) { CBlackDlg::OnTimer(id); }
};

// A pane's initialisation runs the base's first.
struct Pane : CBlackPaneDlg
{
    using CBlackPaneDlg::CBlackPaneDlg;
    // The override needs OnInitDialog to stay virtual in CBlackPaneDlg.
    BOOL OnInitDialog() override { return CBlackPaneDlg::OnInitDialog(); }
};

// The in-place editors' messages, by the values the workspace and the parameter editor switch on.
static_assert(WM_INPLACE_ENDEDIT == 0x7F4 && WM_INPLACE_SELECT == 0x7F5 && WM_INPLACE_CHANGE == 0x7F6);

// The themed dialogs, lists, buttons, profile, slider, histogram and in-place editors, through the
// calls and public fields the editors use.
[[maybe_unused]] void ThemedControls(CWnd* parent, CWnd* placeholder, CDC* dc, TimedDlg& dlg, CBlackPaneDlg& pane,
                                     CGlowFurnaceDoc* doc, CBlackSimpleList& list, CGridListBox& grid)
{
    Use(dlg.GetItem(IDOK));
    dlg.OnOwnTimer(1);
    dlg.SetItemText(IDOK, u"text");
    dlg.SetTitleHighlight(TRUE);
    dlg.ShowItem(IDOK, 0);
    Use(pane.Create(parent));
    pane.SetDocument(doc);
    list.NotifyParent(8, 0);
    grid.AddItem(1, u"/old", u"/new");
    CStringArray olds, news;
    grid.GetReplacements(olds, news);
    RECT rect{0, 0, 4, 4};
    gf::services::DrawGradient(dc, &rect, RGB(0, 0, 0), RGB(255, 255, 255), 0);
    float r = 0, g = 0, b = 0;
    // HSL goes in as three numbers; RGB comes back through three float references.
    HSLToRGB(120, 220, 300, r, g, b);

    CBlackButton button;
    button.CreateImageList(300, 16, RGB(255, 0, 255));
    button.SetImage(0);
    // The message box takes parent, text, caption, style and one further number; DoModal returns
    // its answer.
    CBlackMessageBox box(parent, u"text", u"", MB_OK, 0);
    Use(box.DoModal());

    CBlackProfile profile;
    profile.CreateAtPlaceholder(parent, placeholder);
    profile.SetRenderOptions(0, 0, 0, 0);
    profile.RemoveAllPoints();
    profile.AddPoint(0.5, 0.5);
    profile.Recalculate();
    Use(profile.GetPointCount());
    Use(profile.GetPointX(0));
    Use(profile.GetPointY(0));

    CBlackXYSliderInline slider;
    slider.AddMarker(1, 2, RGB(1, 2, 3));
    slider.SetBitmapSize(4, 4);
    slider.SetValue(1, 2);
    slider.Draw(dc, 0, 0, 4, 4);

    CHistoWnd2 histogram;
    histogram.Create(rect, parent);
    int tables[4][256] = {};
    // The histogram takes four 256-entry int tables and a top value through gf::services.
    gf::services::SetHistogram(histogram, tables[0], tables[1], tables[2], tables[3], 255);
    histogram.SetLevels(0, 255, 128);

    CStringArray items;
    new CInPlaceComboBox(parent, rect, items, 0);
    CInplaceEdit* edit = new CInplaceEdit;
    edit->Create(rect, parent, u"text");
    edit->CreateMultiline(rect, parent, u"text");
    slider.m_bSphere = 1;
    slider.m_bCrossHair = 1;
    slider.m_bColorFromPosition = 1;
    histogram.m_nDisplayMode = 0;
    histogram.m_bHueMode = 1;
    profile.m_dTension = 0.3;
    profile.m_bLiveNotify = 1;
    Use(profile.m_pPixels);
    Use(profile.m_nWidth + profile.m_nHeight);
    Use(profile.m_Table);
    edit->m_bNumeric = 1;
    edit->m_nMax = 0;
    edit->m_nMin = 0;
    edit->m_nRowId = 3;
    button.m_nScheme = 1;
    button.m_bHover = 1;
    dlg.m_bDestroyOnClose = 1;
    // CMemDC2 is constructed from a CDC pointer.
    CMemDC2 memDC(dc);
    Use(memDC);
    Use(CHeadStatic());
}

// The frame's splitter, the views' scroll bars and the frame's themes.
[[maybe_unused]] void FrameKit(CWnd* frame, CWnd* view, CBlackSplitterWnd& splitter, const CRuntimeClass* viewClass,
                               CCreateContext* context)
{
    // Two rows in one column; row 0 then gets a view and a height and minimum, and can be hidden
    // and shown again.
    Use(splitter.CreateStatic(frame, 2, 1));
    Use(splitter.CreateView(0, 0, viewClass, CSize(100, 200), context));
    splitter.SetRowInfo(0, 200, 10);
    int height = 0, minimum = 0;
    splitter.GetRowInfo(0, height, minimum);
    splitter.RecalcLayout();
    splitter.HideRow(0);
    // GetHiddenRow reports which row HideRow took away; ShowRow takes no row and brings it back.
    const int hidden = splitter.GetHiddenRow();
    Use(hidden);
    splitter.ShowRow();

    // Range, page and position reach the bar through the scroll-bar messages.
    CBlackScrollBar horizontal, vertical, corner;
    // The horizontal bar runs along the bottom 13 pixels (y 187 to 200), the vertical one along
    // the right 13 (x 287 to 300), and the size box fills the 13 by 13 corner where they meet.
    Use(horizontal.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 187, 300, 200), view, 1));
    Use(vertical.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(287, 0, 300, 187), view, 2));
    Use(corner.Create(WS_CHILD | SBS_SIZEBOX, CRect(287, 187, 300, 200), view, 3));
    // Fields in SCROLLINFO order: size, mask, minimum 0, maximum 1000, page 288, position 10,
    // track position 0; the mask names the three that are applied.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 1000, 288, 10, 0};
    horizontal.SendMessage(SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
    vertical.EnableWindow(FALSE);

    // Both themes are created and deleted directly, so their constructors and destructors must
    // stay public.
    auto* bars = new CBlackCommandBarsTheme();
    auto* panes = new CBlackDockingPaneTheme();
    panes->SetShowCaption(FALSE);
    Use(LoadToolbarBitmapIcons(128));
    delete panes;
    delete bars;
}

// Scripts and plug-ins.
// The workspace view asks a Script object's double-click what it did.
[[maybe_unused]] void Script(CGraphScript& script)
{
    Use(script.OnDoubleClick(CPoint(0, 0)));
}

[[maybe_unused]] void Plugins(CPluginManager& manager, CPluginInfo& info)
{
    Use(info.m_strPath);
    Use(info.m_strName);
    Use(info.m_nCategory);
    Use(info.m_strID);
    BYTE rgb[12] = {};
    // The icon goes into a 12-byte buffer for 2 by 2 pixels, three bytes each.
    manager.GetPluginIcon(u"/x.so", rgb, 2, 2);
    manager.ScanPlugins();
}

// The document.
[[maybe_unused]] void Document(CGlowFurnaceDoc& doc, CStringArray& files)
{
    // The document's public fields and hooks: images, preview size and validity, monitor, split
    // view, crop values, paths, and the crop, mask, preview and process callbacks.
    Use(doc.m_Flow.IsLongProcessBusy());
    Use(doc.m_pMaskEditor);
    Use(doc.m_pCropEditor);
    Use(doc.m_strHostOutputPath);
    Use(doc.m_bRemindToSave);
    Use(doc.m_MainImage);
    Use(doc.m_OutputImage);
    Use(doc.m_MonitorImage);
    Use(doc.m_bPreviewInputValid);
    Use(doc.m_nPreviewWidth + doc.m_nPreviewHeight);
    Use(doc.m_bLargePreview);
    Use(doc.m_nMonitorLockId);
    Use(doc.m_bSplitView);
    Use(doc.m_nRunDuration);
    Use(doc.m_strMainImagePath);
    Use(doc.m_strLastExportPath);
    Use(doc.m_dCropLeft + doc.m_dCropTop + doc.m_dCropRight + doc.m_dCropBottom + doc.m_dCropAngle);
    doc.SetModifiedFlag(TRUE);
    doc.CancelCropEditing();
    doc.CancelMaskEditing();
    doc.ApplyCropEditing();
    doc.ApplyMaskEditing();
    doc.FindFirstError();
    doc.FocusPreviewView();
    Use(doc.GetMainImage());
    Use(doc.LoadMainImage(u"/x.jpg", 0));
    Use(doc.OpenFileByType(u"/x.jpg"));
    doc.ProcessPreview();
    doc.RefreshAfterFlowChange();
    doc.RefreshMonitor(1);
    Use(doc.ReloadMainImage());
    doc.ResetMainImageCrop();
    Use(doc.SaveModified());
    doc.ToggleLargePreview();
    doc.ApplyMainImageParameters();
    // The image check is reached through gf::services; TheDocumentsPreviewAndImageCheckHooks runs
    // it.
    gf::services::CheckExternalImages(doc);
    doc.InvalidatePreviewInput();
    CQuickBitmap original;
    doc.LoadOriginalMainImage(&original);
    doc.OnProcessAborted();
    doc.OnProcessFinished();
    doc.OnProcessProgress(50, 3);
    doc.OpenExample(u"Example.flow");
    doc.SetPreviewRegionAndProcess(0, 0, 640, 480, 0.5);
    doc.UpdateMonitorImage();
    doc.UpdatePanels(TRUE);
    doc.UpdateStatusCounts();
    Use(files);
}
} // namespace

TEST(Services, WaitingOnNoThreadReturnsAtOnce)
{
    // While `use` lives, time comes from `clock`, which moves only when Advance is called.
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    const uint64_t start = clock.NowMs();
    std::atomic<HANDLE> none{nullptr};
    // A null handle means no thread, so the wait returns false; with nothing advancing the manual
    // clock, equal readings before and after show the call did not wait on it.
    EXPECT_FALSE(WaitForThreadEnd(&none, 1000));
    EXPECT_EQ(clock.NowMs(), start) << "no time passed";
}

namespace
{
// A body that does not look at the stop request until the test lets it go.
struct Deaf : CThread
{
    // `started` opens once Run begins, `release` holds Run until the test lets go, and `ended`
    // records that Run finished.
    std::latch started{1};
    std::latch release{1};
    std::atomic<bool> ended{false};
    void Run() override
    {
        started.count_down();
        release.wait();
        ended = true;
    }
};
} // namespace

TEST(Services, AThreadThatIgnoresStopIsAbandonedNotKilled)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    Deaf t;
    ASSERT_TRUE(t.Start());
    // Waits until Run has begun, so Stop meets a live body rather than one not yet started.
    t.started.wait();
    const uint64_t start = clock.NowMs();
    std::atomic<bool> returned{false};
    // Stop's wait is measured on the manual clock; this thread advances it by 50 ms at a time
    // until Stop returns, so the limit passes without real waiting.
    std::thread mover([&] {
        while (!returned.load())
        {
            clock.Advance(50);
            std::this_thread::yield();
        }
    });
    // The body never looks at the stop request, so Stop waits out its limit and gives up,
    // returning false.
    const bool result = t.Stop();
    returned = true;
    mover.join();
    EXPECT_FALSE(result);
    // At least 3000 ms of clock time passed before Stop gave up.
    EXPECT_GE(clock.NowMs() - start, 3000u);
    // The handle is dropped even though the body still runs.
    EXPECT_EQ(t.m_hThread.load(), nullptr);
    EXPECT_FALSE(t.ended.load()) << "the body still runs: abandoned, not killed";
    t.release.count_down();
    // The abandoned body ends by itself; the object can run again meanwhile.
    EXPECT_TRUE(t.Stop());
    // The body still reads `release` and writes `ended`, both members of `t`; waiting here keeps
    // it from touching them after `t` is destroyed at the end of the test.
    while (!t.ended.load())
        std::this_thread::yield();
}

TEST(Services, FileTypesByExtension)
{
    const struct
    {
        const char16_t* text;
        int type;
    } cases[] = {{u".JPEG", 0}, {u".jpg", 0}, {u".tiff", 8}, {u".TIF", 8}, {u".png", 6},
                 {u".psd", 14}, {u".bmp", 2}, {u"x", 22},    {u".xyz", 22}};
    // Extensions match without regard to case, JPEG and TIFF each have two spellings, and both
    // text without a dot and an unknown extension give 22.
    for (const auto& c : cases)
        EXPECT_EQ(CISImageEx::FileTypeFromExtension(c.text), c.type) << gf::Utf16ToUtf8(c.text);
    EXPECT_EQ(IMAGEFILE_PNG, 6);
}

TEST(Services, BoxesAreKeptOnTheWorkspace)
{
    const struct
    {
        int value, size, margin, width, height;
    } cases[] = {
        {2995, 100, 10, 2890, 1890}, // lowered so that value + size stays inside less margin
        {-5, 100, 10, 10, 10},       // raised to margin
        {500, 100, 10, 500, 500},
        {1950, 40, 10, 1950, 1950},
    };
    // Upper limits on the 3000 by 2000 workspace: 3000 - 10 - 100 = 2890 wide and 2000 - 10 - 100
    // = 1890 high. In the last case 2000 - 10 - 40 = 1950 equals the value, so the height is kept.
    for (const auto& c : cases)
    {
        EXPECT_EQ(CGraphMaster::ClampWidth(c.value, c.size, c.margin), c.width) << c.value;
        EXPECT_EQ(CGraphMaster::ClampHeight(c.value, c.size, c.margin), c.height) << c.value;
    }
    EXPECT_EQ(CGraphMaster::GetWorkspaceWidth(), 3000);
    EXPECT_EQ(CGraphMaster::GetWorkspaceHeight(), 2000);
}

TEST(Services, ThePointerFlagIsTheSearchMarker)
{
    CGraphMaster flow;
    // Writing through ShowPointer and reading the field, then the reverse, and comparing addresses
    // shows both are one variable.
    flow.ShowPointer() = 1;
    EXPECT_EQ(flow.m_bSearchMark, 1);
    flow.m_bSearchMark = 0;
    EXPECT_EQ(flow.ShowPointer(), 0);
    EXPECT_EQ(&flow.ShowPointer(), &flow.m_bSearchMark);
}

TEST(Services, TheFrameKitStartsWithNothingHiddenAndCaptionsShown)
{
    // The frame saves the splitter height only while no row is hidden.
    CBlackSplitterWnd splitter;
    // -1 stands for no hidden row.
    EXPECT_EQ(splitter.GetHiddenRow(), -1);
    splitter.ShowRow(); // nothing hidden: nothing to do
    EXPECT_EQ(splitter.GetHiddenRow(), -1);

    // Captions start shown; SetShowCaption(FALSE) turns them off, as FrameKit does.
    CBlackDockingPaneTheme panes;
    EXPECT_TRUE(panes.GetShowCaption());
    panes.SetShowCaption(FALSE);
    EXPECT_FALSE(panes.GetShowCaption());
}

TEST(Services, TheDocumentsPreviewAndImageCheckHooks)
{
    CGlowFurnaceDoc doc;
    // InvalidatePreviewInput clears the valid flag.
    doc.m_bPreviewInputValid = 1;
    doc.InvalidatePreviewInput();
    EXPECT_EQ(doc.m_bPreviewInputValid, 0);

    // The shell's check reaches the document's own, which settles a pending check.
    doc.m_bCheckImagesPending = 1;
    // Going through gf::services clears the pending flag.
    gf::services::CheckExternalImages(doc);
    EXPECT_EQ(doc.m_bCheckImagesPending, 0);
}

TEST(Services, TheThreadOperationsKeepTheirSlotOrder)
{
    // Deleting destructor, Start, Stop, StopQuick, Run: a class deriving from a
    // window first and the thread second overrides them by these names.
    struct Both : CWnd, CThread
    {
        // Each override calls the CThread version, so the base runs inside a class whose first
        // base is CWnd.
        bool Start() override { return CThread::Start(); }
        bool Stop() override { return CThread::Stop(); }
        bool StopQuick() override { return CThread::StopQuick(); }
        void Run() override {}
    } both;
    // StopQuick on a thread that never started succeeds and leaves the handle null.
    EXPECT_TRUE(both.StopQuick());
    EXPECT_EQ(both.m_hThread.load(), nullptr);
}

// Not named above because nothing provides them yet; each gets its row when its
// owner lands:
//   CGlowFurnaceApp: DoMessageBox, GetCommonAppDataFolder, OpenManual.
//   CMainFrame: RouteKeyToMaskEditor, AfterNewProject, OpenExample.
//   CMaskWindow (SetImageAndMask, SetImage, GetMask, Undo, Redo, CanUndo, CanRedo)
//     and CCropWindow::CreateOverView; the document's mask and crop editor members
//     are plain windows until then.
//   CImageConnectionView::EndCropEditing / EndMaskEditing, CGlowFurnaceView::SetLargePreview.
//   CMultiControl (SetRowCount, SetRow, SetRowMarked, GetRowType, GetRowText,
//     GetRowSpecial), and with it CGraphParameter::FillPanel / ReadFromPanel.
//   CSettingsDlg, CMissingImagesDlg (the document's image check asks no one yet),
//     CSaveChangesDlg, CShellReg::RegisterFileType.
//   The document's parameters-group commands (AddParametersGroupObject,
//     SelectParametersGroup, EditParametersGroup, AddParameterToGroup),
//     AddVirtualEffectObject, GoToSelectedObject, GoToInputLink, GoToOutputLink,
//     OpenDroppedImage, ShowHelpTopic, its preview-enabled and main-image-loaded
//     flags, and Undo and Redo handing over to an open mask editor.
//   The Script object's flag telling that a double-click only stopped its running
//     script (the double-click answers 0 then, 1 when it opened the editor).
