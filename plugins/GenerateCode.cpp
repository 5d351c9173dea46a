/*
 * A dialog where the user lays out the rows, flags, colours and size of a plug-in object and then
 * generates its source through CSourceGenerator::GeneratePlugin. The member fields (row text,
 * value, minimum, maximum, special, type, check mode and count, variable name) mirror the panel
 * row that is selected. Edits reach OnCommand, which updates a field and has StoreRow write it
 * into the m_wndRows panel. Panel notifications go through OnPanelNotify to LoadCurrentRow, which
 * reads the row back and rewrites every control with WriteAll. m_bWriting is set around those
 * writes so their EN_CHANGE echoes are ignored. m_desc holds the object-wide settings, which feed
 * RefreshPreview's sample node and, together with the panel rows, Description.
 */
#include "plugins/GenerateCode.h"

#include "flow/GraphConstants.h"
#include "objects/common/UserData.h"
#include "platform/files/Profile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UpDown.h"
#include "resources/DialogItems.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Added to the type combo in this order, and DDX_CBIndex stores the combo index straight into
// m_nRowType, which is then compared with the TYPE_ constants; the order must therefore match
// their numbering.
const char16_t* const kTypeNames[] = {
    u"Slider", u"Check Box", u"Label Text", u"Radio Buttons", u"Color Selector", u"Image File",
    u"Check Box + Enable All Following", u"Label Edit Box", u"Combo Box", u"Font Combo", u"Multi-line Text",
    u"Exponential Slider", u"Push Button", u"Gamma Slider", u"Logaritmic Slider", u"Position Control",
    u"Integer Input", u"Multiline Edit Box", u"Check Box + Enable All / Until", u"Horizontal Space",
    u"Position - Color Ball", u"Position - Color Cross", u"Position - Button Click", u"Image Browser"};

// The most rows AddRow accepts; it is also the upper end of the check-count spin range set in
// OnInitDialog.
constexpr int kMaxGeneratedRows = 29;
// The colour pickers made over the two colour frames.
constexpr int kBoxColourPicker = 1001, kTitleColourPicker = 1002;

// The three check-box types, whose special value packs the check mode and count (see StoreRow and
// LoadCurrentRow).
bool IsCheckType(int type)
{
    return type == TYPE_CHECKBOX || type == TYPE_CHECKBOXDISABLENEXT || type == TYPE_CHECKBOXDISABLENEXTUNTIL;
}

// A number with a fractional part cut to three decimals, toward zero.
double ThreeDecimals(double v)
{
    // Example: 2.71828 becomes trunc(2718.28) / 1000 = 2.718, and -1.23456 becomes -1.234; whole
    // numbers come back exactly, without the multiply.
    return v == std::trunc(v) ? v : std::trunc(v * 1000.0) / 1000.0;
}

CString NumberText(double v)
{
    CString text;
    // Whole values print with no decimal point (100.0 gives "100"); others use %g, which keeps six
    // significant digits, so 0.5 gives "0.5" and 1234567.5 gives "1.23457e+06".
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        text.Format(u"%d", static_cast<int>(v));
    else
        text.Format(u"%g", v);
    return text;
}

// The typed number, as the C library reads one; 0 when there is none.
int TypedInt(const CString& text)
{
    // Reads only the leading digits: "120px" gives 120, and "abc" or an empty string gives 0,
    // which BoxWidth and BoxHeight then clamp up to 20.
    return static_cast<int>(std::strtol(text.ToUtf8().c_str(), nullptr, 10));
}

// Variable names cannot hold spaces: "my value" becomes "my_value".
CString WithUnderscores(CString text)
{
    text.Replace(u' ', u'_');
    return text;
}
} // namespace

// Every WM_HSCROLL the dialog receives goes to OnPanelNotify, which reloads the selected panel row
// into the fields.
BEGIN_MESSAGE_MAP(CGenerateCode, CBlackDlg)
ON_MESSAGE(WM_HSCROLL, OnPanelNotify)
END_MESSAGE_MAP()

