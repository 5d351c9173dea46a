/*
 * Holds the editor's text together with parallel per-byte arrays (styles, indicator masks) and
 * per-line arrays (line starts, markers, lexer states), and keeps them the same length as every
 * edit changes the text. Insert and Erase both go through Apply, which edits the bytes and rescans
 * line starts with RelineFrom, and then through Record, which adds the change to the undo history.
 * Undo and Redo replay recorded changes through Apply while m_replaying is set, so replays are not
 * recorded again. BeginAction/EndAction and coalescing decide whether a change opens a new undo
 * step or joins the last one.
 */
#include "platform/codeedit/CodeDocument.h"

#include <algorithm>

namespace gf::codeedit
{
// Each of these starts with one entry because an empty text still has one line, starting at 0, and
// the per-line arrays hold one entry per line.
CodeDocument::CodeDocument() : m_lineStarts{0}, m_markers{0}, m_lineStates{0} {}

size_t CodeDocument::LineStart(size_t line) const
{
    return m_lineStarts[std::min(line, m_lineStarts.size() - 1)];
}

size_t CodeDocument::LineEndWithEol(size_t line) const
{
    // For the last line there is no next start, so the text's length ends it.
    return line + 1 < m_lineStarts.size() ? m_lineStarts[line + 1] : m_text.size();
}

size_t CodeDocument::LineEnd(size_t line) const
{
    line = std::min(line, m_lineStarts.size() - 1);
    const size_t start = m_lineStarts[line];
    size_t end = LineEndWithEol(line);
    // Only the line's own end: one CR LF, LF or CR.
    if (end > start && m_text[end - 1] == '\n')
        --end;
    else if (end > start && m_text[end - 1] == '\r')
        return end - 1;
    else
        return end;
    // Reached only after a trailing LF was removed, so a CR just before it is dropped as well and
    // CR LF counts as one line end.
    if (end > start && m_text[end - 1] == '\r')
        --end;
    return end;
}

size_t CodeDocument::LineFromPosition(size_t pos) const
{
    pos = std::min(pos, m_text.size());
    const auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), pos);
    return static_cast<size_t>(it - m_lineStarts.begin()) - 1;
}

size_t CodeDocument::Clamp(long long pos) const
{
    if (pos < 0)
        return 0;
    return std::min(static_cast<size_t>(pos), m_text.size());
}

void CodeDocument::RelineFrom(size_t line, size_t changeLine)
{
    const size_t oldCount = m_lineStarts.size();
    // The rescan starts one line before the edited one because an edit can change that line's
    // ending: with "a\r" and "\n" inserted at 2, line is 1 and keep is 0, and the rescan turns
    // starts {0,2} into {0,3}.
    const size_t keep = line > 0 ? line - 1 : 0;
    m_lineStarts.resize(keep + 1);
    const size_t n = m_text.size();
    for (size_t i = m_lineStarts[keep]; i < n; ++i)
    {
        const char c = m_text[i];
        if (c == '\r')
        {
            if (i + 1 < n && m_text[i + 1] == '\n')
                ++i;
            // A CR LF pair counts as one line end, so the next line starts after the LF.
            m_lineStarts.push_back(i + 1);
        }
        else if (c == '\n')
            m_lineStarts.push_back(i + 1);
    }
    const size_t newCount = m_lineStarts.size();
    const auto at = static_cast<std::ptrdiff_t>(changeLine + 1);
    // The per-line arrays grow or shrink by the change in line count, just after the changed line,
    // so entries of later lines keep their lines.
    if (newCount > oldCount)
    {
        m_markers.insert(m_markers.begin() + at, newCount - oldCount, 0u);
        m_lineStates.insert(m_lineStates.begin() + at, newCount - oldCount, 0);
    }
    else if (newCount < oldCount)
    {
        const size_t gone = oldCount - newCount;
        for (size_t k = 1; k <= gone; ++k)
            m_markers[changeLine] |= m_markers[changeLine + k];
        m_markers.erase(m_markers.begin() + at, m_markers.begin() + at + static_cast<std::ptrdiff_t>(gone));
        m_lineStates.erase(m_lineStates.begin() + at,
                           m_lineStates.begin() + at + static_cast<std::ptrdiff_t>(gone));
    }
}

CodeDocument::Change CodeDocument::Apply(bool insert, size_t pos, std::string_view text)
{
    Change change;
    change.insert = insert;
    pos = std::min(pos, m_text.size());
    change.position = pos;
    const size_t line = LineFromPosition(pos);
    const size_t before = m_lineStarts.size();
    const auto at = static_cast<std::ptrdiff_t>(pos);
    if (insert)
    {
        change.text.assign(text);
        m_text.insert(pos, text);
        m_styles.insert(m_styles.begin() + at, text.size(), uint8_t{0});
        m_indicators.insert(m_indicators.begin() + at, text.size(), 0u);
    }
    else
    {
        // Only the size of text is used when erasing; the removed bytes are copied from m_text
        // before it changes, so the change can be undone.
        const size_t length = std::min(text.size(), m_text.size() - pos);
        change.text = m_text.substr(pos, length);
        m_text.erase(pos, length);
        m_styles.erase(m_styles.begin() + at, m_styles.begin() + at + static_cast<std::ptrdiff_t>(length));
        m_indicators.erase(m_indicators.begin() + at,
                           m_indicators.begin() + at + static_cast<std::ptrdiff_t>(length));
    }
    // Styles and indicators were kept one per byte above; line starts and per-line arrays are
    // updated here, before linesAdded is measured.
    RelineFrom(line, line);
    change.linesAdded = static_cast<long>(m_lineStarts.size()) - static_cast<long>(before);
    return change;
}

