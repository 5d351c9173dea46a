/*
 * Owns one flow's objects and groups and the id counter that numbers them. CreateNode makes
 * objects by type through the registered makers and falls back to a bridge pin, and AddNodeAt
 * clamps the new object into the workspace and places it. Connect writes an input link and hands
 * binding controls to BindControl. The query methods find objects and groups by linear search, and
 * Resolve follows chains of bridge pins and pass-through objects to the object that really
 * produces an image. The small services read or set the Main Image and Output, the selection and
 * the saved use counts.
 */
#include "flow/GraphMaster.h"
#include "flow/GraphConstants.h"
#include "flow/GraphGroup.h"
#include "flow/GraphPin.h"
#include "flow/NodeRegistry.h"
#include "imaging/ISImageEx.h"
#include "platform/base/Exceptions.h"
#include "platform/files/Paths.h"

#include <algorithm>
#include <climits>
#include <new>

namespace
{
CGraphNode* MakeOutput()
{
    auto* node =
        new CGraphNode(u"Output",
                       u"This is the final output and it is shown on the the right monitor.<br>If you want "
                       u"to save the output use 'Export Output Image' form menu File.",
                       u"output");
    node->SetNumOutputs(0);
    // The existing comment marks it as an object that only copies its input.
    node->SetWritesOverInput(); // its processing is a copy of its input
    return node;
}

const CNodeRegistration s_output(NODE_OUTPUT, MakeOutput);

bool IsBuiltInOrPlugin(int type)
{
    // Any other type id goes straight to the bridge-pin fallback in CreateNode without asking the
    // registry.
    return (type >= 0 && type < NODE_LAST) || type == NODE_PLUGIN;
}

// Runs a maker; null when it runs out of memory.
CGraphNode* MakeNode(NodeMaker make)
{
    // A missing maker and an out-of-memory construction both give null. Other exceptions are not
    // caught here.
    if (!make)
        return nullptr;
    try
    {
        return make();
    }
    catch (const std::bad_alloc&)
    {
    }
    return nullptr;
}
} // namespace

CGraphMaster::CGraphMaster()
{
    CreateDefaultFlow();
}

CGraphMaster::~CGraphMaster()
{
    // The base cannot stop the thread: by then this object's Run is gone.
    CloseLongProcessDlg();
    // The worker thread is stopped before DeleteAll, since it reads the objects being deleted.
    Stop();
    DeleteAll();
}

void CGraphMaster::DeleteAll()
{
    // Each object and group is owned here. The arrays are emptied after deletion, so no dangling
    // pointer stays behind. The id counter is not reset.
    for (CGraphNode* node : m_Nodes)
        delete node;
    m_Nodes.RemoveAll();
    for (CGraphGroup* group : m_Groups)
        delete group;
    m_Groups.RemoveAll();
}

void CGraphMaster::CreateDefaultFlow()
{
    CloseLongProcessDlg();
    m_nDpi = 300;
    m_bDpiFromInput = 0;
    // With the counter at 0, CreateNode numbers the Main Image 1 and the Output 2, the ids the
    // header promises.
    m_nNextID = 0;
    m_nMainImageID = AddNodeAt(NODE_MAINIMAGE, 15, 15, nullptr);
    m_nOutputID = AddNodeAt(NODE_OUTPUT, 300, 200, nullptr);
    m_nSelectedID = m_nMainImageID;
    Connect(m_nMainImageID, m_nOutputID, 1);
    m_nSelectedID = 0;
    m_nLinkSource = m_nLinkTarget = 0;
    m_ptLinkStart = m_ptLinkEnd = CPoint(0, 0);
    m_bLinkDrag = 0;
    m_pNotifyWnd = nullptr;
    m_bButtonDown = 0;
    m_nDragMode = 0;
    m_rcBand.SetRectEmpty();
    m_rcSelectionTag.SetRectEmpty();
    m_bFinal = 0;
    m_nCurrentGroup = 0;
    m_nOpenGroup = 0;
    m_bOpenGroupWasMinimized = 0;
    m_bOpenGroupWasDevice = 0;
    m_bPaused = 0;
    m_nPointerAnim = -1;
    m_nExportFormat = 0;
    m_bShowSelection = 1;
    m_bUndoMoves = 1;
    LoadLibraryPicture();
}