CGenerateCode::CGenerateCode(CWnd* parent)
    : CBlackDlg(IDD, parent), m_PreviewNode(u"Sample", u"This is a sample", u"library")
{
}

void CGenerateCode::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_GENCODE_CONTROLS_HEAD, m_wndHeads[0]);
    DDX_Control(dx, IDC_GENCODE_GLOBALS_HEAD, m_wndHeads[1]);
    DDX_Control(dx, IDC_GENCODE_FLAGS_HEAD, m_wndHeads[2]);
    DDX_Control(dx, IDC_GENCODE_CONTROL_TYPE, m_cbType);
    DDX_Control(dx, IDC_GENCODE_INPUTS, m_cbInputs);
    DDX_Control(dx, IDC_GENCODE_OUTPUTS, m_cbOutputs);
    DDX_Control(dx, IDC_GENCODE_CATEGORY, m_cbCategory);
    DDX_Control(dx, IDC_GENCODE_DRAW_CODE, m_cbDrawCode);
    DDX_Text(dx, IDC_GENCODE_CLASS_NAME, m_desc.className);
    DDX_CBIndex(dx, IDC_GENCODE_CONTROL_TYPE, m_nRowType);
    DDX_Radio(dx, IDC_GENCODE_NORMAL, m_nCheckMode);
    DDX_Text(dx, IDC_GENCODE_TEXT, m_strRowText);
    DDX_Text(dx, IDC_GENCODE_VARIABLE_NAME, m_strVariable);
    DDX_Text(dx, IDC_GENCODE_TITLE, m_desc.title);
    DDX_Text(dx, IDC_GENCODE_DESCRIPTION, m_desc.description);
    DDX_Text(dx, IDC_GENCODE_THUMBNAIL, m_desc.thumbnail);
    DDX_CBIndex(dx, IDC_GENCODE_INPUTS, m_desc.inputs);
    DDX_CBIndex(dx, IDC_GENCODE_OUTPUTS, m_desc.outputs);
    DDX_CBIndex(dx, IDC_GENCODE_CATEGORY, m_desc.category);
    DDX_CBIndex(dx, IDC_GENCODE_DRAW_CODE, m_desc.drawCode);
    // DDX_Check works on int, so the bool-like flags are copied into an int array, exchanged, and
    // copied back in the same order; the ids array must keep the index order of the flags.
    int flags[8] = {m_desc.fastProcess, m_desc.interactive, m_desc.helper, m_desc.binding,
                    m_desc.dummy,       m_desc.skipFinal,   m_desc.needSizeData, m_desc.longProcess};
    static const int ids[8] = {
        IDC_GENCODE_FAST_PROCESS,        IDC_GENCODE_INTERACTIVE, IDC_GENCODE_HELPER_OBJECT,
        IDC_GENCODE_BINDING_OBJECT,      IDC_GENCODE_DUMMY,       IDC_GENCODE_SKIP_IN_FINAL,
        IDC_GENCODE_NEEDS_SIZE_AND_ZOOM, IDC_GENCODE_LONG_PROCESS};
    for (int i = 0; i < 8; ++i)
        DDX_Check(dx, ids[i], flags[i]);
    m_desc.fastProcess = flags[0], m_desc.interactive = flags[1], m_desc.helper = flags[2];
    m_desc.binding = flags[3], m_desc.dummy = flags[4], m_desc.skipFinal = flags[5];
    m_desc.needSizeData = flags[6], m_desc.longProcess = flags[7];
    // The thumbnail flag makes the same int round trip as the flags above.
    int thumbnail = m_desc.drawThumbnail;
    DDX_Check(dx, IDC_GENCODE_DRAW_WITH_THUMBNAIL, thumbnail);
    m_desc.drawThumbnail = thumbnail != 0;
    DDX_Text(dx, IDC_GENCODE_WIDTH, m_strWidth);
    DDX_Text(dx, IDC_GENCODE_HEIGHT, m_strHeight);
    // The generator-mode radio group; OnOK stores this value in the profile.
    DDX_Radio(dx, IDC_GENCODE_PLUGIN, m_nMode);
}

