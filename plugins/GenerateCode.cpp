#include "plugins/GenerateCode.h"

#include "flow/GraphConstants.h"
#include "objects/common/UserData.h"
#include "platform/files/Profile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UpDown.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
const char16_t* const kTypeNames[] = {
    u"Slider", u"Check Box", u"Label Text", u"Radio Buttons", u"Color Selector", u"Image File",
    u"Check Box + Enable All Following", u"Label Edit Box", u"Combo Box", u"Font Combo", u"Multi-line Text",
    u"Exponential Slider", u"Push Button", u"Gamma Slider", u"Logaritmic Slider", u"Position Control",
    u"Integer Input", u"Multiline Edit Box", u"Check Box + Enable All / Until", u"Horizontal Space",
    u"Position - Color Ball", u"Position - Color Cross", u"Position - Button Click", u"Image Browser"};

constexpr int kMaxGeneratedRows = 29;

bool IsCheckType(int type)
{
    return type == TYPE_CHECKBOX || type == TYPE_CHECKBOXDISABLENEXT || type == TYPE_CHECKBOXDISABLENEXTUNTIL;
}

// A number with a fractional part cut to three decimals, toward zero.
double ThreeDecimals(double v)
{
    return v == std::trunc(v) ? v : std::trunc(v * 1000.0) / 1000.0;
}

CString NumberText(double v)
{
    CString text;
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        text.Format(u"%d", static_cast<int>(v));
    else
        text.Format(u"%g", v);
    return text;
}

// The typed number, as the C library reads one; 0 when there is none.
int TypedInt(const CString& text)
{
    return static_cast<int>(std::strtol(text.ToUtf8().c_str(), nullptr, 10));
}

CString WithUnderscores(CString text)
{
    text.Replace(u' ', u'_');
    return text;
}
} // namespace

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
    DDX_Control(dx, 202, m_wndHeads[0]);
    DDX_Control(dx, 1018, m_wndHeads[1]);
    DDX_Control(dx, 203, m_wndHeads[2]);
    DDX_Control(dx, 1053, m_cbType);
    DDX_Control(dx, 1037, m_cbInputs);
    DDX_Control(dx, 1038, m_cbOutputs);
    DDX_Control(dx, 1043, m_cbCategory);
    DDX_Control(dx, 1064, m_cbDrawCode);
    DDX_Text(dx, 1017, m_desc.className);
    DDX_CBIndex(dx, 1053, m_nRowType);
    DDX_Radio(dx, 1055, m_nCheckMode);
    DDX_Text(dx, 149, m_strRowText);
    DDX_Text(dx, 1065, m_strVariable);
    DDX_Text(dx, 1039, m_desc.title);
    DDX_Text(dx, 1040, m_desc.description);
    DDX_Text(dx, 1041, m_desc.thumbnail);
    DDX_CBIndex(dx, 1037, m_desc.inputs);
    DDX_CBIndex(dx, 1038, m_desc.outputs);
    DDX_CBIndex(dx, 1043, m_desc.category);
    DDX_CBIndex(dx, 1064, m_desc.drawCode);
    int flags[8] = {m_desc.fastProcess, m_desc.interactive, m_desc.helper, m_desc.binding,
                    m_desc.dummy,       m_desc.skipFinal,   m_desc.needSizeData, m_desc.longProcess};
    static const int ids[8] = {143, 1066, 144, 1044, 146, 145, 1045, 1046};
    for (int i = 0; i < 8; ++i)
        DDX_Check(dx, ids[i], flags[i]);
    m_desc.fastProcess = flags[0], m_desc.interactive = flags[1], m_desc.helper = flags[2];
    m_desc.binding = flags[3], m_desc.dummy = flags[4], m_desc.skipFinal = flags[5];
    m_desc.needSizeData = flags[6], m_desc.longProcess = flags[7];
    int thumbnail = m_desc.drawThumbnail;
    DDX_Check(dx, 1061, thumbnail);
    m_desc.drawThumbnail = thumbnail != 0;
    DDX_Text(dx, 1063, m_strWidth);
    DDX_Text(dx, 1062, m_strHeight);
    DDX_Radio(dx, 178, m_nMode);
}

// Every control into the state; numbers that cannot be read are 0.
void CGenerateCode::ReadAll()
{
    if (!GetSafeHwnd())
        return;
    UpdateData(TRUE);
    m_dValue = GetItemDouble(1026);
    m_dMin = GetItemDouble(1027);
    m_dMax = GetItemDouble(1028);
    m_dSpecial = GetItemDouble(150);
    m_nCheckCount = static_cast<int>(GetItemDouble(1058));
}

