#include "flow/GraphPin.h"
#include "flow/GraphConstants.h"
#include "flow/NodeRegistry.h"

namespace
{
const CNodeRegistration s_registration(NODE_PIN, []() -> CGraphNode* { return new CGraphPin; });
} // namespace

CGraphPin::CGraphPin()
    : CGraphNode(
          u"Bridge Pin",
          u"Important helper object to create self contained groups.<br>A bridge pin object will appear on "
          u"the boundaries of Devices and Minimized groups allowing for easy connection without opening the "
          u"group.<br>You can also change the name and color of the pin.",
          u"pin")
{
    m_nWidth = 40;
    m_nHeight = 15;
    SetNumInputs(1);
    SetNumOutputs(1);
    SetHelperObject();
    SetBridgePin();
    m_clrBox = 0x404040;
    SetCategory(CATEGORY_BUILDINGBLOCK);

    AddParameter(u"Pin", 0, 0, 0, TYPE_EDIT, 0);
    AddParameter(u"Pin Color", 4210752, 0, 16777215, TYPE_COLOR, 4210752);
    AddParameter(u"Text Color", 65793, 0, 16777215, TYPE_COLOR, 65793);
    AddParameter(u"Min. Text Color", 12500670, 0, 16777215, TYPE_COLOR, 12500670);
    AddParameter(
        u"Bridge Pin can be used to put input and output connectors into Groups so they can become fully "
        u"autonomous.",
        0, 0, 4, TYPE_TEXT, 0);
}

int CGraphPin::Process(CQuickBitmap*)
{
    return 1;
}

// A pin's sockets sit just inside its box; the collapsed positions of other
// objects never apply while the bridge-pin flag is set.
CPoint CGraphPin::GetOutputSocketPos()
{
    if (m_bInBlackBox && !m_bBridgePin)
        return CGraphNode::GetOutputSocketPos();
    return CPoint(m_nX + m_nWidth - 1, m_nY + m_nHeight / 2);
}

CPoint CGraphPin::GetInputSocketPos(int input)
{
    if ((m_bInBlackBox && !m_bBridgePin) || m_nInputs >= 2)
        return CGraphNode::GetInputSocketPos(input);
    return CPoint(m_nX + 1, m_nY + m_nHeight / 2);
}