// Every control into the state; numbers that cannot be read are 0.
void CGenerateCode::ReadAll()
{
    // Before the window exists there are no controls to read, so the state stays as it is.
    if (!GetSafeHwnd())
        return;
    UpdateData(TRUE);
    // The numeric edits are read outside DDX so that text that cannot be read gives 0 and raises
    // no validation error; the check count is truncated to an int.
    m_dValue = GetItemDouble(IDC_GENCODE_CURRENT_VALUE);
    m_dMin = GetItemDouble(IDC_GENCODE_MINIMUM_VALUE);
    m_dMax = GetItemDouble(IDC_GENCODE_MAXIMUM_VALUE);
    m_dSpecial = GetItemDouble(IDC_GENCODE_SPECIAL_VALUE);
    m_nCheckCount = static_cast<int>(GetItemDouble(IDC_GENCODE_CHECK_COUNT));
}

void CGenerateCode::WriteAll()
{
    if (!GetSafeHwnd())
        return;
    // UpdateData(FALSE) and the SetItemText calls raise EN_CHANGE, and OnCommand drops those while
    // this flag is set, so a half-written set of controls is never stored back into the row.
    m_bWriting = 1;
    UpdateData(FALSE);
    SetItemText(IDC_GENCODE_CURRENT_VALUE, NumberText(m_dValue));
    SetItemText(IDC_GENCODE_MINIMUM_VALUE, NumberText(m_dMin));
    SetItemText(IDC_GENCODE_MAXIMUM_VALUE, NumberText(m_dMax));
    SetItemText(IDC_GENCODE_SPECIAL_VALUE, NumberText(m_dSpecial));
    SetItemText(IDC_GENCODE_CHECK_COUNT, NumberText(m_nCheckCount));
    m_bWriting = 0;
}

BOOL CGenerateCode::OnInitDialog()
{
    CBlackDlg::OnInitDialog();
    // The combo index equals the position in kTypeNames.
    for (const char16_t* name : kTypeNames)
        m_cbType.AddString(name);
    // The inputs combo index is the input count (0 to 2) and the outputs combo index is the output
    // count (0 or 1), because DDX_CBIndex stores the index as the count.
    for (const char16_t* n : {u"0", u"1", u"2"})
        m_cbInputs.AddString(n);
    for (const char16_t* n : {u"0", u"1"})
        m_cbOutputs.AddString(n);
    for (const char16_t* n : {u"Effect", u"Building Block", u"UI Element"})
        m_cbCategory.AddString(n);
    for (const char16_t* n : {u"Simple Function", u"BreakDown", u"Manual"})
        m_cbDrawCode.AddString(n);
    // Generation writes plug-in source only.
    EnableItem(IDC_GENCODE_INTERNAL_CLASS, FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GENCODE_INTERNAL_CLASS), FALSE);

    // The panel takes the place of the hidden placeholder, in dialog client coordinates; without a
    // placeholder, r stays empty.
    RECT r{};
    if (HWND placeholder = ::GetDlgItem(m_hWnd, IDC_GENCODE_PREVIEW_FRAME))
    {
        ::GetWindowRect(placeholder, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&r), 2);
        ::ShowWindow(placeholder, SW_HIDE);
    }
    m_wndRows.m_bHighlightCurrent = TRUE;
    const CUserData data(CString(u"GlowFurnace"), 0);
    m_wndRows.m_strImageFolder = data.CreateFolder(CString(u"Textures"));
    m_wndRows.m_strThumbFolder = data.CreateFolder(CString(u"Thumbnails"));
    m_wndRows.CreateChild(r, this);
    // The panel starts with no rows; AddRow grows it one row at a time.
    m_wndRows.SetRowCount(0);

    // The pickers get ids 1001 and 1002, so their CPN_COLOURCHANGED notifications reach OnCommand
    // under those ids; the default colour starts equal to the current one.
    m_wndBoxColour.CreateOver(this, IDC_GENCODE_BOX_COLOR_FRAME, kBoxColourPicker);
    m_wndBoxColour.SetColor(m_desc.boxColor);
    m_wndBoxColour.SetDefaultColor(m_desc.boxColor);
    m_wndTitleColour.CreateOver(this, IDC_GENCODE_TITLE_COLOR_FRAME, kTitleColourPicker);
    m_wndTitleColour.SetColor(m_desc.titleColor);
    m_wndTitleColour.SetDefaultColor(m_desc.titleColor);
    // The CWndHandle temporary lives until the end of this statement, so the frame's CWnd pointer
    // is valid only during the call; a temporary object is detached without destroying the frame.
    CreateWndOverPlaceholder(&m_wndPreview, this,
                             CWndHandle(::GetDlgItem(m_hWnd, IDC_GENCODE_OBJECT_FRAME)).Get());
    // Pairs the spin with the check-count edit and limits it to 1..kMaxGeneratedRows.
    if (HWND spin = ::GetDlgItem(m_hWnd, IDC_GENCODE_CHECK_COUNT_SPIN))
    {
        ::SendMessage(spin, UDM_SETBUDDY,
                      reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_GENCODE_CHECK_COUNT)), 0);
        ::SendMessage(spin, UDM_SETRANGE32, 1, kMaxGeneratedRows);
    }
    // The controls are filled first; then the check controls are shown or hidden for the type, and
    // the preview is drawn from m_desc.
    WriteAll();
    ShowCheckControls();
    RefreshPreview();
    return TRUE;
}