void CGenerateCode::WriteAll()
{
    if (!GetSafeHwnd())
        return;
    m_bWriting = 1;
    UpdateData(FALSE);
    SetItemText(1026, NumberText(m_dValue));
    SetItemText(1027, NumberText(m_dMin));
    SetItemText(1028, NumberText(m_dMax));
    SetItemText(150, NumberText(m_dSpecial));
    SetItemText(1058, NumberText(m_nCheckCount));
    m_bWriting = 0;
}

BOOL CGenerateCode::OnInitDialog()
{
    CBlackDlg::OnInitDialog();
    for (const char16_t* name : kTypeNames)
        m_cbType.AddString(name);
    for (const char16_t* n : {u"0", u"1", u"2"})
        m_cbInputs.AddString(n);
    for (const char16_t* n : {u"0", u"1"})
        m_cbOutputs.AddString(n);
    for (const char16_t* n : {u"Effect", u"Building Block", u"UI Element"})
        m_cbCategory.AddString(n);
    for (const char16_t* n : {u"Simple Function", u"BreakDown", u"Manual"})
        m_cbDrawCode.AddString(n);
    // Generation writes plug-in source only.
    EnableItem(181, FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, 181), FALSE);

    RECT r{};
    if (HWND placeholder = ::GetDlgItem(m_hWnd, 1019))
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
    m_wndRows.SetRowCount(0);

    m_wndBoxColour.CreateOver(this, 1052, 1001);
    m_wndBoxColour.SetColor(m_desc.boxColor);
    m_wndBoxColour.SetDefaultColor(m_desc.boxColor);
    m_wndTitleColour.CreateOver(this, 1054, 1002);
    m_wndTitleColour.SetColor(m_desc.titleColor);
    m_wndTitleColour.SetDefaultColor(m_desc.titleColor);
    CreateWndOverPlaceholder(&m_wndPreview, this, CWndHandle(::GetDlgItem(m_hWnd, 1051)).Get());
    if (HWND spin = ::GetDlgItem(m_hWnd, 1060))
    {
        ::SendMessage(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, 1058)), 0);
        ::SendMessage(spin, UDM_SETRANGE32, 1, kMaxGeneratedRows);
    }
    WriteAll();
    ShowCheckControls();
    RefreshPreview();
    return TRUE;
}

void CGenerateCode::ShowCheckControls()
{
    const int type = HasCurrentRow() ? m_wndRows.GetRowType(m_wndRows.m_nCurrentRow) : m_nRowType;
    const bool modes = type == TYPE_CHECKBOX || type == TYPE_CHECKBOXDISABLENEXTUNTIL ||
                       type == TYPE_CHECKBOXDISABLENEXT;
    const bool count = type == TYPE_CHECKBOX || type == TYPE_CHECKBOXDISABLENEXTUNTIL;
    for (const int id : {1055, 179, 180})
        ShowItem(id, modes ? SW_SHOW : SW_HIDE);
    for (const int id : {1058, 1060})
        ShowItem(id, count ? SW_SHOW : SW_HIDE);
}

int CGenerateCode::BoxWidth() const
{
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
    node.m_nInputs = std::max(0, m_desc.inputs);
    node.m_nOutputs = std::max(0, m_desc.outputs);
    node.m_strName = m_desc.title;
    node.m_strDescription = m_desc.description;
    m_wndPreview.m_pNode = &node;
    m_wndPreview.m_nDrawMode = m_desc.drawThumbnail ? 1 : 0;
    if (m_wndPreview.GetSafeHwnd())
        m_wndPreview.Invalidate(FALSE);
}

void CGenerateCode::StoreRow(int row)
{
    if (row < 0 || row >= CMultiControl::kRows)
        return;
    if (row < static_cast<int>(m_desc.variableNames.size()))
        m_desc.variableNames[static_cast<size_t>(row)] = WithUnderscores(m_strVariable);
    // One list item or button caption per line of the text.
    CString label = m_strRowText;
    const int lineEnds = label.Replace(u"\r\n", u"|") + label.Replace(u"\n", u"|");
    const int type = m_nRowType;
    if (IsCheckType(type))
    {
        const int count = type == TYPE_CHECKBOXDISABLENEXT ? 1 : m_nCheckCount;
        m_dSpecial = m_nCheckMode == 0 ? 0 : m_nCheckMode == 1 ? -count : count;
        m_bWriting = 1;
        SetItemText(150, NumberText(m_dSpecial));
        m_bWriting = 0;
    }
    if (type == TYPE_ONEOFMANY || type == TYPE_COMBO || type == TYPE_PUSHBUTTON)
    {
        m_dMax = type == TYPE_PUSHBUTTON ? lineEnds + 1 : lineEnds;
        m_bWriting = 1;
        SetItemText(1028, NumberText(m_dMax));
        m_bWriting = 0;
    }
    m_wndRows.SetRow(row, label, m_dValue, m_dMin, m_dMax, static_cast<BYTE>(type), m_dSpecial);
}

