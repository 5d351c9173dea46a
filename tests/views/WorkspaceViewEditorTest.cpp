// Requests from objects to the workspace view and the editors laid over it.

#include "WorkspaceViewTest.h"

#include "resources/CommandIds.h"

namespace workspace_view_test
{
namespace
{
// --- Requests from objects and in-place editors ---

class EditedNode : public CGraphNode
{
public:
    EditedNode() : CGraphNode(u"Edited", u"", u"") {}
    int UpdateFromEditor(CWnd*) override { return changes; }
    int changes = 1;
};

TEST_F(WorkspaceView, AnInPlaceChangeMarksTheDocumentModified)
{
    auto* node = new EditedNode;
    node->m_pMaster = &doc.m_Flow;
    node->m_nID = ++doc.m_Flow.m_nNextID;
    doc.m_Flow.AddNode(node);
    doc.SetModifiedFlag(FALSE); // the flow as saved
    EXPECT_EQ(view.SendMessage(WM_INPLACE_CHANGE, 999, 0), 0);
    EXPECT_FALSE(doc.IsModified());
    node->changes = 0;
    view.SendMessage(WM_INPLACE_CHANGE, static_cast<WPARAM>(node->m_nID), 0);
    EXPECT_FALSE(doc.IsModified());
    node->changes = 1;
    view.SendMessage(WM_INPLACE_CHANGE, static_cast<WPARAM>(node->m_nID), 0);
    EXPECT_TRUE(doc.IsModified());
}

// A mask editor window over the view, as the editors' layer makes it.
class FakeMaskWindow : public CWnd, public IMaskWindow
{
public:
    void SetImageAndMask(const CQuickBitmap*, CQuickBitmap8*) override {}
    void SetImage(const CQuickBitmap*) override {}
    void GetMask(CQuickBitmap8*) override { ++taken; }
    void SetBrush(CGraphNode*, CGeneralBrush*) override {}
    BOOL CreateOverView(CWnd* parent) override
    {
        RECT r;
        parent->GetClientRect(&r);
        return Create(nullptr, u"", WS_CHILD | WS_VISIBLE, r, parent, 54321);
    }
    static inline int taken = 0;
};

struct FakeMaskHost : IMaskEditorHost
{
    IMaskWindow* CreateMaskWindow() override { return new FakeMaskWindow; }
};

// The main frame's receiver: every request goes to the workspace view.
struct ForwardingReceiver : IGraphRequestReceiver
{
    LRESULT OnGraphNodeRequest(CGraphNode* node, int code) override
    {
        return view->OnObjectNotify(node, code);
    }
    CImageConnectionView* view = nullptr;
};

TEST_F(WorkspaceView, AMaskObjectTogglesItsEditorOverTheView)
{
    FakeMaskHost host;
    ForwardingReceiver receiver;
    receiver.view = &view;
    SetMaskEditorHost(&host);
    SetFrameRequestReceiver(&receiver);
    doc.GetMainImage()->Create(40, 30);
    const int id = doc.m_Flow.AddNodeAt(NODE_MASK, 600, 300, &view);
    auto* mask = dynamic_cast<CGraphMask*>(doc.m_Flow.FindNode(id));
    ASSERT_NE(mask, nullptr);

    // The double-click and the button send the same request: the object itself.
    mask->OnDoubleClick(CPoint(610, 310));
    Pump();
    ASSERT_NE(doc.m_pMaskEditor, nullptr);
    EXPECT_FALSE(view.m_wndHScroll.IsWindowVisible());
    EXPECT_FALSE(view.m_wndVScroll.IsWindowVisible());
    EXPECT_TRUE(frame.Called("HidePreviewView"));
    EXPECT_EQ(view.ContextMenuId(), 308u);

    // Delete belongs to the editor: the flow keeps its objects.
    doc.m_Flow.m_nSelectedID = id;
    const int count = doc.m_Flow.GetNodeCount();
    MSG msg{};
    msg.hwnd = view.m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_DELETE;
    EXPECT_FALSE(view.PreTranslateMessage(&msg));
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), count);

    const int taken = FakeMaskWindow::taken;
    mask->OnButton(CGraphMask::kRowEdit, 0);
    Pump();
    EXPECT_EQ(doc.m_pMaskEditor, nullptr);
    EXPECT_EQ(FakeMaskWindow::taken, taken + 1);
    EXPECT_TRUE(view.m_wndHScroll.IsWindowVisible());
    EXPECT_TRUE(frame.Called("ShowAllViews"));