void CGenerateCode::ShowCheckControls()
{
    // The selected panel row's type wins over the type combo whenever a row is selected.
    const int type = HasCurrentRow() ? m_wndRows.GetRowType(m_wndRows.m_nCurrentRow) : m_nRowType;
    const bool modes = type == TYPE_CHECKBOX || type == TYPE_CHECKBOXDISABLENEXTUNTIL ||
                       type == TYPE_CHECKBOXDISABLENEXT;
    // The count is hidden for the "disable next" type because StoreRow always gives that type a
    // count of 1.
    const bool count = type == TYPE_CHECKBOX || type == TYPE_CHECKBOXDISABLENEXTUNTIL;
    for (const int id : {IDC_GENCODE_NORMAL, IDC_GENCODE_CHECK_DISABLE, IDC_GENCODE_CHECK_ENABLE})
        ShowItem(id, modes ? SW_SHOW : SW_HIDE);
    for (const int id : {IDC_GENCODE_CHECK_COUNT, IDC_GENCODE_CHECK_COUNT_SPIN})
        ShowItem(id, count ? SW_SHOW : SW_HIDE);
}

int CGenerateCode::BoxWidth() const
{
    // Example: "" gives 20, "64" gives 64, and "350" gives 200.
    return std::clamp(TypedInt(m_strWidth), 20, 200);
}

int CGenerateCode::BoxHeight() const
{
    return std::clamp(TypedInt(m_strHeight), 20, 200);
}

void CGenerateCode::RefreshPreview()
{
    CGraphNode& node = m_PreviewNode;
    node.m_nWidth = BoxWidth();
    node.m_nHeight = BoxHeight();
    node.m_bHelper = m_desc.helper;
    node.m_bUpdateImmediately = m_desc.fastProcess;
    node.m_bBinding = m_desc.binding;
    node.m_bDummy = m_desc.dummy;
    node.m_bSkipFinal = m_desc.skipFinal;
    node.m_clrBox = m_desc.boxColor;
    node.m_clrText = m_desc.titleColor;
    // A combo with no selection can give a negative index; the counts stay at 0 or more.
    node.m_nInputs = std::max(0, m_desc.inputs);
    node.m_nOutputs = std::max(0, m_desc.outputs);
    node.m_strName = m_desc.title;
    node.m_strDescription = m_desc.description;
    // The preview points at the dialog's own node, so the pointer stays valid for as long as the
    // dialog does; it repaints only once its window exists.
    m_wndPreview.m_pNode = &node;
    m_wndPreview.m_nDrawMode = m_desc.drawThumbnail ? 1 : 0;
    if (m_wndPreview.GetSafeHwnd())
        m_wndPreview.Invalidate(FALSE);
}