void CGraphMaster::LoadLibraryPicture()
{
    // Freed first, so a missing or unreadable library.png leaves no picture rather than an old
    // one.
    m_bmpLibrary.Free();
    CString path =
        gf::PathJoin(gf::PathJoin(gf::GetProgramFolder(), CString(u"Modules")), CString(u"library.png"));
    CISImageEx image;
    if (image.Load(path, IMAGEFILE_AUTO, 0) != 0 || image.ConvertTo32() != 0)
        return;
    try
    {
        m_bmpLibrary.SetFromRGBA(image.GetBits(), image.m_nWidth, image.m_nHeight);
    }
    catch (const std::bad_alloc&)
    {
        // Nothing of the flow is lost: the picture only decorates minimized groups, which
        // are drawn without it, as when the program folder holds no library.png.
    }
}

void CGraphMaster::NewFlow()
{
    // The undo snapshots go first, before the flow they describe is deleted.
    DeleteSnapshots();
    DeleteAll();
    CreateDefaultFlow();
    // CreateDefaultFlow ends with no selection. A new flow starts with the Main Image selected.
    m_nSelectedID = m_nMainImageID;
}

CGraphNode* CGraphMaster::CreateNode(int type, int init)
{
    // Checked before the pre-increment below, so the counter never overflows.
    if (m_nNextID >= INT_MAX)
        return nullptr; // no id left that no object has
    CGraphNode* node = IsBuiltInOrPlugin(type) ? MakeNode(FindNodeClass(type)) : nullptr;
    const bool fallback = node == nullptr;
    // Unknown types, makers that run out of memory and null makers all become a bridge pin: first
    // through the registered pin maker, then through a plain CGraphPin. A fallback gets NODE_PIN
    // as its type and skips OnCreate.
    if (fallback)
    {
        node = MakeNode(FindNodeClass(NODE_PIN));
        if (!node)
            node = MakeNode([]() -> CGraphNode* { return new CGraphPin; });
        if (!node)
            return nullptr;
    }
    // The object is not added to m_Nodes. The caller owns it until AddNode or delete.
    node->m_pMaster = this;
    node->m_nID = ++m_nNextID;
    node->SetType(fallback ? NODE_PIN : type);
    if (init && !fallback)
        node->OnCreate();
    return node;
}

int CGraphMaster::GetNodeTypeInfo(int type, BYTE* rgb, int w, int h, CString& name, CString& tags,
                                  CString& description, BYTE& category)
{
    // A temporary object for the palette. It still uses up one id from the counter before it is
    // deleted.
    CGraphNode* node = CreateNode(type, 0);
    if (!node)
        return 0;
    node->GetThumbnail(rgb, w, h);
    name = node->m_strName;
    tags = node->m_strTags;
    description = node->m_strDescription;
    category = node->m_nCategory;
    delete node;
    return 1;
}

int CGraphMaster::AddNodeAt(int type, int x, int y, CWnd* view)
{
    CGraphNode* node = CreateNode(type, 1);
    if (!node)
        return 0;
    node->SetViewWnd(view);
    // The box is kept within x 10..2990 and y 10..1990. For example, x = 2950 with width 80
    // becomes 2990 - 80 = 2910.
    x = std::max(x, 10);
    if (x + node->m_nWidth > 2990)
        x = 2990 - node->m_nWidth;
    y = std::max(y, 10);
    if (y + node->m_nHeight > 1990)
        y = 1990 - node->m_nHeight;
    PlaceNewNode(node, x, y);
    // Outside an open group (where the object has joined it): ask to join a plain group under it.
    if (const int g = HitTestGroup(node->GetCenter()))
    {
        const CGraphGroup* group = GroupExists(g) ? FindGroup(g) : nullptr;
        if (group && !group->m_bMinimized && !group->m_bDevice)
            m_MiniBox.Ask(u"Add object to the Group?", u"No", u"Yes", x + 5, y + 20, node->m_nID, g, 1);
    }
    return node->m_nID;
}

