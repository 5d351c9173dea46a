/*
 * Draws the editor with GDI. Paint turns the invalid area into a range of visible rows. It paints
 * each document line through PaintLine, then fills the rows below the last line. PaintLine draws
 * in a fixed order, with later layers on top: line background, box indicators, selection, text
 * runs, caret, then margins. Measure has to run before any drawing, because line height, ascent
 * and character width come from the fonts that Font creates and caches per style in m_fonts.
 */
#include "platform/codeedit/CodeEditor.h"

#include "platform/base/String.h"
#include "platform/codeedit/CodeEditorChars.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"

#include <algorithm>

namespace gf::codeedit
{
namespace
{
// Mixes each channel linearly, so alpha 255 gives over and 0 gives under; the +127 rounds to
// nearest, e.g. over 255, under 0, alpha 128 gives (32640 + 127) / 255 = 128.
COLORREF CodeEditorBlend(COLORREF over, COLORREF under, int alpha)
{
    alpha = std::clamp(alpha, 0, 255);
    const auto mix = [alpha](int a, int b)
    { return static_cast<BYTE>((a * alpha + b * (255 - alpha) + 127) / 255); };
    return RGB(mix(GetRValue(over), GetRValue(under)), mix(GetGValue(over), GetGValue(under)),
               mix(GetBValue(over), GetBValue(under)));
}

// A brush is created and deleted on every call, so the caller keeps no GDI object.
void CodeEditorFill(HDC dc, const RECT& r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}
} // namespace

// Painting

HFONT CodeEditor::Font(int style)
{
    // Out-of-range style numbers clamp to 0 or STYLE_MAX, and the font handle stays cached on the
    // style once found.
    Style& s = m_styles[std::clamp(style, 0, STYLE_MAX)];
    if (s.hfont)
        return s.hfont;
    // Styles that look alike share one font, so their text can be drawn in one go.
    const auto same = [&s](const FontEntry& f)
    {
        return f.size == s.size && f.bold == s.bold && f.italic == s.italic && f.underline == s.underline &&
               f.face == s.font;
    };
    const auto it = std::find_if(m_fonts.begin(), m_fonts.end(), same);
    if (it != m_fonts.end())
        return s.hfont = it->font;
    // Converts points to pixels at 96 per inch, rounding through the +36; e.g. size 10 gives
    // -(996)/72 = -13. The negative height asks for character height rather than cell height.
    s.hfont = CreateFont(-(s.size * 96 + 36) / 72, 0, 0, 0, s.bold ? FW_BOLD : FW_NORMAL, s.italic,
                         s.underline, 0, DEFAULT_CHARSET, 0, 0, 0, 0, s.font.c_str());
    // Recorded so later styles with the same size, weight, slant, underline and face reuse this
    // handle.
    m_fonts.push_back({s.size, s.bold, s.italic, s.underline, s.font, s.hfont});
    return s.hfont;
}

void CodeEditor::Measure()
{
    // Metrics are recomputed only after m_metricsDirty has been set.
    if (!m_metricsDirty)
        return;
    m_metricsDirty = false;
    HDC dc = GetDC(m_hwnd);
    // Starting at 1 keeps the line height and ascent from ever being zero.
    int height = 1;
    int ascent = 1;
    // Every style shares the line height of the tallest of the default and text styles.
    for (int style : {STYLE_DEFAULT, 0})
    {
        HGDIOBJ old = SelectObject(dc, Font(style));
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        height = std::max(height, static_cast<int>(tm.tmHeight + tm.tmExternalLeading));
        ascent = std::max(ascent, static_cast<int>(tm.tmAscent));
        if (style == 0)
        {
            SIZE size{};
            GetTextExtentPoint32(dc, u"9", 1, &size);
            // The width of "9" in style 0 is the cell width for every column; the minimum of 1
            // guards the divisions in PaintLine and Paint.
            m_charWidth = std::max(1, static_cast<int>(size.cx));
        }
        // The previous font is restored before the DC is released.
        SelectObject(dc, old);
    }
    ReleaseDC(m_hwnd, dc);
    m_lineHeight = height;
    m_ascent = ascent;
}

void CodeEditor::PaintMarker(HDC dc, const Marker& marker, const RECT& cell)
{
    const int w = cell.right - cell.left;
    const int h = cell.bottom - cell.top;
    // Marker size is the smaller cell side minus 4, but at least 3; e.g. a 16 by 20 cell gives
    // size 12 and half 6.
    const int size = std::max(3, std::min(w, h) - 4);
    const int cx = cell.left + w / 2;
    const int cy = cell.top + h / 2;
    const int half = size / 2;
    HPEN pen = CreatePen(PS_SOLID, 1, marker.fore);
    HBRUSH brush = CreateSolidBrush(marker.back);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    switch (marker.symbol)
    {
    case SC_MARK_CIRCLE:
        // The +1 on right and bottom is needed because GDI excludes those edges, which keeps the
        // shape symmetric about the centre.
        Ellipse(dc, cx - half, cy - half, cx + half + 1, cy + half + 1);
        break;
    case SC_MARK_ROUNDRECT:
        RoundRect(dc, cx - half, cy - half / 2, cx + half + 1, cy + half / 2 + 1, 4, 4);
        break;
    case SC_MARK_ARROW:
    {
        // A right-pointing triangle, half wide and size tall, shifted left by half/2 so it sits
        // centred.
        const POINT pts[3] = {
            {cx - half / 2, cy - half}, {cx - half / 2 + half, cy}, {cx - half / 2, cy + half}};
        Polygon(dc, pts, 3);
        break;
    }
    case SC_MARK_SMALLRECT:
        Rectangle(dc, cx - half / 2, cy - half / 2, cx + half / 2 + 1, cy + half / 2 + 1);
        break;
    case SC_MARK_MINUS:
    case SC_MARK_PLUS:
        Rectangle(dc, cx - half, cy - half, cx + half + 1, cy + half + 1);
        // The strokes stop 2 pixels inside the box so they do not touch its border.
        MoveToEx(dc, cx - half + 2, cy, nullptr);
        LineTo(dc, cx + half - 1, cy);
        if (marker.symbol == SC_MARK_PLUS)
        {
            MoveToEx(dc, cx, cy - half + 2, nullptr);
            LineTo(dc, cx, cy + half - 1);
        }
        break;
    default:
        break; // empty and background markers draw nothing in a margin
    }
    // The old pen and brush are selected back before the new ones are deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void CodeEditor::PaintLine(HDC dc, size_t line, int y, const RECT& text)
{
    const std::string& t = m_doc.Text();
    const std::vector<uint8_t>& styles = m_doc.Styles();
    const uint32_t markers = m_doc.Markers(line);

    // Line background: the highest background marker, else the default style's.
    COLORREF back = m_styles[STYLE_DEFAULT].back;
    // Bits are scanned upward and each match overwrites back, so the highest set background marker
    // wins.
    for (int k = 0; k < 32; ++k)
        if ((markers & (1u << k)) && m_markers[k].symbol == SC_MARK_BACKGROUND)
            back = m_markers[k].back;
    const RECT row{text.left, y, text.right, y + m_lineHeight};
    CodeEditorFill(dc, row, back);

    // Column 0 starts after the padding and moves left by the horizontal scroll offset.
    const int x0 = text.left + kTextPadding - m_xOffset;
    const size_t start = m_doc.LineStart(line);
    const size_t end = m_doc.LineEnd(line);
    // Includes the end-of-line bytes; the selection uses it to tell whether the line break itself
    // is selected.
    const size_t endEol = m_doc.LineEndWithEol(line);
    const size_t selA = SelStart();
    const size_t selB = SelEnd();
    const int tab = std::max(1, m_tabWidth);

    // Column of each byte boundary of the line.
    std::vector<int> cols(end - start + 1);
    {
        int col = 0;
        for (size_t i = start; i < end; ++i)
        {
            cols[i - start] = col;
            const auto c = static_cast<unsigned char>(t[i]);
            // A tab jumps to the next multiple of the tab width, e.g. with width 4, "a\tb" gives a
            // at 0, tab at 1, b at 4 and end at 5. Bytes for which CodeEditorContinuation is true
            // share the column of the byte before them.
            if (c == '\t')
                col = (col / tab + 1) * tab;
            else if (!CodeEditorContinuation(c))
                ++col;
        }
        cols[end - start] = col;
    }
    // Positions past the text, such as inside the line break, clamp to the end column.
    const auto xAt = [&](size_t pos) { return x0 + cols[std::min(pos, end) - start] * m_charWidth; };

    // Indicators drawn as boxes under the text.
    for (int ind = 0; ind <= INDIC_MAX; ++ind)
    {
        const Indicator& indicator = m_indicators[ind];
        if (indicator.style != INDIC_ROUNDBOX && indicator.style != INDIC_BOX)
            continue;
        const uint32_t bit = 1u << ind;
        size_t i = start;
        // Each maximal stretch of bytes carrying the indicator bit becomes one box.
        while (i < end)
        {
            if (!(m_doc.IndicatorsAt(i) & bit))
            {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < end && (m_doc.IndicatorsAt(j) & bit))
                ++j;
            const RECT box{xAt(i), y, xAt(j), y + m_lineHeight};
            const COLORREF fill = CodeEditorBlend(indicator.fore, back, indicator.alpha);
            const COLORREF edge = CodeEditorBlend(indicator.fore, back, indicator.outlineAlpha);
            HBRUSH brush = CreateSolidBrush(fill);
            // With no outline alpha the pen uses the fill colour, so the box has no visible edge.
            HPEN pen = CreatePen(PS_SOLID, 1, indicator.outlineAlpha > 0 ? edge : fill);
            HGDIOBJ oldB = SelectObject(dc, brush);
            HGDIOBJ oldP = SelectObject(dc, pen);
            if (indicator.style == INDIC_ROUNDBOX)
                RoundRect(dc, box.left, box.top, box.right, box.bottom, 4, 4);
            else
                Rectangle(dc, box.left, box.top, box.right, box.bottom);
            SelectObject(dc, oldB);
            SelectObject(dc, oldP);
            DeleteObject(brush);
            DeleteObject(pen);
            i = j;
        }
    }

    // Selection background, one cell past the line's text when its end is selected.
    if (m_selBackSet && selB > selA && selA < endEol && selB > start)
    {
        // The selection is clipped to this line's text span.
        const int a = xAt(std::max(selA, start));
        int b = xAt(std::min(selB, end));
        // A selection running across the line break gets one extra cell past the last character.
        if (selB > end && endEol > end)
            b += m_charWidth;
        CodeEditorFill(dc, RECT{a, y, b, y + m_lineHeight}, m_selBack);
    }

    // Text in runs of one font and colour, one selection state and one brace state;
    // blanks join any run and start none.
    SetBkMode(dc, TRANSPARENT);
    // One column of slack on the left and two on the right; e.g. offset 80, width 8, text area 400
    // gives columns 9 to 61.
    const int visibleFrom = static_cast<int>(m_xOffset / std::max(1, m_charWidth)) - 1;
    const int visibleTo = visibleFrom + (text.right - text.left) / std::max(1, m_charWidth) + 2;
    const auto isBrace = [this](size_t k)
    { return static_cast<long>(k) == m_braceA || static_cast<long>(k) == m_braceB; };
    size_t i = start;
    std::u16string run;
    while (i < end)
    {
        // Blanks need no drawing because the background fill already covers them.
        if (t[i] == '\t' || t[i] == ' ')
        {
            ++i;
            continue;
        }
        const bool brace = isBrace(i);
        const bool selected = i >= selA && i < selB;
        // A highlighted brace takes STYLE_BRACELIGHT and always forms a one-byte run, because the
        // extension loop does not run for it.
        const int style = brace ? STYLE_BRACELIGHT : styles[i];
        const HFONT font = Font(style);
        const COLORREF fore = selected && m_selForeSet ? m_selFore : m_styles[style].fore;
        size_t j = i + 1;
        size_t last = i + 1; // the end of the run's last character that is not a blank
        while (!brace && j < end && t[j] != '\t' && (j >= selA && j < selB) == selected && !isBrace(j))
        {
            if (t[j] != ' ')
            {
                const int sj = styles[j];
                // When the selection foreground overrides colours, only the font has to match for
                // the run to continue.
                if (Font(sj) != font || (!(selected && m_selForeSet) && m_styles[sj].fore != fore))
                    break;
                last = j + 1;
            }
            ++j;
        }
        // Trailing spaces are dropped from the drawn text, but runEnd lets the scan resume after
        // them.
        j = last;
        const size_t runEnd = j;
        // Nothing is drawn past the text area's right edge.
        while (j > i && cols[j - start] > visibleTo)
            --j;
        // After trimming at the right edge, the end is backed off any continuation bytes so the
        // substring never ends in the middle of a UTF-8 sequence.
        while (j > i && j < end && CodeEditorContinuation(static_cast<unsigned char>(t[j])))
            --j;
        // Runs lying wholly outside the visible columns are skipped.
        if (j > i && cols[j - start] >= visibleFrom && cols[i - start] <= visibleTo)
        {
            run = gf::Utf8ToUtf16(std::string_view(t).substr(i, j - i));
            HGDIOBJ old = SelectObject(dc, font);
            SetTextColor(dc, fore);
            // When the UTF-16 length equals the column count, every code unit fills one cell and a
            // single TextOut keeps the grid. Surrogate pairs break that equality, and the else
            // branch then places each character on its own column.
            if (run.size() == static_cast<size_t>(cols[j - start] - cols[i - start]))
                TextOut(dc, xAt(i), y, run.c_str(), static_cast<int>(run.size()));
            else
            {
                // Characters outside the basic plane: one cell each, drawn one by one.
                int col = cols[i - start];
                for (size_t k = 0; k < run.size(); ++k)
                {
                    // A high surrogate followed by another unit is drawn together with it as one
                    // character.
                    const bool pair = run[k] >= 0xD800 && run[k] < 0xDC00 && k + 1 < run.size();
                    TextOut(dc, x0 + col * m_charWidth, y, &run[k], pair ? 2 : 1);
                    k += pair ? 1 : 0;
                    ++col;
                }
            }
            SelectObject(dc, old);
        }
        i = runEnd;
    }

    // The caret.
    if (m_focused && m_caretShown && m_doc.LineFromPosition(m_caret) == line)
    {
        // The caret is a 1-pixel bar at the caret's column in the default foreground.
        const int x = xAt(m_caret);
        CodeEditorFill(dc, RECT{x, y, x + 1, y + m_lineHeight}, m_styles[STYLE_DEFAULT].fore);
    }

    // The margins last: they cover whatever text was scrolled out on the left.
    int mx = 0;
    // Margins are laid out left to right from x 0, and zero-width margins take no space.
    for (int m = 0; m < 5; ++m)
    {
        const Margin& margin = m_margins[m];
        if (margin.width <= 0)
            continue;
        const RECT cell{mx, y, mx + margin.width, y + m_lineHeight};
        mx += margin.width;
        // Only margin 0 can show line numbers, and they are 1-based.
        if (margin.numbers && m == 0)
        {
            CodeEditorFill(dc, cell, m_styles[STYLE_LINENUMBER].back);
            const std::u16string number = gf::Utf8ToUtf16(std::to_string(line + 1));
            HGDIOBJ old = SelectObject(dc, Font(STYLE_LINENUMBER));
            SetTextColor(dc, m_styles[STYLE_LINENUMBER].fore);
            SIZE size{};
            GetTextExtentPoint32(dc, number.c_str(), static_cast<int>(number.size()), &size);
            // Clipped only when the number is wider than the margin.
            const bool wide = size.cx + 3 > margin.width;
            const int saved = wide ? SaveDC(dc) : 0;
            if (wide)
                IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
            // Numbers are right-aligned against the padding.
            TextOut(dc, cell.right - 3 - size.cx, y, number.c_str(), static_cast<int>(number.size()));
            if (wide)
                RestoreDC(dc, saved);
            SelectObject(dc, old);
            continue;
        }
        // Margins with folder bits in their mask are a lighter grey than symbol margins.
        CodeEditorFill(dc, cell, (margin.mask & SC_MASK_FOLDERS) ? RGB(240, 240, 240) : RGB(232, 232, 232));
        // Every marker set both on the line and in the margin mask is drawn into the same cell.
        // Background markers are left out because they already coloured the line.
        for (int k = 0; k < 32; ++k)
            if ((markers & margin.mask & (1u << k)) && m_markers[k].symbol != SC_MARK_BACKGROUND)
                PaintMarker(dc, m_markers[k], cell);
    }
}

void CodeEditor::Paint(HDC dc, const RECT& area)
{
    Measure();
    const RECT text = TextRect();
    RECT client;
    GetClientRect(m_hwnd, &client);
    // Converts the invalid area to row indices, rounding the last one up; e.g. height 16, top 40,
    // bottom 100 from text.top 0 gives rows 2 to 7.
    const long first = std::max<long>(0, (area.top - text.top) / std::max(1, m_lineHeight));
    const long last = (area.bottom - text.top + m_lineHeight - 1) / std::max(1, m_lineHeight);
    for (long k = first; k <= last; ++k)
    {
        // Row indices count from the top visible line.
        const long line = m_topLine + k;
        const int y = static_cast<int>(text.top + k * m_lineHeight);
        // Rows starting at or past the text area's bottom are not drawn.
        if (y >= text.bottom)
            break;
        // The first row past the document fills everything below it at once and ends the loop.
        if (line >= static_cast<long>(m_doc.LineCount()))
        {
            // Below the text: the margins' and the text's backgrounds.
            int mx = 0;
            for (int m = 0; m < 5; ++m)
            {
                if (m_margins[m].width <= 0)
                    continue;
                const COLORREF c = m_margins[m].numbers && m == 0          ? m_styles[STYLE_LINENUMBER].back
                                   : (m_margins[m].mask & SC_MASK_FOLDERS) ? RGB(240, 240, 240)
                                                                           : RGB(232, 232, 232);
                CodeEditorFill(dc, RECT{mx, y, mx + m_margins[m].width, static_cast<int>(text.bottom)}, c);
                mx += m_margins[m].width;
            }
            CodeEditorFill(dc, RECT{text.left, y, text.right, text.bottom}, m_styles[STYLE_DEFAULT].back);
            break;
        }
        PaintLine(dc, static_cast<size_t>(line), y, text);
    }
    // The corner between the scroll bars.
    CodeEditorFill(dc, RECT{text.right, text.bottom, client.right, client.bottom}, RGB(240, 240, 240));
}

// ---------------------------------------------------------------------------
} // namespace gf::codeedit
