#pragma once
// CGraphControl: what the workspace controls share (Slider, Switch, the two
// Knobs, Switch Bypass and Recall Parameters): the pressed flag that a press on
// the face's active band sets and the mouse-up hands to the flow, and the
// pieces their faces have in common. The control value and the binding live in
// the object record (CGraphNode); none of these classes stores data of its own.
//
// Values change only on the UI thread (mouse, wheel, parameter edits); the flow's
// worker reads them at its next run.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

// The link-group list of the Slider and the Knob: 0 none, 1 to 4 groups A to D.
inline constexpr const char16_t* kLinkGroupList =
    u"No Linked Group |Link with Group A |Link with Group B|Link with Group C|Link with Group D";

// The frame of a binding control: input 1, no output, the "binding" tag, the binding and
// user-interface flags, and the control's own category, box size and colour.
constexpr NodeFrame BindingControlFrame(BYTE category, int width, int height, COLORREF box)
{
    return {.category = category,
            .tags = u"binding",
            .outputs = 0,
            .width = width,
            .height = height,
            .box = box,
            .flags = NodeFlag::HelperObject | NodeFlag::BindingValues};
}

class CGraphControl : public CGraphNode
{
public:
    // Row 0 of the binding controls: the list of the bound object's parameters.
    enum
    {
        kRowBoundList,
    };

    CGraphControl(LPCTSTR name, LPCTSTR description, LPCTSTR keyword);

    // Processing does nothing and succeeds.
    int Process(CQuickBitmap* input) override;
    // Hands the pressed flag to the flow (non-zero: the value is passed on and the
    // flow re-run) and clears it.
    int OnMouseUp(CPoint point) override;

    // The first colour of a link group 1..4 (A to D), 0 for none.
    static COLORREF LinkGroupColor(int group);
    // Each channel raised by `by`, at most 255.
    static COLORREF RaiseColor(COLORREF c, int by);
    // A double truncated towards zero, saturated to the int range; NaN gives 0.
    static int TruncToInt(double v);
    // +1 for a wheel turn towards the user (negative as a 16-bit delta), -1 away, 0 none.
    static int WheelDirection(int delta);

protected:
    // The binding controls: their frame (BindingControlFrame), the value row and the
    // link-group row (-1 for none).
    void InitBindingControl(const NodeFrame& frame, int valueRow, int linkGroupRow);
    // The value row takes the range of whatever parameter the control is bound to;
    // called once the rows are added.
    void LetValueRowFollowBinding();

    // A press: the pressed flag is set when the pointer lies strictly between
    // top units below the box's top and bottomInset units above its bottom.
    bool PressInBand(CPoint point, int top, int bottomInset = 0);
    // The switch mouse-move: 1 while pressed, nothing changes.
    int SwitchMouseMove() const { return m_bPressed ? 1 : 0; }

    // The link group 1..4 chosen in the link-group row; 0 without one.
    int GetLinkGroup() const;
    // The item of row 0 the control is bound to; a check-box item loses its
    // "(On/Off)" mark (its first 8 characters) and reports that it had one.
    CString BoundItem(bool* onOff = nullptr) const;
    // The bound item, a check-box item followed by " (On)" at exactly 1, else " (Off)".
    CString BoundTitleWithState() const;
    // Range and special of the value row; 0, 100 and 0 without one.
    void GetValueRange(double& min, double& max, double& special) const;
    // The bound value min + (max - min) * control value, in single precision.
    float GetBoundNumber(double min, double max) const;
    // The bound value as text: a whole number when the value row's range reaches
    // 100 or the row holds whole numbers, else two decimals; with threeWithinOne,
    // three decimals for a span of 1 or less.
    CString FormatBoundValue(bool threeWithinOne) const;
    // The value row takes the control value as a fraction of its range.
    void SetValueRowFromControl() { SetParamNormalized(m_nValueParam, m_dControlValue); }

    // A tag drawn as for the box shifted right by dx and up by dy window pixels.
    void DrawShiftedTag(CDC* dc, const CString& text, int sx, int sy, int dx, int dy, COLORREF fill,
                        COLORREF textColor, float z);
    // The switch pill under the title band: on (exactly 1) shows "ON" with the handle
    // at the right, otherwise "OFF" with it at the left; filled with onColor when lit.
    void DrawSwitchPill(CDC* dc, int sx, int sy, bool on, bool lit, COLORREF onColor, bool selected, float z);

    int m_bPressed = 0;
    // The pointer (or its offset in the box) at the last press or move; not read.
    CPoint m_ptPointer;
};
