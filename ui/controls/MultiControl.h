#pragma once
// The parameter editor: one custom-drawn child window of up to 30 typed rows,
// one per parameter record of a flow object or group. Owners fill it from a
// parameter list (CGraphParameter::FillPanel) and read it back
// (CGraphParameter::ReadFromPanel) through the row accessors.
//
// Row types are the parameter types (TYPE_SLIDER ... TYPE_IMGFILEBROWSER of
// flow/GraphConstants.h) and the editor's own kHorizontalOneOfMany; a stored
// type of kDisabledOffset or more is that type disabled (drawn greyed, ignores
// input), kPlaceholder a placeholder that takes no room. Every paint lays the
// rows out from the top and keeps each row's hit rectangle for the input
// handlers.
//
// Every change reaches the parent window as a posted WM_HSCROLL whose lParam is
// the control's window: low word 5 while a value is changing, 8 when a change
// is complete. The high word is the truncated value of the row pressed with the
// left button (its low 16 bits), 0 when no row is pressed; so after typing, an
// in-place editor or a pop-up it is 0 and the owner reads the rows back. The
// in-place editors' live text changes update their row silently; only the end
// of the edit is reported (code 8).

#include "flow/MultiControlInterface.h"
#include "platform/base/Collections.h"
#include "platform/base/String.h"
#include "platform/gdi/DC.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/Wnd.h"

#include <vector>

class CISImageEx;

class CMultiControl : public CWnd, public IMultiControl
{
    DECLARE_DYNCREATE(CMultiControl)
public:
    static constexpr int kRows = kMaxRows;
    static constexpr UINT kControlId = 123456;
    static constexpr BYTE kPlaceholder = 100;
    static constexpr BYTE kDisabledOffset = 150;
    // A row type of the editor's own beside the parameter types: a one-of-many
    // whose items stand side by side in one line.
    static constexpr BYTE kHorizontalOneOfMany = 24;

    CMultiControl();
    ~CMultiControl() override;

    // Creates the child window (control id 123456) over rect of parent and shows it.
    BOOL CreateChild(const RECT& rect, CWnd* parent);

    // IMultiControl
    void SetRowCount(int n) override;
    int GetRowCount() const override { return m_nRowCount; }
    void SetRowMarked(int row, BYTE marked) override;
    void SetRow(int row, LPCTSTR text, double value, double min, double max, BYTE type,
                double special) override;
    void SetValue(int row, double value) override;
    double GetValue(int row) const override;
    BYTE GetRowType(int row) const override;
    CString GetRowText(int row) const override;
    double GetRowSpecial(int row) const override;

    double GetRowValue(int row) const { return GetValue(row); }
    double GetCurrentValue() const { return GetValue(m_nCurrentRow); }
    void SetCurrentRow(int row);
    // The text beside a slider's label: "%d", "%.2f" or "%.3f" by range and
    // special; empty for other types and rows not in use.
    CString GetValueText(int row) const;
    // Which rows the switch rows (TYPE_CHECKBOX, TYPE_CHECKBOXDISABLENEXT and
    // TYPE_CHECKBOXDISABLENEXTUNTIL) enable.
    void UpdateEnabledRows();
    // In range, not a placeholder, window enabled, enabled by the switches and
    // not stored disabled.
    BOOL IsRowEnabled(int row) const;
    // The knob of an exponential, gamma or logarithmic slider moved to p: the knob position is kept
    // and the value follows, rounded to hundredths where the mapping is a power.
    void SetPositionFromDrag(int row, double p);
    void EnsureCurrentRowVisible();
    void Redraw();

    // Input. The owner forwards its WM_MOUSEWHEEL here (screen point); FALSE
    // when the control is hidden, disabled or not under the point.
    BOOL HandleMouseWheel(UINT flags, short delta, POINT screen);
    // The row whose group button was clicked last, or -1; reading clears it.
    int TakeChangedRow();
    // Typing a number into the current slider row.
    BOOL PreTranslateMessage(MSG* msg) override;
    // Font names offered by font rows: "Default", then the installed families.
    void LoadFontList();
    // Moves an image row's list by `step` entries within its files.
    void ScrollImageList(int row, int step);

    // Image rows. The file an image list row shows: the path when it exists, else
    // the image folder's file of that name (any case), else "Missing: <name>";
    // also lists the image folder's pictures into m_arrImageFiles.
    CString ResolveImageFile(const CString& path);
    // Selects the entry of an image list row that is its text and scrolls to it.
    void SelectBrowserEntry(int row);
    // The file picker of an image row: mode 10 chooses a program, 100 is an
    // image list row's, anything else an image file row's.
    void PickImageFile(int mode, int row);
    // The ".tmb" thumbnail file of an image.
    CString GetThumbnailPath(const CString& path) const;
    static BOOL FileExists(const CString& path);
    // The folder of the thumbnails when the owner set none: the per-user "Thumbnails".
    static CString DefaultThumbFolder();
    // The picker's question; FALSE when cancelled. Tests answer it.
    virtual BOOL AskImageFile(int mode, CString* chosen);
    // The thumbnail of one list entry, made and cached when missing or older than its image.
    BOOL LoadThumbnail(const CString& path, CISImageEx* thumb);
    void DrawImageBrowser(CDC* dc, int row, const RECT& list, BOOL greyed);
    void DrawBrowserEntry(CDC* dc, int row, int entry, const RECT& cell, BOOL greyed);
    void DrawBrowserCell(CDC* dc, const RECT& cell, const CString& path, BOOL enabled);
    void DrawImageGreyed(CDC* dc, const CISImageEx* image, POINT topLeft);
    // Posts WM_HSCROLL with `code` to the parent.
    void NotifyParent(int code);

