/*
 * Registers the Parameters Group, a helper object without sockets that stores a list of published
 * parameters bound to other objects. That list is all it serializes, and after loading it
 * refreshes each bound record from the object it names. Button presses and value changes are
 * handed to the master, which applies them through the same list. Processing copies the input
 * through unchanged. Drawing adds a separator line and a PARAMS caption under the usual box.
 */
#include "objects/virtual/GraphVFBoxParams.h"

#include "flow/DrawTools.h"
#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "flow/NodeRegistry.h"
#include "objects/common/ObjectFrame.h"
#include "platform/files/Archive.h"

// Kept by programs that link the document library (see CMakeLists.txt).
extern "C" const int gf_keep_GraphVFBoxParams = 1;

namespace
{
// Registration during static initialisation adds the factory to the registry. The extern constant
// above keeps this file linked.
const CNodeRegistration s_paramsGroupRegistration(NODE_VFBOXPARAMS,
                                                  []() -> CGraphNode* { return new CGraphVFBoxParams; });
constexpr COLORREF kParamsSeparator = 0x202020;
constexpr COLORREF kParamsSelection = 0xFFFFFF;
} // namespace

namespace
{
constexpr NodeFrame kVFBoxParamsFrame{.category = CATEGORY_BUILDINGBLOCK,
                                      .tags = u"virtual effect vfbox param params",
                                      .inputs = 0,
                                      .outputs = 0,
                                      .height = 100,
                                      .flags = NodeFlag::HelperObject | NodeFlag::Dummy};
} // namespace

CGraphVFBoxParams::CGraphVFBoxParams()
    : CGraphNode(
          u"Parameters Group",
          u"Stores Parameters from project in a group.  It is mostly used for Virtual Effects but it can be "
          u"also used as a helper to group important controls together.<br>You can edit this object from "
          u"the menu Virtual Effect or by double-clicking.",
          u"virtual")
{
    ApplyFrame(*this, kVFBoxParamsFrame);
}

void CGraphVFBoxParams::SerializeData(CArchive& ar, int)
{
    m_Params.SerializeBound(ar);
}

void CGraphVFBoxParams::OnLoaded()
{
    // Without a master no bound object can be found, so the records keep their stored values.
    if (!m_pMaster)
        return;
    for (int i = 0; i < m_Params.GetCount(); ++i)
    {
        GraphParameterItem* record = m_Params.GetAt(i);
        // Records with no bound ID, or whose object cannot be found, are skipped and keep what
        // they hold.
        CGraphNode* bound = record && record->nBoundID ? m_pMaster->FindNode(record->nBoundID) : nullptr;
        if (!bound)
            continue;
        // The object is what runs: the record shows what it holds, whatever changed
        // it since the record was written (its own pane, a wrapped effect's face).
        m_pMaster->TakeBoundValue(m_Params, i);
        bound->GetExportedParam(record->nBoundParam, record);
    }
}

int CGraphVFBoxParams::Process(CQuickBitmap* input)
{
    // Without an input there is no output: it returns 0 and leaves the previous output in place.
    if (!input)
        return 0;
    m_bmpOutput.CopyFrom(input);
    return 1;
}

void CGraphVFBoxParams::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    using flowdraw::Scaled;
    const bool selected = m_nID == selectedId;
    const COLORREF fill = selected ? LightenColor(m_clrBox) : m_clrBox;
    const COLORREF text = selected ? LightenColor(m_clrText) : m_clrText;
    DrawBox(dc, sx, sy, fill, text, z);
    // The icon sits 7 units higher than usual, above the caption strip.
    DrawThumbnail(dc, sx, sy - 7, fill, z);
    if (selected)
        DrawSelectionFrame(dc, sx, sy, kParamsSelection, z);

    const CRect box = GetScreenRect(sx, sy, z);
    // The caption strip is the bottom 16 units of the box, scaled by the zoom.
    const int lineY = box.bottom - Scaled(16, z);
    {
        CPen pen(PS_SOLID, Scaled(2.5, z), kParamsSeparator);
        // The saved DC restores the old pen when the block ends, before the pen itself is
        // destroyed.
        flowdraw::SavedDC saved(dc);
        dc->SelectObject(&pen);
        dc->MoveTo(box.left, lineY);
        dc->LineTo(box.right - 1, lineY);
    }
    {
        CFont font;
        flowdraw::MakeMenuFont(font, -Scaled(12, z));
        flowdraw::SavedDC saved(dc);
        dc->SelectObject(&font);
        flowdraw::DrawCentredLine(dc, CString(u"PARAMS"),
                                  CRect(box.left + Scaled(3, z), lineY, box.right - Scaled(3, z), box.bottom),
                                  text);
    }
    DrawSockets(dc, sx, sy, z);
    DrawStatus(dc, sx, sy, z);
}

int CGraphVFBoxParams::OnDoubleClick(CPoint)
{
    // The workspace opens the Parameters Group editor.
    return 1;
}

int CGraphVFBoxParams::OnButton(int param, int subButton)
{
    if (m_pMaster)
        m_pMaster->PressPublishedButton(m_Params, param, subButton, GetViewWnd());
    // Reports the button as handled even when there is no master.
    return 1;
}

int CGraphVFBoxParams::OnParamChanged(int param)
{
    // Returns the master's result, or 0 when there is no master.
    return m_pMaster ? m_pMaster->ApplyPublishedValue(m_Params, param) : 0;
}
