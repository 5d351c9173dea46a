// Object Crumbs: the dialog of the Objects menu and the objects its add text
// describes. The text is the user's (typed or pasted from anywhere): a line
// that does not name a known object kind with a whole id and position adds
// nothing, positions are kept inside the workspace, and parameter values are
// clamped to their ranges by the parameter list.

#include "document/CrumbsText.h"
#include "document/GlowFurnaceDoc.h"

#include "flow/GraphConstants.h"
#include "flow/NodeRegistry.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int kCrumbFieldsMin = 7, kCrumbFirstParam = 8;
constexpr long long kCrumbAreaLimit = 100000; // well outside any workspace, still far from overflow

struct CrumbLine
{
    int id = 0, type = 0, input1 = 0, input2 = 0;
    long long x = 0, y = 0;
    CStringArray fields;
};

// The line's header fields; FALSE when they do not describe an object.
BOOL ReadCrumbLine(const CString& text, CrumbLine& line)
{
    CCrumbsText::Tokenize(text, line.fields, u",");
    if (line.fields.GetSize() < kCrumbFieldsMin)
        return FALSE;
    line.id = CCrumbsText::ParseId(line.fields[0]);
    long long type = 0, x = 0, y = 0, in1 = 0, in2 = 0;
    if (!CCrumbsText::ParseInteger(line.fields[1], type) || !CCrumbsText::ParseInteger(line.fields[4], x) ||
        !CCrumbsText::ParseInteger(line.fields[5], y))
        return FALSE;
    CCrumbsText::ParseInteger(line.fields[2], in1);
    CCrumbsText::ParseInteger(line.fields[3], in2);
    line.type = static_cast<int>(type);
    line.input1 = static_cast<int>(std::max(in1, 0LL));
    line.input2 = static_cast<int>(std::max(in2, 0LL));
    line.x = std::clamp(x, -kCrumbAreaLimit, kCrumbAreaLimit);
    line.y = std::clamp(y, -kCrumbAreaLimit, kCrumbAreaLimit);
    return TRUE;
}

void ApplyCrumbParameter(CGraphNode& node, int n, const CString& field)
{
    if (field.IsEmpty())
        return;
    const int type = node.GetParamType(n);
    double value = 0, second = 0;
    if (field == u"T" || field == u"no" || field == u"N")
        value = 0;
    else if (field == u"yes" || field == u"Y")
        value = 1;
    else if (type == TYPE_POSITION || type == TYPE_POSITIONBALL || type == ZV_POSITIONBALLFLAT)
    {
        const int colon = field.Find(u':');
        value = static_cast<float>(CCrumbsText::ParseNumber(colon >= 0 ? field.Left(colon) : field));
        if (colon >= 0)
            second = static_cast<float>(CCrumbsText::ParseNumber(field.Mid(colon + 1)));
    }
    else
        value = static_cast<float>(CCrumbsText::ParseNumber(field));
    if (node.m_nType == NODE_RESIZE && n == 0 && value > 100)
        node.m_Params.SetRange(0, 100, value > 200 ? 400 : 200);
    if (type == TYPE_POSITION || type == TYPE_POSITIONBALL || type == ZV_POSITIONBALLFLAT)
        node.m_Params.SetSpecial(n, second);
    node.SetParamValue(n, value);
}
// A label, text or check-box row is written as its number followed by a
// field of its own ("T", "Y" or "N"), which is read with the row. Typed by
// hand, the marker may stand alone: it is then the row's value.
BOOL IsCrumbMarker(const CString& field)
{
    return field == u"T" || field == u"Y" || field == u"N" || field == u"yes" || field == u"no";
}

BOOL TakesCrumbMarker(int type)
{
    // A disabled row keeps its kind in the type above TYPE_DISABLED.
    if (type >= TYPE_DISABLED)
        type -= TYPE_DISABLED;
    return type == TYPE_LABEL || type == TYPE_EDIT || type == TYPE_TEXT || type == TYPE_MULTIEDIT ||
           type == TYPE_CHECKBOX || type == TYPE_CHECKBOXDISABLENEXT || type == TYPE_CHECKBOXDISABLENEXTUNTIL;
}