    // The stored type without the disabled offset.
    int BaseType(int row) const;

    // Lays out and draws every row into dc over the client rectangle (the
    // background is the caller's); keeps the hit rectangles, the group button's
    // and the scroll thumb's rectangles and the scroll range.
    void DrawRows(CDC* dc, const RECT& client);
    // One slider track at (x, y), `width` wide. Styles: 0 plain, 1 compact, 2 hue
    // strip, 3 tinted, 4 hue strip shifted by the value in degrees; phase rolls
    // the grooves while the knob is dragged.
    void DrawSliderTrack(CDC* dc, int x, int y, int width, double value, double min, double max, BOOL enabled,
                         int style, int phase = 0);
    void DrawCheckBox(CDC* dc, const RECT& row, int right, const CString& text, BOOL ticked, BOOL greyed);
    void DrawButton(CDC* dc, CString caption, int x, int y, int width, int height, BOOL enabled,
                    BOOL pressed);
    // The hue spectrum of a slider track, cached by width (3 bytes a pixel, R G B).
    void BuildHueStrip(int width);

    // Rows: parallel arrays of kRows entries.
    RECT m_rcRow[kMaxRows]{};
    // The whole of a row as drawn: its hit rectangle and, for a slider, the label
    // line above the track. A select-only control selects the row by it.
    RECT m_rcRowArea[kMaxRows]{};
    double m_dMin[kMaxRows]{};
    double m_dMax[kMaxRows]{};
    double m_dSpecial[kMaxRows]{};
    POINT m_ptPress[kMaxRows]{};
    POINT m_ptDrag[kMaxRows]{};
    CString m_strText[kMaxRows];
    BYTE m_nType[kMaxRows]{};
    BYTE m_bEnabled[kMaxRows]{};
    BYTE m_bMarked[kMaxRows]{};
    double m_dValue[kMaxRows]{};

    int m_nRowCount = 1;
    int m_nCurrentRow = 0;
    CString m_strImageFolder;
    CString m_strThumbFolder;
    COLORREF m_clrBack = 0x968984;
    COLORREF m_clrLabelBack = 0x645550;
    COLORREF m_clrLabelText = 0xC8C8C8;
    int m_nGroupButton = 0; // 0 none, 1 plus, 2 minus
    BOOL m_bHighlightCurrent = FALSE;
    BOOL m_bSelectOnly = FALSE;
    int m_nSliderRowHeight = 40;
    int m_nCellHeight = 40;
    int m_nScroll = 0;    // 0 or negative
    int m_nScrollMin = 0; // computed by each paint
    int m_nButtonRow = -1;
    int m_nFlashRow = -1;
    int m_nFlashTicks = 0;
    int m_nPressedRow = -1;
    int m_nHoverRow = -1;
    int m_nTypingRow = -1;
    CString m_strTyped;
    BOOL m_bTypingFresh = FALSE;
    double m_dTypingSaved = 0;
    int m_nExpandedRow = -1;
    double m_dDragStart = 0;
    int m_nFileButtonRow = -1;
    int m_nColorRow = -1;
    int m_nEditRow = -1;
    int m_nComboRow = -1;
    int m_nChangedRow = -1;
    int m_nThumbGrab = 0;
    // Image rows: the listed files of m_strImageFolder and the list's scroll position.
    CStringArray m_arrImageFiles;
    int m_nFirstEntry = 0;
    int m_nFirstVisibleEntry = 0;
    CStringArray m_arrFonts;
    std::vector<BYTE> m_HueStrip;
    int m_nHueStripWidth = 0;

    // Input state read by the drawing.
    BOOL m_bDragging = FALSE;
    int m_nStepperHalf = 0; // 1 left, 2 right half of a stepper pressed
    BOOL m_bScrollHover = FALSE;
    BOOL m_bScrollDrag = FALSE;
    RECT m_rcGroupButton{};
    RECT m_rcThumb{};