void CGraphMaster::Connect(int source, int target, int input)
{
    CGraphNode* a = FindNode(source);
    CGraphNode* b = FindNode(target);
    // While a group is open, a link is refused when either end that exists lies outside it.
    if (m_nOpenGroup && ((a && a->m_nGroup != m_nOpenGroup) || (b && b->m_nGroup != m_nOpenGroup)))
        return;
    // Missing ends, self-links and sources without outputs are refused.
    if (!a || !b || a == b || a->m_nOutputs <= 0)
        return;
    b->SetInputId(source, input);
    // When the target is a pin or pass-through object, the control that really receives the link
    // is that object's first consumer. Only a binding control there is bound.
    CGraphNode* r = ResolveConsumer(b);
    if (r && r->m_bBinding)
        BindControl(r, input, source);
    m_bChanged = 1;
}

// --- Queries ---

CGraphNode* CGraphMaster::FindNode(int id) const
{
    // Id 0 means "none" and never matches an object.
    if (id == 0)
        return nullptr;
    for (CGraphNode* node : m_Nodes)
    {
        if (node && node->m_nID == id)
            return node;
    }
    return nullptr;
}

CGraphNode* CGraphMaster::Resolve(int id, bool updateTags)
{
    CGraphNode* node = FindNode(id);
    // A ring of pins feeds nothing real; more steps than objects means one.
    for (INT_PTR steps = 0; node && (node->m_bBridgePin || node->m_bPassThrough); ++steps)
    {
        // More steps than objects can only happen in a ring. For example, with three objects and
        // pins A → B → A, the loop gives up after four steps.
        if (steps > m_Nodes.GetSize())
            return nullptr;
        CGraphNode* next = FindNode(node->m_nInput1);
        if (!next)
            return nullptr;
        if (updateTags)
            node->m_bmpOutput.CopyColorTags(&next->m_bmpOutput);
        node = next;
    }
    return node;
}

CGraphNode* CGraphMaster::ResolveNode(int id)
{
    return Resolve(id, true);
}

int CGraphMaster::GetInputSourceId(CGraphNode* node, int n) const
{
    if (!node)
        return 0;
    // Resolve changes nothing when updateTags is false, so the const_cast does not alter the flow.
    CGraphNode* source = const_cast<CGraphMaster*>(this)->Resolve(node->GetInputId(n), false);
    return source ? source->m_nID : 0;
}

CGraphNode* CGraphMaster::ResolveConsumer(CGraphNode* node) const
{
    if (node && (node->m_bBridgePin || node->m_bPassThrough))
    {
        if (CGraphNode* consumer = GetConsumer(node->m_nID, 0))
            return consumer;
    }
    return node;
}

CGraphNode* CGraphMaster::GetConsumer(int id, int k, int* which) const
{
    if (which)
        *which = 0;
    if (id == 0)
        return nullptr;
    for (CGraphNode* node : m_Nodes)
    {
        if (!node)
            continue;
        // Finds the k-th consumer in object order, counting input #1 and input #2 links
        // separately. k is decremented only when a link matches, because && stops early, so k = 1
        // returns the second match. Binding controls are skipped on input #1 only.
        if (node->m_nInputs >= 1 && !node->m_bBinding && node->m_nInput1 == id && k-- == 0)
        {
            if (which)
                *which = 1;
            return node;
        }
        if (node->m_nInputs == 2 && node->m_nInput2 == id && k-- == 0)
        {
            if (which)
                *which = 2;
            return node;
        }
    }
    return nullptr;
}

