/*
 * Declares the editor object behind one window, holding the document, the lexer, the caret and
 * anchor, per-style colours and fonts, markers, indicators, margins and the scroll state. Window
 * messages come in through WindowMessage and editor messages through Message, which passes each
 * number to the family handlers in turn until one of them answers. Edits go through InsertText,
 * EraseText and ReplaceSelection. Painting reads the styles and the cached line height, ascent and
 * character width, and m_metricsDirty flags when those are stale.
 */
#pragma once
// The window behind the class "Scintilla": the text, the caret and selection,
// the styles, markers, indicators and margins, keyboard and mouse input,
// scrolling and painting. Reached through window messages or, without the
// queue, through the direct-call function (SCI_GETDIRECTFUNCTION) with the
// object as the direct pointer (SCI_GETDIRECTPOINTER).

#include "platform/codeedit/CodeDocument.h"
#include "platform/codeedit/CodeEdit.h"
#include "platform/codeedit/CppLexer.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Window.h"

#include <optional>
#include <string>
#include <vector>

namespace gf::codeedit
{
class CodeEditor
{
public:
    explicit CodeEditor(HWND hwnd);
    ~CodeEditor();
    // Copying is deleted because SCI_GETDIRECTPOINTER hands out this object's address, and m_fonts
    // holds GDI fonts that a copy would share.
    CodeEditor(const CodeEditor&) = delete;
    CodeEditor& operator=(const CodeEditor&) = delete;

    // An editor message (SCI_*); 0 for numbers the control does not know.
    sptr_t Message(unsigned int message, uptr_t wParam, sptr_t lParam);
    // A window message; false when the default procedure should take it.
    bool WindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // The function SCI_GETDIRECTFUNCTION returns; ptr is the value SCI_GETDIRECTPOINTER returned,
    // which is this object.
    static sptr_t DirectFunction(sptr_t ptr, unsigned int message, uptr_t wParam, sptr_t lParam);

private:
    // Timer id for the caret blink: RestartCaret sets it, WM_KILLFOCUS and a zero caret period
    // kill it, and WM_TIMER acts only when wParam equals it.
    static constexpr UINT_PTR kCaretTimer = 1;
    // Used by PositionFromPoint and EnsureCaretVisible when converting between pixels and text
    // columns.
    static constexpr int kTextPadding = 1; // pixels between the margins and the text

    // Looks and font of one style number; the style messages reset hfont to nullptr whenever a
    // font attribute changes.
    struct Style
    {
        COLORREF fore = RGB(0, 0, 0);
        COLORREF back = RGB(255, 255, 255);
        bool bold = false;
        bool italic = false;
        bool underline = false;
        int size = 10;
        std::u16string font = u"Courier";
        HFONT hfont = nullptr;
    };
    // One created font together with the attributes it was made from.
    struct FontEntry
    {
        int size;
        bool bold;
        bool italic;
        bool underline;
        std::u16string face;
        HFONT font;
    };
    // Symbol and colours for one of the 32 marker numbers; each line's marker bits index
    // m_markers.
    struct Marker
    {
        int symbol = SC_MARK_CIRCLE;
        COLORREF fore = RGB(0, 0, 0);
        COLORREF back = RGB(255, 255, 255);
    };
    // Drawing settings for one indicator number; the messages clamp both alphas to 0..255.
    struct Indicator
    {
        int style = INDIC_PLAIN;
        COLORREF fore = RGB(0, 0, 0x7F);
        int alpha = 30;
        int outlineAlpha = 50;
    };
    // One margin column: width in pixels (0..4000 via SCI_SETMARGINWIDTHN); a click in a sensitive
    // margin sends SCN_MARGINCLICK, otherwise it starts a line selection.
    struct Margin
    {
        int width = 0;
        uint32_t mask = 0;
        bool sensitive = false;
        bool numbers = false;
    };

    // The editor messages by family: each answers the messages it knows, nullopt for the rest.
    std::optional<sptr_t> TextMessage(unsigned int message, uptr_t wParam, sptr_t lParam);
    std::optional<sptr_t> SelectionMessage(unsigned int message, uptr_t wParam, sptr_t lParam);
    std::optional<sptr_t> EditMessage(unsigned int message, uptr_t wParam, sptr_t lParam);
    std::optional<sptr_t> IndentMessage(unsigned int message, uptr_t wParam, sptr_t lParam);
    std::optional<sptr_t> SearchMessage(unsigned int message, uptr_t wParam, sptr_t lParam);
    std::optional<sptr_t> MarkerMessage(unsigned int message, uptr_t wParam, sptr_t lParam);
    std::optional<sptr_t> StyleMessage(unsigned int message, uptr_t wParam, sptr_t lParam);
    std::optional<sptr_t> IndicatorMessage(unsigned int message, uptr_t wParam, sptr_t lParam);
    std::optional<sptr_t> MarginMessage(unsigned int message, uptr_t wParam, sptr_t lParam);
    std::optional<sptr_t> LexerMessage(unsigned int message, uptr_t wParam, sptr_t lParam);

    // Text edits with the caret and notifications kept in step.
    void InsertText(size_t pos, std::string_view text, bool coalesce);
    void EraseText(size_t pos, size_t length);
    void AfterChange(const CodeDocument::Change& change, int performed);
    void ReplaceSelection(std::string_view text, bool coalesce);
    void Notify(SCNotification& scn, UINT code);
    void NotifyChar(int ch);
    // The whole document is relexed as Relex(0, m_doc.LineCount()).
    void Relex(size_t firstLine, size_t lastLine);
    void UndoRedo(bool redo);