void CGenerateCode::StoreRow(int row)
{
    // Rows outside the panel's capacity are ignored; the variable name is stored only if
    // m_desc.variableNames already has a slot for the row.
    if (row < 0 || row >= CMultiControl::kRows)
        return;
    if (row < static_cast<int>(m_desc.variableNames.size()))
        m_desc.variableNames[static_cast<size_t>(row)] = WithUnderscores(m_strVariable);
    // One list item or button caption per line of the text.
    CString label = m_strRowText;
    // CRLF pairs are replaced first, so the second pass finds only bare LFs; Replace returns its
    // count, so "A\r\nB\r\nC" becomes "A|B|C" with lineEnds = 2.
    const int lineEnds = label.Replace(u"\r\n", u"|") + label.Replace(u"\n", u"|");
    const int type = m_nRowType;
    if (IsCheckType(type))
    {
        const int count = type == TYPE_CHECKBOXDISABLENEXT ? 1 : m_nCheckCount;
        // Mode 0 (normal) gives 0, mode 1 gives -count and mode 2 gives +count; for example, mode
        // 1 with a count of 3 stores -3, and the "disable next" type always uses 1.
        m_dSpecial = m_nCheckMode == 0 ? 0 : m_nCheckMode == 1 ? -count : count;
        m_bWriting = 1;
        SetItemText(IDC_GENCODE_SPECIAL_VALUE, NumberText(m_dSpecial));
        m_bWriting = 0;
    }
    if (type == TYPE_ONEOFMANY || type == TYPE_COMBO || type == TYPE_PUSHBUTTON)
    {
        // With three lines, lineEnds is 2, so a radio or combo row gets max 2 (indexes 0..2) and a
        // push-button row gets 3, one per caption; a trailing newline counts as one more.
        m_dMax = type == TYPE_PUSHBUTTON ? lineEnds + 1 : lineEnds;
        m_bWriting = 1;
        SetItemText(IDC_GENCODE_MAXIMUM_VALUE, NumberText(m_dMax));
        m_bWriting = 0;
    }
    // The panel keeps the multi-line text with '|' separators.
    m_wndRows.SetRow(row, label, m_dValue, m_dMin, m_dMax, static_cast<BYTE>(type), m_dSpecial);
}

void CGenerateCode::LoadCurrentRow()
{
    const int row = m_wndRows.m_nCurrentRow;
    if (row < 0)
        return;
    // The other controls are read first; otherwise WriteAll's UpdateData(FALSE) would overwrite
    // their unsaved text with stale members.
    ReadAll();
    m_dValue = ThreeDecimals(m_wndRows.GetValue(row));
    m_dMin = ThreeDecimals(m_wndRows.m_dMin[row]);
    m_dMax = ThreeDecimals(m_wndRows.m_dMax[row]);
    m_dSpecial = ThreeDecimals(m_wndRows.GetRowSpecial(row));
    CString text = m_wndRows.GetRowText(row);
    // Undoes StoreRow's joining, so each '|' becomes a line in the multi-line edit.
    text.Replace(u"|", u"\r\n");
    m_strRowText = text;
    m_nRowType = m_wndRows.GetRowType(row);
    if (IsCheckType(m_nRowType))
    {
        // Decodes StoreRow's packing: -3 gives count 3 in mode 1, 4 gives count 4 in mode 2, and 0
        // gives mode 0 with count 0.
        if (m_dSpecial != 0)
        {
            m_nCheckCount = std::abs(static_cast<int>(m_dSpecial));
            m_nCheckMode = m_dSpecial > 0 ? 2 : 1;
        }
        else
        {
            m_nCheckCount = 0;
            m_nCheckMode = 0;
        }
    }
    // Without a stored slot, m_strVariable keeps its previous text.
    if (row < static_cast<int>(m_desc.variableNames.size()))
        m_strVariable = m_desc.variableNames[static_cast<size_t>(row)];
    WriteAll();
}

