// CCrumbsText: the text handling of Object Crumbs.

#include "document/CrumbsText.h"

#include "document/GlowFurnaceDoc.h"
#include "flow/GraphGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace
{
// Bound for every integer a crumbs field may hold; renumbered ids and links that would pass it
// become 0 instead.
constexpr long long kCrumbIntLimit = 1000000000LL;
// Each crumb's box is counted as 150 by 100 when the area of the pasted lines is measured for the
// copy grid.
constexpr int kCrumbBoxWidth = 150, kCrumbBoxHeight = 100;

CString FormatInt(long long v)
{
    CString s;
    s.Format(u"%lld", v);
    return s;
}
} // namespace

void CCrumbsText::SplitLines(const CString& text, CStringArray& lines)
{
    CString line;
    // Trims the collected text and keeps it only when more than 4 characters remain, so a stray
    // "ID1" line is dropped.
    const auto flush = [&] {
        line.Trim();
        if (line.GetLength() > 4)
            lines.Add(line);
        line.Empty();
    };
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const TCHAR ch = text[i];
        if (ch == u'\n')
            flush();
        else if (ch != u'\r')
            line.AppendChar(ch);
    }
    // The last line needs no LF; it is flushed here like the others.
    flush();
}

void CCrumbsText::Tokenize(const CString& line, CStringArray& fields, LPCTSTR separators)
{
    CString rest = line;
    // Each separator ends one field: "a,,b" yields "a", "" and "b", and text without any separator
    // yields one field.
    for (int cut = rest.FindOneOf(separators); cut >= 0; cut = rest.FindOneOf(separators))
    {
        CString part = rest.Left(cut);
        fields.Add(part.Trim());
        rest = rest.Mid(cut + 1);
    }
    // The tail after the last cut is always added, so a line always gives one field more than it
    // has separators.
    fields.Add(rest.Trim());
}

CString CCrumbsText::JoinFields(const CStringArray& fields)
{
    CString line;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
    {
        if (i)
            line += u", ";
        line += fields[i];
    }
    return line;
}

BOOL CCrumbsText::ParseInteger(const CString& field, long long& value)
{
    const std::string text = field.ToUtf8();
    if (text.empty())
        return FALSE;
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // A lone sign fails here, and at most 10 digits keeps strtoll inside long long before the
    // range check.
    if (i >= text.size() || text.size() - i > 10)
        return FALSE;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return FALSE;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    // "1000000001" passes the digit count but is rejected here as past 1e9.
    if (v > kCrumbIntLimit || v < -kCrumbIntLimit)
        return FALSE;
    value = v;
    return TRUE;
}

double CCrumbsText::ParseNumber(const CString& field)
{
    const std::string text = field.ToUtf8();
    const double v = std::strtod(text.c_str(), nullptr);
    // strtod reads the leading number and ignores the rest: "abc" gives 0, and "inf" or "nan" give
    // 0 through isfinite.
    return std::isfinite(v) ? v : 0.0;
}

int CCrumbsText::ParseId(const CString& field)
{
    // Needs "ID" in capitals and at least one more character; "ID0", "ID-3" and "id5" all give 0.
    if (field.GetLength() < 3 || field.Left(2) != u"ID")
        return 0;
    long long id = 0;
    if (!ParseInteger(field.Mid(2), id) || id < 1)
        return 0;
    return static_cast<int>(id);
}

CString CCrumbsText::CrumbsOfSelection(const CGlowFurnaceDoc& doc)
{
    const CGraphMaster& flow = doc.m_Flow;
    CString text;
    const auto append = [&text](const CGraphNode* node) {
        text += node->GetCrumbsText();
        text += u"\r\n";
    };
    for (INT_PTR i = 0; i < flow.m_Nodes.GetSize(); ++i)
        if (flow.m_Nodes[i]->m_bMultiSelected > 0)
            append(flow.m_Nodes[i]);
    // Multi-selected objects win; the single selection and the group are looked at only when none
    // is multi-selected.
    if (!text.IsEmpty())
        return text;
    if (const CGraphNode* node = flow.GetSelectedNode())
    {
        append(node);
        return text;
    }
    // Members are the nodes whose m_nGroup equals the current group's m_nID.
    if (const CGraphGroup* group = flow.GetCurrentGroup())
        for (INT_PTR i = 0; i < flow.m_Nodes.GetSize(); ++i)
            if (flow.m_Nodes[i]->m_nGroup == group->m_nID)
                append(flow.m_Nodes[i]);
    return text;
}

