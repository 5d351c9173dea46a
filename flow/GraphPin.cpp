/*
 * Registers the Bridge Pin object under NODE_PIN and defines how it looks and where its sockets
 * sit. The constructor sets a 40 by 15 box with one input and one output, marks it as a helper and
 * bridge pin, and adds five parameters. Parameter 0 is the label, parameter 1 is the face colour,
 * parameter 2 is the text colour of an open pin and parameter 3 is the text colour of a collapsed
 * one. Draw calls the two socket-position overrides to place the socket circles, and
 * m_nHideSockets both trims the face and hides a socket. Process does no work and returns 1.
 */
#include "flow/GraphPin.h"
#include "flow/DrawTools.h"
#include "flow/GraphConstants.h"
#include "flow/NodeRegistry.h"

using flowdraw::SavedDC;
using flowdraw::Scaled;

namespace
{
// The static object registers the maker while the program starts. The capture-free lambda converts
// to the NodeMaker function pointer, and a second registration of NODE_PIN elsewhere would be
// refused because the first one wins.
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
    // These are workspace units. The sockets sit at half the height, and integer division gives 7:
    // a pin at (100, 50) has its output at (139, 57) and its input at (101, 57).
    m_nWidth = 40;
    m_nHeight = 15;
    SetNumInputs(1);
    SetNumOutputs(1);
    SetHelperObject();
    SetBridgePin();
    m_clrBox = 0x404040;
    SetCategory(CATEGORY_BUILDINGBLOCK);

    // Draw shows this parameter's label as the pin text, through GetParamLabel(0).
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
    // The constructor sets the bridge-pin flag, so a pin built here keeps its own position even
    // inside a Black Box.
    if (m_bInBlackBox && !m_bBridgePin)
        return CGraphNode::GetOutputSocketPos();
    return CPoint(m_nX + m_nWidth - 1, m_nY + m_nHeight / 2);
}

CPoint CGraphPin::GetInputSocketPos(int input)
{
    // With two or more inputs the base class places them, because a single mid-height point cannot
    // serve them all.
    if ((m_bInBlackBox && !m_bBridgePin) || m_nInputs >= 2)
        return CGraphNode::GetInputSocketPos(input);
    return CPoint(m_nX + 1, m_nY + m_nHeight / 2);
}

void CGraphPin::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    const bool collapsed = m_bInBlackBox != 0;
    CRect face = GetScreenRect(sx, sy, z);
    // When collapsed, the face loses 2 scaled units at the top and bottom and 18 on one side. An
    // output pin keeps its right part and an input pin keeps its left, beside the socket that
    // stays drawn.
    if (collapsed)
    {
        face.DeflateRect(0, Scaled(2, z));
        if (m_bOutputPin)
            face.left += Scaled(18, z);
        else
            face.right -= Scaled(18, z);
    }
    else if (m_nHideSockets == 2)
    {
        face.right -= Scaled(20, z);
    }
    else if (m_nHideSockets == 1)
    {
        face.left += Scaled(20, z);
    }
    {
        // The parameter is stored as a double and is narrowed to int before it becomes a colour.
        CBrush brush(static_cast<COLORREF>(static_cast<int>(GetParamValue(1))));
        CPen pen(PS_SOLID, Scaled(2.5, z), 0x202020);
        CFont font;
        flowdraw::MakeMenuFont(font, -Scaled(collapsed ? 10 : 12, z));
        // It is declared after the brush, pen and font, so it is destroyed first and restores the
        // DC before those objects are freed.
        SavedDC saved(dc);
        dc->SelectObject(&brush);
        dc->SelectObject(&pen);
        dc->RoundRect(face, CPoint(Scaled(12, z), Scaled(12, z)));
        if (m_bShowTitle)
        {
            dc->SelectObject(&font);
            dc->SetBkMode(TRANSPARENT);
            const CString text = GetParamLabel(0);
            CRect band;
            UINT align = DT_CENTER;
            if (collapsed)
            {
                // Beside the Black Box: an output pin writes outwards to the right,
                // an input pin to the left.
                dc->SetTextColor(static_cast<COLORREF>(static_cast<int>(GetParamValue(3))));
                // The label band is 16 scaled units tall, from 12 above the face top to 4 below
                // it.
                band = CRect(0, face.top - Scaled(12, z), 0, face.top + Scaled(4, z));
                if (m_bOutputPin)
                {
                    // The band is 70 units wide and starts 5 inside the face's right edge, so the
                    // text runs outwards from the box.
                    band.left = face.right - Scaled(5, z);
                    band.right = band.left + Scaled(70, z);
                    align = DT_LEFT;
                }
                else
                {
                    band.right = face.left + Scaled(5, z);
                    band.left = band.right - Scaled(70, z);
                    align = DT_RIGHT;
                }
            }
            else
            {
                dc->SetTextColor(static_cast<COLORREF>(static_cast<int>(GetParamValue(2))));
                // The band for an open pin reaches 40 units past each side and ends 2 units above
                // the face.
                band = CRect(face.left - Scaled(40, z), face.top - Scaled(18, z), face.right + Scaled(40, z),
                             face.top - Scaled(2, z));
                // With the input hidden, the text is aligned right and ends 5 inside the trimmed
                // face. With the output hidden, it starts 5 inside the face and is aligned left.
                if (m_nHideSockets == 1)
                {
                    band.right = face.right - Scaled(5, z);
                    align = DT_RIGHT;
                }
                else if (m_nHideSockets == 2)
                {
                    band.left = face.left + Scaled(5, z);
                    align = DT_LEFT;
                }
            }
            dc->DrawText(text, &band, align | DT_VCENTER | DT_SINGLELINE);
        }
    }
    // A collapsed pin never shows a selection frame.
    if (m_nID == selectedId && !collapsed)
        DrawSelectionFrame(dc, sx, sy, 0xFFFFFF, z);

    CBrush brush(0x828282);
    CPen pen(PS_SOLID, Scaled(2.5, z), 0x202020);
    SavedDC saved(dc);
    dc->SelectObject(&brush);
    dc->SelectObject(&pen);
    // A collapsed pin draws only the socket on its outward side: the output socket for an output
    // pin and the input socket otherwise.
    if (m_nHideSockets != 2 && (!collapsed || m_bOutputPin))
        dc->Ellipse(SocketRect(GetOutputSocketPos(), sx, sy, z));
    if (m_nHideSockets != 1 && (!collapsed || !m_bOutputPin))
        dc->Ellipse(SocketRect(GetInputSocketPos(1), sx, sy, z));
}