    // Caret and selection.
    size_t SelStart() const { return std::min(m_anchor, m_caret); }
    size_t SelEnd() const { return std::max(m_anchor, m_caret); }
    // Callers that must not move the view, such as SCI_SETTEXT, SCI_SETCURRENTPOS and overtype,
    // pass scroll = false.
    void SetSelection(size_t anchor, size_t caret, bool scroll = true);
    // extend is true when the anchor stays put, as with Shift held or during a mouse drag.
    void MoveCaret(size_t pos, bool extend);
    size_t NextPosition(size_t pos) const;
    size_t PreviousPosition(size_t pos) const;
    size_t WordStartBefore(size_t pos) const;
    size_t WordEndAfter(size_t pos) const;
    // Column times m_charWidth gives the caret's x in EnsureCaretVisible; PositionFromColumn maps
    // a column back to a position.
    int Column(size_t pos) const;
    size_t PositionFromColumn(size_t line, int column) const;
    int LineIndentation(size_t line) const;
    size_t LineIndentPosition(size_t line) const;
    void SetLineIndentation(size_t line, int indent);
    // Returns the match position, or a negative value when nothing is found; callers test found >=
    // 0.
    long FindText(size_t from, size_t to, std::string_view what, int flags) const;
    long BraceMatch(size_t pos) const;
    std::string EolString() const;
    void ConvertEols(int mode);

    // Clipboard.
    void Copy();
    void Paste();
    bool CanPaste() const;

    // Keyboard and mouse.
    bool KeyDown(UINT vk);
    void Char(char16_t ch);
    void MouseDown(POINT pt, bool shift, bool dbl);
    void MouseMove(POINT pt);
    size_t PositionFromPoint(POINT pt) const;

    // Layout, scrolling and painting.
    void Layout();
    RECT TextRect() const;
    int MarginsWidth() const;
    int VisibleLines() const;
    void ScrollTo(long topLine, long xOffset);
    void UpdateScrollBars();
    void EnsureCaretVisible();
    void InvalidateLines(size_t first, size_t last);
    void RestartCaret();
    HFONT Font(int style);
    void Measure();
    void Paint(HDC dc, const RECT& area);
    void PaintLine(HDC dc, size_t line, int y, const RECT& text);
    void PaintMarker(HDC dc, const Marker& marker, const RECT& cell);

    HWND m_hwnd;
    HWND m_vbar = nullptr;
    HWND m_hbar = nullptr;
    CodeDocument m_doc;
    CppLexer m_lexer;
    int m_lexerId = SCLEX_NULL;
    // m_caret and m_anchor are byte positions; the selection runs between them in either order, so
    // SelStart and SelEnd sort them.
    size_t m_caret = 0;
    size_t m_anchor = 0;
    // -1 means no remembered column; vertical moves set it and every other key clears it, so
    // repeated Up and Down keep aiming at the same column across short lines.
    int m_desiredColumn = -1;
    // The target range set by SCI_SETTARGETSTART/END and updated by replace and search-in-target.
    size_t m_targetStart = 0;
    size_t m_targetEnd = 0;
    // Only SCI_SEARCHINTARGET reads this; SCI_FINDTEXT takes its flags from wParam.
    int m_searchFlags = 0;
    // One of 0..2; SCI_SETEOLMODE ignores other values.
    int m_eolMode = SC_EOL_CRLF;
    int m_tabWidth = 8;
    int m_indent = 0;
    bool m_useTabs = true;
    bool m_overtype = false;
    Style m_styles[STYLE_MAX + 1];
    std::vector<FontEntry> m_fonts; // owns the fonts the styles point at
    // 32 markers, one bit each in a line's uint32_t marker mask.
    Marker m_markers[32];
    Indicator m_indicators[INDIC_MAX + 1];
    // The indicator that SCI_INDICATORFILLRANGE and SCI_INDICATORCLEARRANGE act on.
    int m_indicatorCurrent = 0;
    // Five margins laid out from x = 0 in index order; their widths sum to MarginsWidth.
    Margin m_margins[5];
    // The Set flags come from wParam of SCI_SETSELFORE and SCI_SETSELBACK.
    bool m_selForeSet = false;
    COLORREF m_selFore = RGB(255, 255, 255);
    bool m_selBackSet = true;
    COLORREF m_selBack = RGB(192, 192, 192);
    // Blink period in milliseconds, clamped to 0..60000; 0 stops the blink timer.
    int m_caretPeriod = 500;
    bool m_caretShown = true;
    bool m_focused = false;
    // Brace highlight positions from SCI_BRACEHIGHLIGHT; -1 means none.
    long m_braceA = -1;
    long m_braceB = -1;
    int m_modEventMask = 0xFFFFF;
    // First visible line, and horizontal scroll in pixels.
    long m_topLine = 0;
    long m_xOffset = 0;
    // Pixel width of the horizontal scroll range; EnsureCaretVisible widens it when the caret runs
    // past it.
    int m_scrollWidth = 2000;
    // Defaults until measured.
    int m_lineHeight = 15;
    int m_ascent = 12;
    int m_charWidth = 8;
    bool m_metricsDirty = true;
    bool m_dragging = false;
    // Set by a click in an insensitive margin: MouseMove then selects whole lines from
    // m_lineDragAnchor.
    bool m_lineDrag = false;
    size_t m_lineDragAnchor = 0;
    // High half of a UTF-16 pair, held by Char until its low half arrives.
    char16_t m_highSurrogate = 0;
};
} // namespace gf::codeedit