void CGenerateCode::AddRow()
{
    // The panel takes no more rows than the generator writes.
    if (m_nRowCount >= kMaxGeneratedRows)
        return;
    // ReadAll picks up the type chosen in the combo before the presets are applied; the variable
    // name is cleared so the new row does not take the previous one.
    ReadAll();
    m_strVariable.Empty();
    CString number;
    // The number comes from the selected row, not from the new row's position: with row 2
    // selected, a slider is labelled "Slider 3", and with no selection (-1) it gets 0.
    number.Format(u"%d", m_wndRows.m_nCurrentRow + 1);
    struct Preset
    {
        const char16_t* label;
        bool numbered;
        double value, min, max, special;
    };
    auto preset = [&](const Preset& p) {
        m_strRowText = p.numbered ? CString(p.label) + number : CString(p.label);
        m_dValue = p.value, m_dMin = p.min, m_dMax = p.max, m_dSpecial = p.special;
    };
    switch (m_nRowType)
    {
    case TYPE_SLIDER: preset({u"Slider ", true, 0, 0, 100, 0}); break;
    case TYPE_GAMMASLIDER: preset({u"Slider ", true, 0, 0, 255, 0}); break;
    case TYPE_LOGSLIDER: preset({u"Slider ", true, 0, 0.1, 100, 0}); break;
    case TYPE_CHECKBOX:
    case TYPE_CHECKBOXDISABLENEXT:
    case TYPE_CHECKBOXDISABLENEXTUNTIL: preset({u"Checkbox ", true, 0, 0, 1, 0}); break;
    case TYPE_LABEL: preset({u"Label ", true, 0, 0, 1, 0}); break;
    case TYPE_SPACE: preset({u"Space", false, 0, 0, 10, 0}); break;
    case TYPE_ONEOFMANY:
    case TYPE_COMBO: preset({u"Item One\r\nItem Two\r\nItem Three", false, 0, 0, 2, 0}); break;
    case TYPE_INTEGER: preset({u"Integer Number", false, 500, 0, 4000, 0}); break;
    case TYPE_COLOR: preset({u"Color ", false, 0, 0, 16777215, 9868167}); break;
    case TYPE_IMGFILE: preset({u"<file> ", false, 0, 0, 1, 0}); break;
    case TYPE_IMGFILEBROWSER: preset({u"<file> ", false, 0, 0, 0, 5}); break;
    case TYPE_EDIT: preset({u"text ", false, 0, 0, 1, 0}); break;
    case TYPE_FONTCOMBO: preset({u"Default ", false, 0, 0, 1, 0}); break;
    case TYPE_TEXT:
    case TYPE_MULTIEDIT:
        preset({u"Lorem ipsum dolor sit amet, consectetur adipisicing elit, sed do eiusmod tempor incididunt ut "
                u"labore et dolore magna aliqua.",
                false, 0, 0, 1, 0});
        break;
    default: break; // the other types keep the fields as they are
    }
    // The new last row is selected before StoreRow writes the preset fields into it;
    // LoadCurrentRow then shows that row as the panel holds it.
    ++m_nRowCount;
    m_wndRows.SetRowCount(m_nRowCount);
    m_wndRows.SetCurrentRow(m_nRowCount - 1);
    StoreRow(m_nRowCount - 1);
    m_wndRows.Redraw();
    LoadCurrentRow();
}

void CGenerateCode::RemoveCurrentRow()
{
    const int row = m_wndRows.m_nCurrentRow;
    if (row < 0 || row >= m_nRowCount)
        return;
    // Rows after the removed one move up by one: removing row 1 of 5 copies rows 2..4 into 1..3,
    // and the count becomes 4.
    for (int i = row; i + 1 < m_nRowCount; ++i)
    {
        m_wndRows.SetRow(i, m_wndRows.GetRowText(i + 1), m_wndRows.GetValue(i + 1), m_wndRows.m_dMin[i + 1],
                         m_wndRows.m_dMax[i + 1], m_wndRows.GetRowType(i + 1), m_wndRows.GetRowSpecial(i + 1));
        m_wndRows.m_bEnabled[i] = m_wndRows.m_bEnabled[i + 1];
    }
    --m_nRowCount;
    m_wndRows.SetRowCount(m_nRowCount);
    m_wndRows.Redraw();
}