void CodeDocument::Record(const Change& change, bool coalesce)
{
    // Replayed undo/redo changes and empty edits do not add to the history.
    if (m_replaying || change.text.empty())
        return;
    // A new edit drops every redoable step, and a save point among the dropped steps becomes
    // unreachable.
    m_undo.resize(m_undoDone);
    if (m_savePoint > m_undoDone)
        m_savePoint = SIZE_MAX;
    // Inside an action, after the first change has opened its step, every further change joins
    // that same step.
    if (m_actionDepth > 0 && m_actionStepOpen && !m_undo.empty())
    {
        m_undo.back().changes.push_back(change);
        return;
    }
    if (coalesce && m_groupOpen && !m_undo.empty())
    {
        Change& last = m_undo.back().changes.back();
        // Only an insert that continues the last insert joins it: "a" at 5 then "b" at 6 gives 5 +
        // 1 == 6, so the step holds "ab".
        if (last.insert && change.insert && last.position + last.text.size() == change.position)
        {
            last.text += change.text;
            last.linesAdded += change.linesAdded;
            return;
        }
    }
    m_undo.push_back({{change}, change.position});
    m_undoDone = m_undo.size();
    // Coalescing can go on only outside an action; within one, m_actionStepOpen does the joining.
    m_groupOpen = coalesce && m_actionDepth == 0;
    m_actionStepOpen = m_actionDepth > 0;
}

void CodeDocument::BeginAction()
{
    // Only the outermost BeginAction resets the flags, so nested actions share one step.
    if (m_actionDepth++ == 0)
    {
        m_actionStepOpen = false;
        m_groupOpen = false;
    }
}

void CodeDocument::EndAction()
{
    if (m_actionDepth > 0 && --m_actionDepth == 0)
    {
        m_actionStepOpen = false;
        m_groupOpen = false;
    }
}

CodeDocument::Change CodeDocument::Insert(size_t pos, std::string_view text, bool coalesce)
{
    Change change = Apply(true, pos, text);
    Record(change, coalesce);
    return change;
}

CodeDocument::Change CodeDocument::Erase(size_t pos, size_t length)
{
    pos = std::min(pos, m_text.size());
    length = std::min(length, m_text.size() - pos);
    Change change = Apply(false, pos, std::string_view(m_text).substr(pos, length));
    Record(change, false);
    return change;
}

std::vector<CodeDocument::Change> CodeDocument::Undo(size_t* caret)
{
    std::vector<Change> done;
    if (!CanUndo())
        return done;
    m_groupOpen = false;
    m_replaying = true;
    const UndoStep& step = m_undo[m_undoDone - 1];
    for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it)
    {
        // The step's changes are undone in reverse, each by applying its opposite, so later
        // changes are undone first; the caret ends where the first change of the step was made.
        done.push_back(Apply(!it->insert, it->position, it->text));
        if (caret)
            *caret = it->insert ? it->position : it->position + it->text.size();
    }
    m_replaying = false;
    --m_undoDone;
    return done;
}

std::vector<CodeDocument::Change> CodeDocument::Redo(size_t* caret)
{
    std::vector<Change> done;
    if (!CanRedo())
        return done;
    m_groupOpen = false;
    m_replaying = true;
    // Redo reapplies the step's changes in their recorded order.
    for (const Change& c : m_undo[m_undoDone].changes)
    {
        done.push_back(Apply(c.insert, c.position, c.text));
        if (caret)
            *caret = c.insert ? c.position + c.text.size() : c.position;
    }
    m_replaying = false;
    ++m_undoDone;
    return done;
}

void CodeDocument::EmptyUndoBuffer()
{
    m_undo.clear();
    m_undoDone = 0;
    // The save point is set equal to m_undoDone, so the empty history counts as being at the save
    // point.
    m_savePoint = 0;
    m_groupOpen = false;
}

void CodeDocument::FillIndicator(int indicator, size_t pos, size_t length, bool on)
{
    // Only indicators 0 to 31 have a bit in the 32-bit mask; others are ignored. The range is
    // clamped to the text.
    if (indicator < 0 || indicator > 31)
        return;
    pos = std::min(pos, m_indicators.size());
    length = std::min(length, m_indicators.size() - pos);
    const uint32_t bit = 1u << indicator;
    for (size_t i = pos; i < pos + length; ++i)
        m_indicators[i] = on ? (m_indicators[i] | bit) : (m_indicators[i] & ~bit);
}
} // namespace gf::codeedit