void CGenerateCode::LoadCurrentRow()
{
    const int row = m_wndRows.m_nCurrentRow;
    if (row < 0)
        return;
    ReadAll();
    m_dValue = ThreeDecimals(m_wndRows.GetValue(row));
    m_dMin = ThreeDecimals(m_wndRows.m_dMin[row]);
    m_dMax = ThreeDecimals(m_wndRows.m_dMax[row]);
    m_dSpecial = ThreeDecimals(m_wndRows.GetRowSpecial(row));
    CString text = m_wndRows.GetRowText(row);
    text.Replace(u"|", u"\r\n");
    m_strRowText = text;
    m_nRowType = m_wndRows.GetRowType(row);
    if (IsCheckType(m_nRowType))
    {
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
    if (row < static_cast<int>(m_desc.variableNames.size()))
        m_strVariable = m_desc.variableNames[static_cast<size_t>(row)];
    WriteAll();
}

void CGenerateCode::AddRow()
{
    // The panel takes no more rows than the generator writes.
    if (m_nRowCount >= kMaxGeneratedRows)
        return;
    ReadAll();
    m_strVariable.Empty();
    CString number;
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
    m_wndRows.SetCurrentRow(other);
    LoadCurrentRow();
    m_wndRows.UpdateEnabledRows();
    m_wndRows.Redraw();
}

CSourceDescription CGenerateCode::Description() const
{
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
    WriteProfileInt(u"Settings", u"Generator", m_nMode);
    CSourceDescription d = Description();
    CSourceGenerator::GeneratePlugin(d);
    // Dummy and binding switch the helper setting on here too.
    m_desc.helper = d.helper;
    WriteAll();
    RefreshPreview();
}

LRESULT CGenerateCode::OnPanelNotify(WPARAM wParam, LPARAM lParam)
{
    LoadCurrentRow();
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
    if (m_bWriting && code == EN_CHANGE)
        return TRUE;
    const int current = m_wndRows.m_nCurrentRow;
    switch (id)
    {
    case 1029:
        AddRow();
        return TRUE;
    case 1031:
        RemoveCurrentRow();
        return TRUE;
    case 1032:
        MoveCurrentRow(-1);
        return TRUE;
    case 1033:
        MoveCurrentRow(1);
        return TRUE;
    case 1055:
    case 179:
    case 180:
        ReadAll();
        if (HasCurrentRow())
            StoreRow(current);
        m_wndRows.UpdateEnabledRows();
        m_wndRows.Redraw();
        return TRUE;
    case 149:
    case 1026:
    case 1027:
    case 150:
    case 1028:
    case 1058:
        if (code != EN_CHANGE)
            break;
        if (id == 149)
            m_strRowText = GetItemText(149);
        else if (id == 1026)
            m_dValue = GetItemDouble(1026);
        else if (id == 1027)
            m_dMin = GetItemDouble(1027);
        else if (id == 1058)
            m_nCheckCount = static_cast<int>(GetItemDouble(1058));
        else
        {
            double& held = id == 150 ? m_dSpecial : m_dMax;
            const double typed = GetItemDouble(id);
            if (typed == held)
                return TRUE;
            held = typed;
        }
        if (HasCurrentRow())
            StoreRow(current);
        if (id == 1058)
            m_wndRows.UpdateEnabledRows();
        return TRUE;
    case 1065:
        if (code != EN_CHANGE)
            break;
        m_strVariable = WithUnderscores(GetItemText(1065));
        if (HasCurrentRow() && current < static_cast<int>(m_desc.variableNames.size()))
            m_desc.variableNames[static_cast<size_t>(current)] = m_strVariable;
        return TRUE;
    case 1039:
    case 1063:
    case 1062:
        if (code != EN_CHANGE)
            break;
        (id == 1039 ? m_desc.title : id == 1063 ? m_strWidth : m_strHeight) = GetItemText(id);
        RefreshPreview();
        return TRUE;
    case 1037:
    case 1038:
        if (code != CBN_SELCHANGE)
            break;
        ReadAll();
        RefreshPreview();
        return TRUE;
    case 1061:
        ReadAll();
        RefreshPreview();
        return TRUE;
    case 1001:
    case 1002:
        if (code != CPN_COLOURCHANGED)
            break;
        (id == 1001 ? m_desc.boxColor : m_desc.titleColor) =
            (id == 1001 ? m_wndBoxColour : m_wndTitleColour).GetColor();
        ReadAll();
        RefreshPreview();
        return TRUE;
    default:
        break;
    }
    return CBlackDlg::OnCommand(wParam, lParam);
}