void ApplyCrumbParameters(CGraphNode& node, const CStringArray& fields)
{
    INT_PTR f = kCrumbFirstParam;
    for (int n = 0; n < node.GetParamCount() && f < fields.GetSize(); ++n)
    {
        const CString& field = fields[f++];
        if (TakesCrumbMarker(node.GetParamType(n)) && !IsCrumbMarker(field) && f < fields.GetSize() &&
            IsCrumbMarker(fields[f]))
            ++f;
        ApplyCrumbParameter(node, n, field);
    }
}
} // namespace

BOOL CGlowFurnaceDoc::AskObjectCrumbs(CString& addText)
{
    const auto& ask = GetDocumentDialogs().askObjectCrumbs;
    return ask && ask(*this, addText);
}

void CGlowFurnaceDoc::OnObjectCrumbs()
{
    CString text;
    if (!AskObjectCrumbs(text) || text.IsEmpty())
        return;
    AddObjectsFromCrumbs(text);
}

int CGlowFurnaceDoc::AddObjectsFromCrumbs(const CString& text)
{
    m_Flow.ClearMultiSelection();
    m_Flow.Stop();

    CWnd* viewWnd = nullptr;
    long long insertX = 0;
    for (IWorkspaceView* view : WorkspaceViews())
    {
        insertX = view->GetInsertPoint().x;
        viewWnd = dynamic_cast<CWnd*>(view);
    }
    // Below the objects already near the insert point.
    long long baseY = 0;
    for (INT_PTR i = 0; i < m_Flow.m_Nodes.GetSize(); ++i)
    {
        const CGraphNode* node = m_Flow.m_Nodes[i];
        if (node->m_nX > insertX - 400)
            baseY = std::max<long long>(baseY, node->m_nY + node->m_nHeight + 50);
    }

    CStringArray texts;
    CCrumbsText::SplitLines(text, texts);
    if (texts.GetSize() > CCrumbsText::kMaxLines)
        texts.SetSize(CCrumbsText::kMaxLines);
    std::vector<CrumbLine> lines(static_cast<size_t>(texts.GetSize()));
    std::vector<bool> valid(lines.size(), false);
    long long smallestX = 5000, smallestY = 5000;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        valid[i] = ReadCrumbLine(texts[static_cast<INT_PTR>(i)], lines[i]) != FALSE;
        if (!valid[i])
            continue;
        smallestX = std::min(smallestX, lines[i].x);
        smallestY = std::min(smallestY, lines[i].y);
    }
    if (smallestX == 5000)
        smallestX = 0;
    if (smallestY == 5000)
        smallestY = 0;

    struct Added
    {
        int lineId, nodeId, input1, input2;
    };
    std::vector<Added> added;
    int firstId = 0;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const CrumbLine& line = lines[i];
        if (!valid[i] || line.id <= 0 || line.type <= NODE_OUTPUT || !FindNodeClass(line.type))
            continue;
        const long long x = std::clamp(line.x - smallestX + insertX, 0LL, 3000LL);
        const long long y = std::clamp(line.y - smallestY + baseY, 0LL, 2000LL);
        const int id = m_Flow.AddNodeAt(line.type, static_cast<int>(x), static_cast<int>(y), viewWnd);
        CGraphNode* node = id ? m_Flow.FindNode(id) : nullptr;
        if (!node)
            continue;
        if (!firstId)
            firstId = id;
        node->m_bMultiSelected = 1;
        if (node->m_nType != NODE_PIN)
            ApplyCrumbParameters(*node, line.fields);
        added.push_back({line.id, id, line.input1, line.input2});
    }

    // Links among the added objects only.
    if (added.size() > 1)
        for (const Added& target : added)
            for (const Added& source : added)
            {
                if (target.input1 && source.lineId == target.input1)
                    m_Flow.Connect(source.nodeId, target.nodeId, 1);
                if (target.input2 && source.lineId == target.input2)
                    m_Flow.Connect(source.nodeId, target.nodeId, 2);
            }

    m_Flow.Checkpoint();
    if (added.size() < 2)
        m_Flow.ClearMultiSelection();
    UpdateAllViews(nullptr);
    m_Flow.m_nSelectedID = firstId;
    GoToSelectedObject(1);
    UpdateStatusCounts();
    return static_cast<int>(added.size());
}