void CGenerateCode::MoveCurrentRow(int step)
{
    // The step is -1 or +1 (Up or Down); a move past either end, or with no valid selection, does
    // nothing.
    const int row = m_wndRows.m_nCurrentRow, other = row + step;
    if (row < 0 || row >= m_nRowCount || other < 0 || other >= m_nRowCount)
        return;
    struct Row
    {
        CString text;
        double value, min, max, special;
        BYTE type, enabled;
    };
    auto take = [&](int i) {
        return Row{m_wndRows.GetRowText(i), m_wndRows.GetValue(i),        m_wndRows.m_dMin[i],     m_wndRows.m_dMax[i],
                   m_wndRows.GetRowSpecial(i), m_wndRows.GetRowType(i), m_wndRows.m_bEnabled[i]};
    };
    const Row a = take(row), b = take(other);
    // The ranges go first, so that each value lands within its new row's range.
    auto put = [&](int i, const Row& r) {
        m_wndRows.SetRow(i, r.text, r.min, r.min, r.max, r.type, r.special);
        m_wndRows.SetValue(i, r.value);
        m_wndRows.m_bEnabled[i] = r.enabled;
    };
    put(row, b);
    put(other, a);
    // The selection follows the moved row, and the fields and controls are reloaded from its new
    // position.
    m_wndRows.SetCurrentRow(other);
    LoadCurrentRow();
    m_wndRows.UpdateEnabledRows();
    m_wndRows.Redraw();
}

CSourceDescription CGenerateCode::Description() const
{
    // A copy: the size is clamped and the rows are rebuilt from the first m_nRowCount panel rows,
    // leaving the dialog state unchanged.
    CSourceDescription d = m_desc;
    d.width = BoxWidth();
    d.height = BoxHeight();
    d.rows.clear();
    for (int i = 0; i < m_nRowCount; ++i)
        d.rows.push_back(CSourceRow{m_wndRows.GetRowType(i), m_wndRows.GetRowText(i), m_wndRows.GetValue(i),
                                    m_wndRows.m_dMin[i], m_wndRows.m_dMax[i], m_wndRows.GetRowSpecial(i)});
    return d;
}

void CGenerateCode::OnOK()
{
    ReadAll();
    // The mode is saved before generation; the base OnOK is not called.
    WriteProfileInt(u"Settings", u"Generator", m_nMode);
    CSourceDescription d = Description();
    CSourceGenerator::GeneratePlugin(d);
    // Dummy and binding switch the helper setting on here too.
    m_desc.helper = d.helper;
    // Rewrites the controls so the helper check box shows the value that generation set.
    WriteAll();
    RefreshPreview();
}

LRESULT CGenerateCode::OnPanelNotify(WPARAM wParam, LPARAM lParam)
{
    LoadCurrentRow();
    // Check-control visibility is updated only when the selected row changes, not on every
    // notification.
    if (m_wndRows.m_nCurrentRow != m_nLastNotifiedRow)
    {
        m_nLastNotifiedRow = m_wndRows.m_nCurrentRow;
        ShowCheckControls();
    }
    return DefWindowProc(WM_HSCROLL, wParam, lParam);
}