    SIZE m_szCreated{};
    CWnd* m_pParent = nullptr;

protected:
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnEraseBkgndMessage(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    LRESULT OnRButtonDown(WPARAM, LPARAM);
    LRESULT OnMouseWheelMessage(WPARAM, LPARAM);
    LRESULT OnTimerMessage(WPARAM, LPARAM);
    LRESULT OnInplaceChange(WPARAM, LPARAM);
    LRESULT OnInplaceEndEdit(WPARAM, LPARAM);
    LRESULT OnInplaceSelect(WPARAM, LPARAM);
    LRESULT OnColorSelected(WPARAM, LPARAM);
    void OnWheel(short delta, POINT screen);
    DECLARE_MESSAGE_MAP()

private:
    BOOL WindowEnabled() const;
    void ClickRow(int row, POINT p, BOOL ctrl);
    void StartDrag(int row, POINT p);
    void SetPadFromPoint(int row, POINT p, BOOL ctrl);
    void StartTyping(int row);
    void EndTyping();
    // One key while typing: digits, '-' and '.' extend the number, Backspace
    // shortens it, Enter keeps it and Esc restores the value from before.
    void TypeKey(UINT vk);
    double TypedNumber() const;
    void OpenEdit(int row, const RECT& rect, const CString& text, BOOL numeric, BOOL multiline);
    void OpenCombo(int row, const CStringArray& items, int current);
    void OpenColorPopup(int row);
    // Takes the text of an in-place edit into its row; `final` applies the end-of-edit limits.
    void TakeEditText(int row, LPCTSTR text);
    // The number being typed over a slider's value text.
    void DrawTypingBox(CDC* dc, int Y, int W);
    // The painters of the rows, one for each kind of row: each draws `row` at Y,
    // seven pixels below where its room begins, W wide, sets the row's hit
    // rectangle and returns the height of its room. DrawRow picks the painter by
    // the row's type; -1 for a type that is no row's.
    int DrawRow(CDC* dc, int row, const RECT& client, int Y, int W, BOOL greyed);
    int DrawSliderRow(CDC* dc, int row, int type, int Y, int W, BOOL greyed);
    int DrawSwitchRow(CDC* dc, int row, int Y, int W, BOOL greyed);
    int DrawLabelRow(CDC* dc, int row, int Y, int W, BOOL greyed);
    int DrawOneOfManyRow(CDC* dc, int row, int Y, int W, BOOL greyed);
    int DrawRadioColumn(CDC* dc, int row, int Y, int W, BOOL greyed);
    int DrawColorRow(CDC* dc, int row, int Y, int W, BOOL greyed);
    int DrawFileRow(CDC* dc, int row, int Y, int W, BOOL greyed);
    int DrawImageRow(CDC* dc, int row, int Y, int W, BOOL greyed);
    int DrawEditRow(CDC* dc, int row, int Y, int W, BOOL greyed);
    int DrawIntegerRow(CDC* dc, int row, int Y, int W, BOOL greyed);
    int DrawComboRow(CDC* dc, int row, int Y, int W, BOOL greyed);
    int DrawFontRow(CDC* dc, int row, int Y, int W, BOOL greyed);
    // Text and multi-line edit rows wrap their text at wrapWidth.
    int DrawTextRow(CDC* dc, int row, int Y, int W, BOOL greyed, int wrapWidth);
    int DrawMultiEditRow(CDC* dc, int row, int Y, int W, BOOL greyed, int wrapWidth);
    int DrawPushButtonRow(CDC* dc, int row, int Y, int W, BOOL greyed);
    int DrawPadRow(CDC* dc, int row, int type, int Y, int W, BOOL greyed);
    int DrawClosedPadRow(CDC* dc, int row, int Y, int W, BOOL greyed);
    int DrawSpaceRow(int row, int Y, int W);
    // The boxed one-line field of edit and number rows: r widened by 2 above and below.
    void DrawFieldBox(CDC* dc, const RECT& r, const CString& text, BOOL greyed);
    // The tints of the current row and of the row the wheel stepped.
    void DrawRowTints(CDC* dc, int count);
    void DrawChoiceItem(CDC* dc, const RECT& item, const CString& caption, BOOL selected, BOOL boxed,
                        BOOL greyed, int right);
    void DrawRadioBox(CDC* dc, int x, int top, BOOL selected, BOOL greyed, COLORREF ink);
    void DrawCombo(CDC* dc, int row, const RECT& r, int W, const CString& caption, BOOL greyed, BOOL stepper,
                   COLORREF arrow);
    void DrawPositionPad(CDC* dc, int row, const RECT& r, BOOL greyed);
    void DrawBallPad(CDC* dc, int row, int type, const RECT& r);
    void DrawRoundBox(CDC* dc, const RECT& r, COLORREF fill, COLORREF pen);
    void DrawRowMarks(CDC* dc, int row, int W);
    void DrawScrollBar(CDC* dc, const RECT& client);
    void DrawLinkArrow(CDC* dc, const RECT& client);
    void DrawFileButton(CDC* dc, const RECT& r, BOOL held, BOOL greyed, COLORREF ink, COLORREF heldFill);
    void ClickImageRow(int row, POINT p);
    void ScrollListTo(int row, POINT p);
};