CString CCrumbsText::PrepareCopies(const CString& text)
{
    CStringArray lines;
    SplitLines(text, lines);
    if (lines.GetSize() > kMaxLines)
        lines.SetSize(kMaxLines);
    const int count = static_cast<int>(lines.GetSize());

    long long left = 0, top = 0, right = 0, bottom = 0;
    long long highestCopy = 0;
    // Each pass rescans the lines because the previous one renumbered some; a line repeated n
    // times needs n - 1 passes.
    for (int pass = 0; pass < count; ++pass)
    {
        // The ids of the lines as the pass starts, their range and the area of their boxes.
        std::vector<long long> ids(static_cast<size_t>(count), -1);
        long long largest = 0, smallest = 0;
        bool firstId = true, firstBox = true;
        for (int i = 0; i < count; ++i)
        {
            CStringArray fields;
            Tokenize(lines[i], fields, u",");
            // Lines with fewer than 7 fields keep id -1: they are neither renumbered nor moved.
            if (fields.GetSize() < 7)
                continue;
            const long long id = ParseId(fields[0]);
            ids[static_cast<size_t>(i)] = id;
            // Id 0 from an unreadable first field still counts towards the range.
            largest = firstId ? id : std::max(largest, id);
            smallest = firstId ? id : std::min(smallest, id);
            firstId = false;
            long long x = 0, y = 0;
            // Renumbering touches only fields 0, 2, 3 and 6, so the box comes out the same in
            // every pass.
            if (!ParseInteger(fields[4], x) || !ParseInteger(fields[5], y))
                continue; // a line the document will not add takes no room
            if (firstBox)
            {
                left = x, top = y, right = x + kCrumbBoxWidth, bottom = y + kCrumbBoxHeight;
                firstBox = false;
                continue;
            }
            left = std::min(left, x), top = std::min(top, y);
            right = std::max(right, x + kCrumbBoxWidth), bottom = std::max(bottom, y + kCrumbBoxHeight);
        }
        // Moves copies past every id in use: ids 5, 5, 7 give shift 7 + 10 - 5 = 12, so the second
        // 5 becomes 17; the next pass sees no repeat and stops.
        const long long shift = largest + 10 - smallest;
        bool changed = false;
        std::set<long long> seen;
        for (int i = 0; i < count; ++i)
        {
            const long long id = ids[static_cast<size_t>(i)];
            if (id < 0)
                continue;
            // The first line with an id keeps it; only later ones are renumbered, and id 0 is
            // never treated as repeated.
            const bool repeated = id != 0 && seen.count(id);
            seen.insert(id);
            if (!repeated)
                continue;
            CStringArray fields;
            Tokenize(lines[i], fields, u",");
            // Past the id range a copy describes nothing the flow could hold: it is left without an id.
            const long long newId = id + shift <= kCrumbIntLimit ? id + shift : 0;
            fields[0] = u"ID" + FormatInt(newId);
            // Fields 2 and 3 are shifted when they are positive integers, so a copy links to the
            // copies of its targets when those were renumbered in the same pass.
            for (int k = 2; k <= 3; ++k)
            {
                long long link = 0;
                if (ParseInteger(fields[k], link) && link >= 1)
                    fields[k] = FormatInt(link + shift <= kCrumbIntLimit ? link + shift : 0);
            }
            // Field 6 records the pass that made this copy, which places it in the grid below.
            fields[6] = FormatInt(pass + 1);
            highestCopy = std::max<long long>(highestCopy, pass + 1);
            lines[i] = JoinFields(fields);
            changed = true;
        }
        if (!changed)
            break; // later passes would find nothing either
    }

    // Fewer than 3 copy numbers use 2 columns; otherwise floor(sqrt) + 1, e.g. 5 gives 2 + 1 = 3.
    const long long columns =
        highestCopy < 3 ? 2 : static_cast<long long>(std::sqrt(static_cast<double>(highestCopy))) + 1;
    const long long width = right - left, height = bottom - top;
    for (int i = 0; i < count; ++i)
    {
        CStringArray fields;
        Tokenize(lines[i], fields, u",");
        if (fields.GetSize() < 7)
            continue;
        long long x = 0, y = 0, copy = 0;
        if (!ParseInteger(fields[4], x) || !ParseInteger(fields[5], y))
            continue;
        // Field 6 decides the cell of every line, copy or not; unreadable text leaves 0 and the
        // value is clamped to 0..256.
        ParseInteger(fields[6], copy);
        copy = std::clamp<long long>(copy, 0, kMaxLines);
        // With 2 columns, copy 1 moves down by one box height and copy 2 moves right by one box
        // width.
        fields[4] = FormatInt(x + (copy / columns) * width);
        fields[5] = FormatInt(y + (copy % columns) * height);
        lines[i] = JoinFields(fields);
    }
    // Lines are joined with CR LF, with none after the last.
    CString joined;
    for (int i = 0; i < count; ++i)
    {
        if (i)
            joined += u"\r\n";
        joined += lines[i];
    }
    return joined;
}