BOOL CGenerateCode::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    // Ignores the echoes of WriteAll and StoreRow's own writes (see m_bWriting).
    if (m_bWriting && code == EN_CHANGE)
        return TRUE;
    const int current = m_wndRows.m_nCurrentRow;
    switch (id)
    {
    case IDC_GENCODE_ADD_NEW:
        AddRow();
        return TRUE;
    case IDC_GENCODE_REMOVE:
        RemoveCurrentRow();
        return TRUE;
    case IDC_GENCODE_UP:
        MoveCurrentRow(-1);
        return TRUE;
    case IDC_GENCODE_DOWN:
        MoveCurrentRow(1);
        return TRUE;
    case IDC_GENCODE_NORMAL:
    case IDC_GENCODE_CHECK_DISABLE:
    case IDC_GENCODE_CHECK_ENABLE:
        // ReadAll picks up the new check mode through DDX_Radio; StoreRow then packs it into the
        // row's special value.
        ReadAll();
        if (HasCurrentRow())
            StoreRow(current);
        m_wndRows.UpdateEnabledRows();
        m_wndRows.Redraw();
        return TRUE;
    case IDC_GENCODE_TEXT:
    case IDC_GENCODE_CURRENT_VALUE:
    case IDC_GENCODE_MINIMUM_VALUE:
    case IDC_GENCODE_SPECIAL_VALUE:
    case IDC_GENCODE_MAXIMUM_VALUE:
    case IDC_GENCODE_CHECK_COUNT:
        // Other notification codes from these edits fall through to the base class.
        if (code != EN_CHANGE)
            break;
        if (id == IDC_GENCODE_TEXT)
            m_strRowText = GetItemText(IDC_GENCODE_TEXT);
        else if (id == IDC_GENCODE_CURRENT_VALUE)
            m_dValue = GetItemDouble(IDC_GENCODE_CURRENT_VALUE);
        else if (id == IDC_GENCODE_MINIMUM_VALUE)
            m_dMin = GetItemDouble(IDC_GENCODE_MINIMUM_VALUE);
        else if (id == IDC_GENCODE_CHECK_COUNT)
            m_nCheckCount = static_cast<int>(GetItemDouble(IDC_GENCODE_CHECK_COUNT));
        else
        {
            double& held = id == IDC_GENCODE_SPECIAL_VALUE ? m_dSpecial : m_dMax;
            const double typed = GetItemDouble(id);
            // An unchanged number stores nothing; for example, typing "5.0" over "5" leaves the
            // row as it is.
            if (typed == held)
                return TRUE;
            held = typed;
        }
        if (HasCurrentRow())
            StoreRow(current);
        // Only a change to the check count also updates the panel's enabled rows.
        if (id == IDC_GENCODE_CHECK_COUNT)
            m_wndRows.UpdateEnabledRows();
        return TRUE;
    case IDC_GENCODE_VARIABLE_NAME:
        if (code != EN_CHANGE)
            break;
        // The underscored name is stored directly, but the edit keeps the text exactly as typed.
        m_strVariable = WithUnderscores(GetItemText(IDC_GENCODE_VARIABLE_NAME));
        if (HasCurrentRow() && current < static_cast<int>(m_desc.variableNames.size()))
            m_desc.variableNames[static_cast<size_t>(current)] = m_strVariable;
        return TRUE;
    case IDC_GENCODE_TITLE:
    case IDC_GENCODE_WIDTH:
    case IDC_GENCODE_HEIGHT:
        if (code != EN_CHANGE)
            break;
        (id == IDC_GENCODE_TITLE   ? m_desc.title
         : id == IDC_GENCODE_WIDTH ? m_strWidth
                                   : m_strHeight) = GetItemText(id);
        // Width and height are kept as typed; BoxWidth and BoxHeight clamp them when the preview
        // is drawn.
        RefreshPreview();
        return TRUE;
    case IDC_GENCODE_INPUTS:
    case IDC_GENCODE_OUTPUTS:
        if (code != CBN_SELCHANGE)
            break;
        // ReadAll is needed to pick up the new combo index through DDX_CBIndex.
        ReadAll();
        RefreshPreview();
        return TRUE;
    case IDC_GENCODE_DRAW_WITH_THUMBNAIL:
        ReadAll();
        RefreshPreview();
        return TRUE;
    case kBoxColourPicker:
    case kTitleColourPicker:
        if (code != CPN_COLOURCHANGED)
            break;
        (id == kBoxColourPicker ? m_desc.boxColor : m_desc.titleColor) =
            (id == kBoxColourPicker ? m_wndBoxColour : m_wndTitleColour).GetColor();
        // The picked colour is copied into m_desc first; ReadAll then refreshes the other settings
        // for the preview.
        ReadAll();
        RefreshPreview();
        return TRUE;
    default:
        break;
    }
    // Ids and codes not handled above go to the base dialog.
    return CBlackDlg::OnCommand(wParam, lParam);
}
