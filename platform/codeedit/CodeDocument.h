#pragma once
// The text of the code-editor control: UTF-8 bytes with positions in bytes, the
// line starts, one style byte per text byte, one indicator mask per byte, the
// markers of each line and the undo history. Lines end at CR LF, LF or CR.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gf::codeedit
{
class CodeDocument
{
public:
    // One change of the text, as the undo history and the notifications see it.
    struct Change
    {
        bool insert = true;
        size_t position = 0;
        std::string text;
        // Lines added by the change (negative: removed).
        long linesAdded = 0;
    };

    CodeDocument();

    const std::string& Text() const { return m_text; }
    size_t Length() const { return m_text.size(); }
    size_t LineCount() const { return m_lineStarts.size(); }
    // Clamped: a line past the last gives the last.
    size_t LineStart(size_t line) const;
    // Where the line's text ends, before its line end.
    size_t LineEnd(size_t line) const;
    // The start of the next line (the text's length for the last line).
    size_t LineEndWithEol(size_t line) const;
    size_t LineFromPosition(size_t pos) const;
    size_t Clamp(long long pos) const;

    // Edits; each returns the change made (an empty text when nothing changed).
    // coalesce: joins the change to the previous undo step when it continues it.
    Change Insert(size_t pos, std::string_view text, bool coalesce = false);
    Change Erase(size_t pos, size_t length);
    // Ends the current undo step, so the next edit starts another.
    void BreakUndoGroup() { m_groupOpen = false; }
    // The edits between BeginAction and EndAction are undone as one step.
    void BeginAction();
    void EndAction();

    bool CanUndo() const { return m_undoDone > 0; }
    bool CanRedo() const { return m_undoDone < m_undo.size(); }
    // Undoes or redoes one step; the changes made, in order; caret gets where the
    // step leaves the caret.
    std::vector<Change> Undo(size_t* caret);
    std::vector<Change> Redo(size_t* caret);
    void EmptyUndoBuffer();
    void SetSavePoint() { m_savePoint = m_undoDone; }

    // Styles, one per byte; the lexer writes them.
    std::vector<uint8_t>& Styles() { return m_styles; }
    const std::vector<uint8_t>& Styles() const { return m_styles; }
    // The lexer's state at the end of each line.
    std::vector<int>& LineStates() { return m_lineStates; }

    // Markers of each line, as bit masks.
    uint32_t Markers(size_t line) const { return line < m_markers.size() ? m_markers[line] : 0; }
    void SetMarkers(size_t line, uint32_t mask)
    {
        if (line < m_markers.size())
            m_markers[line] = mask;
    }

    // Indicator masks, one per byte.
    uint32_t IndicatorsAt(size_t pos) const { return pos < m_indicators.size() ? m_indicators[pos] : 0; }
    void FillIndicator(int indicator, size_t pos, size_t length, bool on);

private:
    struct UndoStep
    {
        std::vector<Change> changes;
        size_t caretBefore = 0;
    };
    Change Apply(bool insert, size_t pos, std::string_view text);
    void Record(const Change& change, bool coalesce);
    // Finds the line starts again from the line before `line` on; keeps the
    // per-line arrays in step, moving the markers of removed lines to the line
    // where the change was made.
    void RelineFrom(size_t line, size_t changeLine);

    std::string m_text;
    std::vector<size_t> m_lineStarts;
    std::vector<uint8_t> m_styles;
    std::vector<uint32_t> m_indicators;
    std::vector<uint32_t> m_markers;
    std::vector<int> m_lineStates;
    std::vector<UndoStep> m_undo;
    size_t m_undoDone = 0;
    size_t m_savePoint = 0;
    bool m_groupOpen = false;
    int m_actionDepth = 0;
    bool m_actionStepOpen = false;
    bool m_replaying = false;
};
} // namespace gf::codeedit
