// Quick-help diagnosis of an object or a group, from the state the last run left.
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"

namespace
{
const TCHAR* const kErrorOpen = u"<li><strong><font color=\"#800000\">Error:</font> ";
const TCHAR* const kErrorClose = u"</strong></li>";

CString ErrorLine(LPCTSTR text)
{
    return CString(kErrorOpen) + text + kErrorClose;
}
} // namespace

// A node id takes precedence; the group text is built only when nodeId is 0. A missing node gives
// an empty list, a missing group an empty string.
CString CGraphMaster::GetNodeHelpHtml(int nodeId, int groupId) const
{
    CString html;
    if (nodeId != 0)
    {
        html = u"<ul>";
        CGraphNode* node = FindNode(nodeId);
        if (!node)
            return html + u"</ul>";
        if (node->m_nStatus != 0 && node->HasFailure())
        {
            // The object's own processing failed: its message says why.
            html += ErrorLine(node->m_strError.IsEmpty() ? CString(u"Serious Error") : node->m_strError);
        }
        else if (node->m_nStatus != 0)
        {
            // "No Data Reach" is added only when no unlinked input explains the status. That also
            // holds for a linked single input and for any other input count.
            bool firstUnlinked = false;
            bool secondLinked = true;
            if (node->m_nInputs == 1 && node->GetInputId(1) == 0)
            {
                html += ErrorLine(u"Input has no link");
                firstUnlinked = true;
            }
            else if (node->m_nInputs == 2)
            {
                if (node->GetInputId(1) == 0)
                {
                    html += ErrorLine(u"Input #1 has no link");
                    firstUnlinked = true;
                }
                if (node->GetInputId(2) == 0)
                {
                    html += ErrorLine(u"Input #2 has no link");
                    secondLinked = false;
                }
            }
            if (!firstUnlinked && secondLinked)
                html += ErrorLine(u"No Data Reach");
        }
        if (node->m_nGroup != 0)
        {
            const CGraphGroup* group = FindGroup(node->m_nGroup);
            html += u"<li>Owner: '" + (group ? group->GetName() : CString()) + u"'</li>";
        }
        // The binding line shows the source object's name and the list entry picked by parameter
        // 0.
        if (node->IsBindingControl())
        {
            if (const CGraphNode* source = FindNode(GetInputSourceId(node, 1)))
            {
                const int k = static_cast<int>(node->GetParamValue(0));
                html += u"<li>Binds to: " + source->m_strName + u":" + node->GetParamListItem(0, k) + u"</li>";
            }
        }
        if (node->m_nMaskTag != 0)
            html += u"<li>Outputs data for Mask</li>";
        return html + u"</ul>";
    }
    if (groupId == 0)
        return html;
    const CGraphGroup* group = FindGroup(groupId);
    if (!group)
        return html;
    html = u"<p>Groups are logical components made from objects. In order to make fully self contained group you "
           u"need to use Bridge Pins for all its Inputs and Outputs.<br>Also a Mask Channel can be added to the "
           u"group which will then apply to all objects inside.</p><ul>";
    // Mask state 2 adds a warning and state 1 an error; any other value adds nothing.
    if (group->m_nMaskState == 2)
        html += u"<li><strong><font color=\"#953100\">Warrning:</font> Mask is not connected,</strong><br>Pocessing "
                u"without mask.</li>";
    else if (group->m_nMaskState == 1)
        html += CString(kErrorOpen) + u"Mask Connection.</strong><br>Mask is connected but receive no data</li>";
    return html + u"</ul>";
}