CGraphGroup* CGraphMaster::FindGroup(int id) const
{
    if (id == 0)
        return nullptr;
    for (CGraphGroup* group : m_Groups)
    {
        // Also accepts a group's pin code, 1000000 + id, for codes between 1000000 and 1500000
        // exclusive. GroupExists accepts plain ids only.
        if (group && (group->m_nID == id || (id > 1000000 && id < 1500000 && group->m_nID + 1000000 == id)))
            return group;
    }
    return nullptr;
}

int CGraphMaster::GroupExists(int id) const
{
    for (CGraphGroup* group : m_Groups)
    {
        if (group && group->m_nID == id)
            return 1;
    }
    return 0;
}

CString CGraphMaster::GetGroupName(int id) const
{
    CGraphGroup* group = FindGroup(id);
    return group ? group->m_strName : CString();
}

int CGraphMaster::FindParamsGroup() const
{
    for (CGraphNode* node : m_Nodes)
    {
        // The first Parameters Group object in array order wins; 0 when there is none.
        if (node && node->m_nType == NODE_VFBOXPARAMS)
            return node->m_nID;
    }
    return 0;
}

CQuickBitmap* CGraphMaster::GetMainImage() const
{
    CGraphNode* node = FindNode(m_nMainImageID);
    return node ? node->GetOutput() : nullptr;
}

CQuickBitmap* CGraphMaster::GetOutputImage() const
{
    CGraphNode* node = FindNode(m_nOutputID);
    return node ? node->GetOutput() : nullptr;
}

BYTE* CGraphMaster::GetOutputBits(int& width, int& height)
{
    width = height = 0;
    CGraphNode* node = FindNode(m_nOutputID);
    if (!node)
        return nullptr;
    BYTE* bits = node->GetOutputBits(width, height);
    // Reading the bits also refreshes the Output's icon, fitted to 50, as a side effect.
    if (bits)
        node->m_bmpIcon.FitFromBGRA(bits, width, height, 50);
    return bits;
}

int CGraphMaster::GetOutputMemoryMB() const
{
    long long bytes = 0;
    for (CGraphNode* node : m_Nodes)
    {
        if (node)
            bytes += static_cast<long long>(node->m_bmpOutput.GetWidth()) * node->m_bmpOutput.GetHeight() * 4;
    }
    bytes += m_nPlaceholderBytes.load(); // a final run's Output placeholder not drawn yet
    return static_cast<int>(bytes / 1048576);
}

int CGraphMaster::CurrentGroupHasMask() const
{
    CGraphGroup* group = GetCurrentGroup();
    return group ? group->m_bHasMask : 0;
}

int CGraphMaster::IsCurrentGroupDevice() const
{
    CGraphGroup* group = GetCurrentGroup();
    return group ? group->m_bDevice : 0;
}

int CGraphMaster::IsCurrentGroupMinimized() const
{
    CGraphGroup* group = GetCurrentGroup();
    return group ? group->m_bMinimized : 0;
}

int CGraphMaster::IsSelectedNodeBypassed() const
{
    CGraphNode* node = GetSelectedNode();
    return node ? node->m_bBypass : 0;
}

int CGraphMaster::IsSelectedNodeVirtualEffect() const
{
    CGraphNode* node = GetSelectedNode();
    return node && node->m_nType == NODE_VIRTUALDEVICE ? 1 : 0;
}

int CGraphMaster::GetSelectedBeamFlag() const
{
    CGraphNode* node = GetSelectedNode();
    return node ? node->m_bBeams : 0;
}

int CGraphMaster::IsMarked(int id) const
{
    CGraphNode* node = FindNode(id);
    return node && node->m_bMarked ? 1 : 0;
}

