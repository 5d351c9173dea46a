/*
 * A helper node that passes its input through and sends its DPI, copy-DPI flag and chosen default
 * format to the master. It sends them on every parameter change and every pass-through. Process
 * only runs the common input check.
 */
#include "objects/compose/GraphSetDPI.h"

#include "flow/GraphMaster.h"

GF_REGISTER_NODE(NODE_SETDPI, CGraphSetDPI)

CGraphSetDPI::CGraphSetDPI() : CGraphNode(u"Set DPI", u"Sets DPI during final writing", u"setdpi")
{
    SetCategory(CATEGORY_BUILDINGBLOCK);
    SetNumInputs(1);
    SetNumOutputs(1);
    m_nWidth = 60;
    m_nHeight = 50;
    m_clrBox = 0x000000;
    m_clrText = 0x99FFFF;
    SetHelperObject();
    m_bPassThrough = 1;
    AddParameter(u"DPI", 300, 0, 4000, TYPE_INTEGER, 0);
    AddParameter(u"Copy DPI From Input Image", 0, 0, 1, TYPE_CHECKBOX, -1);
    AddParameter(u"Set Default Format", 0, 0, 2, TYPE_LABEL, 0);
    AddParameter(u"JPG|PNG|PNG 32 bit|BMP", 0, 0, 3, TYPE_ONEOFMANY, 0);
    AddParameter(u"Preselect this format in Export Full Size, Save Dialog", 0, 0, 2, TYPE_TEXT, 0);
}

void CGraphSetDPI::PushOutputFormat()
{
    // Nothing is sent while the node has no master.
    if (m_pMaster)
        m_pMaster->SetOutputFormat(static_cast<int>(GetParamValue(kRowDpi)), GetParamIsTRUE(kRowCopyDpi),
                                   static_cast<int>(GetParamValue(kRowFormat)));
}

void CGraphSetDPI::OnPassThrough()
{
    // A missing input marks an error, yet the format is still pushed.
    if (m_nInput1 <= 0)
        m_nStatus = STATUS_ERROR;
    PushOutputFormat();
}

void CGraphSetDPI::ResetParams()
{
    ResetRows(*this, {{kRowDpi, 300}});
}

int CGraphSetDPI::Process(CQuickBitmap* input)
{
    return BeginProcess(*this, input);
}

void CGraphSetDPI::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    // Draw and OnSizeInfo both set the bypass flags, keeping the node marked and drawn as
    // bypassed.
    m_bBypass = 1;
    m_bDrawWhenBypassed = 1;
    DrawStandard(dc, sx, sy, selectedId, z);
}

int CGraphSetDPI::OnParamChanged(int)
{
    PushOutputFormat();
    return 0;
}

int CGraphSetDPI::OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1,
                             double r2, double r3, double scale)
{
    m_bBypass = 1;
    m_bDrawWhenBypassed = 1;
    return m_Size.Store(refWidth, refHeight, imageWidth, imageHeight, r0, r1, r2, r3, scale);
}