    SetFrameRequestReceiver(nullptr);
    SetMaskEditorHost(nullptr);
}

// The crop editor over the view, and the document's side of crop editing.
class FakeCropWindow : public CWnd, public ICropWindow
{
public:
    void SetImage(const CQuickBitmap*, const CMainImageCrop& c, int) override { crop = c; }
    CMainImageCrop GetCrop() const override { return CMainImageCrop{0.25, 0.25, 0.75, 0.75, 0}; }
    BOOL CreateOverView(CWnd* parent) override
    {
        RECT r;
        parent->GetClientRect(&r);
        return Create(nullptr, u"", WS_CHILD | WS_VISIBLE, r, parent, 54321);
    }
    CMainImageCrop crop;
};

struct FakeCropHost : ICropEditorHost
{
    ICropWindow* CreateCropWindow() override { return new FakeCropWindow; }
};

struct FakeCropDocument : IMainImageDocument
{
    void LoadOriginalMainImage(CQuickBitmap& bitmap) override { bitmap.Create(40, 30); }
    CMainImageCrop GetMainImageCrop() const override { return crop; }
    void SetMainImageCrop(const CMainImageCrop& c) override
    {
        crop = c;
        ++stored;
    }
    void ReloadMainImage() override { ++reloads; }
    CMainImageCrop crop;
    int stored = 0, reloads = 0;
};

TEST_F(WorkspaceView, TheCropEditorCoversTheViewUntilAppliedOrCancelled)
{
    FakeCropHost host;
    FakeCropDocument cropDoc;
    SetCropEditorHost(&host);
    SetMainImageDocument(&cropDoc);
    doc.GetMainImage()->Create(40, 30);
    CGraphNode* blur = AddPlain(doc.m_Flow, u"Blur", u"", 500, 400);

    // A request from an object that is not an Image object crops the main image.
    view.OnObjectNotify(blur, 3);
    ASSERT_NE(view.GetCropWindow(), nullptr);
    EXPECT_EQ(doc.m_pCropEditor, view.GetCropWindow());
    EXPECT_FALSE(view.m_wndHScroll.IsWindowVisible());
    EXPECT_TRUE(frame.Called("HidePreviewView"));
    EXPECT_EQ(view.ContextMenuId(), 309u);
    // Delete and Backspace are the editor's: no flow object goes.
    doc.m_Flow.m_nSelectedID = blur->m_nID;
    for (UINT key : {VK_DELETE, VK_BACK})
    {
        MSG msg{};
        msg.hwnd = view.m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        EXPECT_FALSE(view.PreTranslateMessage(&msg));
    }
    EXPECT_NE(doc.m_Flow.FindNode(blur->m_nID), nullptr);

    // The same request again applies the crop and closes the editor.
    view.OnObjectNotify(blur, 3);
    EXPECT_EQ(view.GetCropWindow(), nullptr);
    EXPECT_EQ(doc.m_pCropEditor, nullptr);
    EXPECT_EQ(cropDoc.stored, 1);
    EXPECT_EQ(cropDoc.crop.left, 0.25);
    EXPECT_EQ(cropDoc.reloads, 1);
    EXPECT_TRUE(view.m_wndHScroll.IsWindowVisible());
    EXPECT_TRUE(frame.Called("ShowAllViews"));

    // Cancel and Return stores nothing.
    view.OnObjectNotify(nullptr, 3);
    ASSERT_NE(view.GetCropWindow(), nullptr);
    view.SendMessage(WM_COMMAND, cmd::kCancelCrop, 0);
    EXPECT_EQ(view.GetCropWindow(), nullptr);
    EXPECT_EQ(cropDoc.stored, 1);

    SetMainImageDocument(nullptr);
    SetCropEditorHost(nullptr);
}

TEST_F(WorkspaceView, ARequestFromAnObjectOutsideTheFlowIsIgnored)
{
    CGraphNode stranger(u"Stranger", u"", u"");
    EXPECT_EQ(view.SendMessage(WM_GRAPHNODE_REQUEST, reinterpret_cast<WPARAM>(&stranger), 0), 0);
    EXPECT_EQ(doc.m_pMaskEditor, nullptr);
}
} // namespace
} // namespace workspace_view_test