int CGraphMaster::GetMultiSelectionRect(CRect& rect) const
{
    rect.SetRectEmpty();
    int count = 0;
    for (CGraphNode* node : m_Nodes)
    {
        if (!node || !node->m_bMultiSelected)
            continue;
        CRect box(node->m_nX, node->m_nY, node->m_nX + node->m_nWidth, node->m_nY + node->m_nHeight);
        if (count == 0)
            rect = box;
        else
            rect.UnionRect(&rect, &box);
        ++count;
    }
    // Returns 1 + the number of multi-selected objects: 1 with an empty rectangle when none, 3 for
    // two. The rectangle is the union of their boxes.
    return 1 + count;
}

// --- Small services ---

void CGraphMaster::SetOutputFormat(int dpi, int dpiFromInput, int format)
{
    m_nDpi = dpi;
    m_bDpiFromInput = dpiFromInput;
    m_nExportFormat = format;
}

void CGraphMaster::ClearMultiSelection()
{
    for (CGraphNode* node : m_Nodes)
    {
        if (node)
            node->m_bMultiSelected = 0;
    }
}

void CGraphMaster::FreeAllOutputs()
{
    for (CGraphNode* node : m_Nodes)
    {
        if (node)
            node->m_bmpOutput.Free();
    }
}

void CGraphMaster::GetMainImageBitmaps(CQuickBitmap* out, CQuickBitmap* icon) const
{
    CGraphNode* node = FindNode(m_nMainImageID);
    if (!node)
        return;
    if (out && node->m_bmpOutput.IsValid())
        out->CopyFrom(&node->m_bmpOutput);
    if (icon && node->m_bmpIcon.IsValid())
        icon->CopyFrom(&node->m_bmpIcon);
}

void CGraphMaster::SetMainImageBitmaps(const CQuickBitmap* out, const CQuickBitmap* icon)
{
    CGraphNode* node = FindNode(m_nMainImageID);
    if (node)
    {
        if (out && out->IsValid())
        {
            node->m_bmpOutput.CopyFrom(out);
            // The output counts as fresh only when a valid bitmap was given. m_bChanged is set
            // even when the Main Image is missing.
            node->m_bOutputValid = 1;
            node->m_bDirty = 0;
            node->m_nStatus = STATUS_OK;
        }
        if (icon && icon->IsValid())
            node->m_bmpIcon.CopyFrom(icon);
    }
    m_bChanged = 1;
}

void CGraphMaster::SetMainImage(const BYTE* pixels, int w, int h)
{
    CGraphNode* node = FindNode(m_nMainImageID);
    if (node)
    {
        node->m_bmpOutput.SetFromBGRA(pixels, w, h);
        node->m_bOutputValid = 1;
        node->m_bDirty = 0;
        node->m_nStatus = STATUS_OK;
        node->m_bmpIcon.FitFromBGRA(pixels, w, h, 50);
    }
    m_bChanged = 1;
}

void CGraphMaster::ResetMainImageSize()
{
    if (CGraphNode* node = FindNode(m_nMainImageID))
    {
        node->SetParamValue(0, 0);
        node->SetParamValue(1, 100);
    }
}

void CGraphMaster::SaveUseCounts()
{
    m_SavedUses.RemoveAll();
    // Saved by array position, with 0 for a null slot. RestoreUseCounts pairs them back by
    // position, as far as both arrays reach.
    for (CGraphNode* node : m_Nodes)
        m_SavedUses.Add(node ? static_cast<UINT>(node->m_nUses) : 0u);
}

void CGraphMaster::RestoreUseCounts()
{
    for (INT_PTR i = 0; i < m_Nodes.GetSize() && i < m_SavedUses.GetSize(); ++i)
    {
        if (m_Nodes[i])
            m_Nodes[i]->m_nUses = static_cast<int>(m_SavedUses[i]);
    }
}

void CGraphMaster::SetParamsGroupIcon(const CQuickBitmap* bitmap)
{
    if (!bitmap || !bitmap->IsValid())
        return;
    for (CGraphNode* node : m_Nodes)
    {
        // Every Parameters Group object takes the icon, not only the first one found.
        if (node && node->m_nType == NODE_VFBOXPARAMS)
            node->m_bmpIcon.CopyFrom(bitmap);
    }
}
