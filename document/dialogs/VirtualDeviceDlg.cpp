/*
 * Runs the virtual effect editor's window. It loads the Parameters Group, or the binding controls'
 * parameters, from the document's flow into m_Params and the box settings, and lists the project's
 * objects. It publishes rows from the right-hand list of an object's parameters into the left-hand
 * published list. Changes reach the dialog through OnCommand, the lists' WM_HSCROLL notices and
 * two one-shot timers. ReadControls copies the controls into members before any step that uses
 * them, and WriteControls does the reverse under m_nUpdating. OnOK then stores into the group,
 * writes a temporary effect, or exports, depending on the mode.
 */
#include "document/dialogs/VirtualDeviceDlg.h"

#include "document/GlowFurnaceDoc.h"
#include "document/dialogs/VirtualDeviceControls.h"
#include "flow/GraphMaster.h"
#include "imaging/ISImageEx.h"
#include "objects/compose/sources/SourcePictures.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/files/ProtectedStore.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "resources/DialogItems.h"

#include <algorithm>
#include <cstdlib>

using namespace vdevice;

// The two parameter lists notify through WM_HSCROLL with their own window in lParam, which
// OnEditorNotify compares with each list.
BEGIN_MESSAGE_MAP(CVirtualDeviceDlg, CBlackDlg)
ON_MESSAGE(WM_HSCROLL, OnEditorNotify)
ON_MESSAGE(WM_TIMER, OnTimerMessage)
ON_MESSAGE(WM_MOUSEWHEEL, OnWheelMessage)
END_MESSAGE_MAP()

CVirtualDeviceDlg::CVirtualDeviceDlg(CWnd* parent)
    : CBlackDlg(IDD, parent), m_strTitle(kDefaultTitle), m_strNotes(kDefaultNotes),
      m_strThumbName(u"default"), m_strWidth(u"100"), m_strHeight(u"100")
{
    // The preview starts as the default box: 100 x 100 to match m_strWidth and m_strHeight, one
    // input and one output as outside group mode.
    m_Preview.m_strKeyword = u"virtual";
    m_Preview.m_strName = m_strTitle;
    m_Preview.m_nWidth = 100;
    m_Preview.m_nHeight = 100;
    m_Preview.m_clrBox = m_clrBox;
    m_Preview.m_clrText = m_clrText;
    m_Preview.SetNumInputs(1);
    m_Preview.SetNumOutputs(1);
}

CVirtualDeviceDlg::~CVirtualDeviceDlg() = default;

CGraphMaster* CVirtualDeviceDlg::Flow() const
{
    return m_pDocument ? &m_pDocument->m_Flow : nullptr;
}

// primary is cleared first, so it is 1 only when the flow's first group is returned and exists.
// Example: first group 5 and m_nObjectId 9, a Parameters Group, gives 9 and primary 0. m_nObjectId
// 5, or any id that is not a group, gives 5 and primary 1. No flow gives 0.
int CVirtualDeviceDlg::FindGroupId(int* primary) const
{
    if (primary)
        *primary = 0;
    CGraphMaster* flow = Flow();
    if (!flow)
        return 0;
    const int first = flow->FindParamsGroup();
    CGraphNode* named = flow->FindNode(m_nObjectId);
    if (named && named->m_nType == NODE_VFBOXPARAMS && named->m_nID != first)
        return named->m_nID;
    if (primary && first)
        *primary = 1;
    return first;
}

// --- Filling ---

void CVirtualDeviceDlg::FillFromFlow()
{
    CGraphMaster* flow = Flow();
    if (!flow)
        return;
    // With no group, the binding controls' parameters are collected only when no object parameter
    // was named; the object and index are then reset. A named object with an index keeps m_Params
    // as it was.
    if (CGraphNode* group = flow->FindNode(FindGroupId()))
    {
        m_strTitle = group->m_strName;
        m_strNotes = group->m_strDescription;
        m_Params.Copy(group->m_Params);
        // Copy drops the bindings' published marks only; the bindings travel.
        ValidateRecords();
        m_strWidth.Format(u"%d", group->m_nWidth);
        m_strHeight.Format(u"%d", group->m_nHeight);
        m_clrBox = group->m_clrBox;
        m_clrText = group->m_clrText;
        // The "Add Binding Node" check follows the group's outputs: exactly one output checks it.
        m_bBindingNode = group->m_nOutputs == 1 ? 1 : 0;
        // The icon stays locked while its bitmap is copied. An invalid icon leaves the current
        // thumbnail unchanged.
        const auto guard = group->LockIcon();
        if (group->m_bmpIcon.IsValid())
            m_bmpThumbnail.CopyFrom(&group->m_bmpIcon);
    }
    else if (!m_nObjectId || m_nParamIndex == -1)
    {
        flow->CollectControlledParams(m_Params);
        m_nObjectId = 0;
        m_nParamIndex = -1;
    }
    UpdatePreviewBox();
    RefillPublished(0);
    FillProjectList();
    // FillProjectList may have replaced a named binding control by the object it drives. A named
    // id that is not in the list selects nothing.
    int select = m_nObjectId;
    if (select && std::find(m_ProjectIds.begin(), m_ProjectIds.end(), select) == m_ProjectIds.end())
        select = 0;
    if (select)
    {
        // PublishParameter works on the selected project object, so the object is selected before
        // its row is published.
        SelectProjectObject(select, kPreviewShortMs);
        if (m_nParamIndex >= 0)
            PublishParameter(m_nParamIndex);
    }
    ShowCurrentRow();
}

void CVirtualDeviceDlg::FillProjectList()
{
    // The ids are cleared even without a flow, so m_ProjectIds never outlives the list. The list
    // box is touched only once the window exists.
    m_ProjectIds.clear();
    CGraphMaster* flow = Flow();
    HWND list = m_hWnd ? GetItem(kProjectList) : nullptr;
    if (list)
        ::SendMessage(list, LB_RESETCONTENT, 0, 0);
    if (!flow)
        return;
    int selectIndex = -1;
    for (CGraphNode* node : flow->m_Nodes)
    {
        // Ids below 3, Parameters Groups, bridge pins and pins are never listed.
        if (!node || node->m_nID < 3 || node->m_nType == NODE_VFBOXPARAMS || node->m_bBridgePin ||
            node->m_nType == NODE_PIN)
            continue;
        CGraphNode* shown = node;
        // Example: m_nObjectId 12 is a control bound to row 4 of object 7. The list shows object
        // 7, and m_nObjectId becomes 7 and m_nParamIndex 4, so the selection below and
        // FillFromFlow's publishing use the target.
        if (node->m_bBinding)
        {
            // A control stands for the object it drives, and only when it is the one named.
            if (node->m_nID != m_nObjectId)
                continue;
            int target = 0, index = 0;
            flow->GetControlBinding(node->m_nID, target, index);
            shown = flow->FindNode(target);
            if (!shown)
                continue;
            m_nObjectId = shown->m_nID;
            m_nParamIndex = index;
        }
        CString text = shown->m_strName;
        if (shown->m_nStatus != 0)
            text += u" (ERR)";
        // m_ProjectIds gets each entry in the order it is added, and the list item also carries
        // the id as item data.
        m_ProjectIds.push_back(shown->m_nID);
        if (shown->m_nID == m_nObjectId)
            selectIndex = static_cast<int>(m_ProjectIds.size()) - 1;
        if (list)
        {
            const LRESULT index =
                ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(text)));
            ::SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(index),
                          static_cast<LPARAM>(shown->m_nID));
        }
    }
    if (list && selectIndex >= 0)
        ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(selectIndex), 0);
}

void CVirtualDeviceDlg::ValidateRecords()
{
    CGraphMaster* flow = Flow();
    for (int i = 0; i < m_Params.GetCount(); ++i)
    {
        GraphParameterItem* record = m_Params.GetAt(i);
        // Records with no binding (nBoundID 0) are left as they are.
        if (!record || record->nBoundID == 0)
            continue;
        CGraphNode* node = flow ? flow->FindNode(record->nBoundID) : nullptr;
        if (node)
        {
            // The text starts as the record's label, so the label is kept when the object writes
            // none.
            CString text = record->strLabel;
            node->GetExportedParamText(record->nBoundParam, text);
            record->strLabel = text;
            continue;
        }
        // BaseType removes the disabled offset, so a disabled label, text, space or placeholder
        // record also survives its object.
        if (IsUnboundKind(BaseType(record->nType)))
            continue;
        CString text;
        text.Format(u"Object %d No longer exists!", record->nBoundID);
        record->strLabel = text;
        record->nType = TYPE_LABEL;
        // The record turns into a plain label: no values and no binding, so later steps never look
        // for the missing object.
        record->dMin = record->dMax = record->dValue = 0;
        record->nBoundID = 0;
        record->nBoundParam = 0;
    }
}

// --- The project side ---

void CVirtualDeviceDlg::SelectProjectObject(int id, UINT previewMs)
{
    CGraphMaster* flow = Flow();
    CGraphNode* node = flow ? flow->FindNode(id) : nullptr;
    // An id the flow does not know clears the selection, hides the snapshot and empties the
    // right-hand list.
    m_nSelectedObject = node ? id : 0;
    if (!node)
    {
        if (m_wndSnapshot.m_hWnd)
            m_wndSnapshot.ShowWindow(SW_HIDE);
        m_wndProject.SetRowCount(0);
        m_wndProject.Redraw();
        return;
    }
    ShowSnapshot(id, previewMs);
    CString text;
    text.Format(u"ID: %d", id);
    if (m_hWnd)
        SetItemText(kItemText, text);
    node->m_Params.FillPanel(m_wndProject);
    m_wndProject.Redraw();
}

void CVirtualDeviceDlg::ShowSnapshot(int id, UINT ms)
{
    if (!m_wndSnapshot.m_hWnd || !Flow())
        return;
    CQuickBitmap render, shown;
    // Nothing is shown and no hide timer is set when rendering fails.
    if (Flow()->RenderNodeSnapshot(id, &render, 40) != 0 || !render.IsValid())
        return;
    // The render is shrunk to a 150 x 150 preview. The hide timer then removes it after ms;
    // setting the same timer id again restarts it.
    CGraphMaster::MakePreviewImage(&shown, &render, 150, 150);
    m_wndSnapshot.SetImage(&shown, TRUE);
    m_wndSnapshot.SharpenImage(0.5);
    m_wndSnapshot.ShowWindow(SW_SHOW);
    m_wndSnapshot.Invalidate();
    SetTimer(kHidePreviewTimer, ms, nullptr);
}

// --- The box ---

int CVirtualDeviceDlg::LimitBoxSize(int typed)
{
    // Example: 10 gives 50, 250 gives 150, and 120 stays 120. Text that atoi cannot read gives 0,
    // so 50.
    if (typed < kBoxTooSmall)
        return kBoxSmallDefault;
    if (typed > kBoxTooLarge)
        return kBoxLargeDefault;
    return typed;
}

void CVirtualDeviceDlg::UpdatePreviewBox()
{
    m_Preview.m_nWidth = LimitBoxSize(std::atoi(m_strWidth.ToUtf8().c_str()));
    m_Preview.m_nHeight = LimitBoxSize(std::atoi(m_strHeight.ToUtf8().c_str()));
    m_Preview.m_strName = m_strTitle;
    m_Preview.m_clrBox = m_clrBox;
    m_Preview.m_clrText = m_clrText;
    // In group mode the box has no inputs and has one output only with "Add Binding Node".
    if (m_bGroupMode)
    {
        m_Preview.SetNumInputs(0);
        m_Preview.SetNumOutputs(m_bBindingNode ? 1 : 0);
    }
    else
    {
        m_Preview.SetNumInputs(1);
        m_Preview.SetNumOutputs(1);
    }
    if (m_wndItem.m_hWnd)
        m_wndItem.Invalidate();
}

BOOL CVirtualDeviceDlg::LoadThumbnailFile(const CString& path)
{
    CISImageEx picture;
    if (picture.Load(path, IMAGEFILE_AUTO, 0) != 0 || picture.IsEmpty())
        return FALSE;
    // Pictures that are not 24 or 32 bits are converted to 24. A failed conversion leaves the
    // thumbnail as it was.
    if (picture.m_nBpp != 24 && picture.m_nBpp != 32 && picture.ConvertTo24() != 0)
        return FALSE;
    CQuickBitmap loaded;
    PictureToBitmap(picture, loaded);
    if (!loaded.IsValid())
        return FALSE;
    CGlowFurnaceDoc::FitThumbnail(loaded, m_bmpThumbnail, RGB(0, 0, 0));
    m_Preview.SetIconPicture(&m_bmpThumbnail);
    // The folder is remembered under the key AskThumbnailFile opens in.
    WriteProfileString(u"Document", u"thumbPathVirtual", gf::PathFolder(path));
    m_strThumbName = gf::PathFileName(path);
    if (m_hWnd)
    {
        SetItemText(kThumbName, m_strThumbName);
        m_wndItem.Invalidate();
    }
    return TRUE;
}

void CVirtualDeviceDlg::ClearThumbnail()
{
    m_bmpThumbnail.Free();
    m_Preview.SetIconPicture(nullptr);
    // "default" is the name shown when there is no thumbnail, as in the constructor.
    m_strThumbName = u"default";
    if (m_hWnd)
    {
        SetItemText(kThumbName, m_strThumbName);
        m_wndItem.Invalidate();
    }
}

CString CVirtualDeviceDlg::AskThumbnailFile()
{
    const CString filter(
        u"All Supported Image Files|*.BMP;*.JPG;*.PCX;*.PNG;*.TGA;*.TIF;*.PSD;*.PCD|PNG Files "
        u"(*.PNG)|*.PNG|JPEG Files (*.JPG)|*.JPG|Windows BMP Files (*.BMP)|*.BMP|Adobe Photoshop "
        u"(*.PSD)|*.PSD|Kodak PhotoCD (*.PCD)|*.PCD|All files (*.*)|*.*||");
    CFileDialog dialog(TRUE, u"*.Png;*.Jpg;*.Bmp;*.Pcx;*.Tga;*.Tif;*.Psd;*.Pcd", nullptr,
                       OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER, filter, this);
    const CString folder = GetProfileString(u"Document", u"thumbPathVirtual", u"");
    dialog.m_ofn.lpstrTitle = u"Load Thumbnail";
    dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return CString();
    return dialog.GetPathName();
}

// --- The window ---

void CVirtualDeviceDlg::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    DDX_Control(dx, kErrorBar, m_wndErrorBar);
}

BOOL CVirtualDeviceDlg::OnInitDialog()
{
    CBlackDlg::OnInitDialog();
    CRect rect;
    // Each placeholder's screen rectangle is turned into client coordinates and the placeholder is
    // hidden, so the list drawn over it takes its place. A missing placeholder leaves that list
    // uncreated.
    auto placeholderRect = [this](int id, CRect& r)
    {
        HWND item = ::GetDlgItem(m_hWnd, id);
        if (!item)
            return false;
        ::GetWindowRect(item, &r);
        ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r.left));
        ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r.right));
        ::ShowWindow(item, SW_HIDE);
        return true;
    };
    m_wndPublished.m_nGroupButton = 2;
    m_wndPublished.m_bHighlightCurrent = TRUE;
    m_wndPublished.m_bSelectOnly = TRUE;
    if (placeholderRect(kPublishedPlaceholder, rect))
        m_wndPublished.CreateChild(rect, this);
    m_wndProject.m_nGroupButton = 1;
    m_wndProject.m_bHighlightCurrent = TRUE;
    m_wndProject.m_bSelectOnly = TRUE;
    // Empty until a project object is chosen.
    m_wndProject.SetRowCount(0);
    if (placeholderRect(kProjectPlaceholder, rect))
        m_wndProject.CreateChild(rect, this);
    m_wndBoxColor.CreateOver(this, kBoxColorFrame, kBoxColorPicker);
    m_wndTextColor.CreateOver(this, kTextColorFrame, kTextColorPicker);
    m_wndItem.m_pNode = &m_Preview;
    m_wndItem.m_nDrawMode = 1;
    // The local wrapper only borrows the frame's handle for the call and gives it up before it
    // goes out of scope.
    CWnd placeholder;
    if (HWND frame = ::GetDlgItem(m_hWnd, kItemFrame))
    {
        placeholder.m_hWnd = frame;
        CreateWndOverPlaceholder(&m_wndItem, this, &placeholder);
        placeholder.m_hWnd = nullptr;
    }
    if (HWND frame = ::GetDlgItem(m_hWnd, kSnapshotFrame))
    {
        placeholder.m_hWnd = frame;
        m_wndSnapshot.m_bInteractive = 0;
        m_wndSnapshot.CreateOver(this, &placeholder);
        placeholder.m_hWnd = nullptr;
        ::ShowWindow(frame, SW_HIDE);
        m_wndSnapshot.ShowWindow(SW_HIDE);
    }
    // Items are added in kSliderLooks order, so the combo index read by ReadControls is the slider
    // look.
    if (HWND look = GetItem(kSliderLook))
        for (const char16_t* text : kSliderLooks)
            ::SendMessage(look, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));

    // FillFromFlow comes first, so the pickers, the icon and WriteControls show what was loaded
    // from the group.
    FillFromFlow();
    m_wndBoxColor.SetColor(m_clrBox);
    m_wndTextColor.SetColor(m_clrText);
    m_Preview.SetIconPicture(m_bmpThumbnail.IsValid() ? &m_bmpThumbnail : nullptr);
    WriteControls();

    m_wndErrorBar.m_crFill = RGB(255, 0, 0);
    // Example: 1 error gives "1 error", and 3 give "3 errors", shown on the box preview along with
    // the error bar and its button.
    const int errors = Flow() ? Flow()->CountNodesInError() : 0;
    if (errors)
    {
        m_strErrorText.Format(u"%d error", errors);
        if (errors > 1)
            m_strErrorText += u"s";
        m_wndItem.m_strText = m_strErrorText;
        ShowItem(kErrorBar, SW_SHOW);
        ShowItem(kShowFirstError, SW_SHOW);
    }
    else
        ShowItem(kShowFirstError, SW_HIDE);

    // In group mode the caption tells whether the flow's first group is being edited. The
    // pass-key, settings, create-group and thumbnail controls are disabled. Outside group mode the
    // binding-node check is hidden instead.
    if (m_bGroupMode)
    {
        int primary = 0;
        FindGroupId(&primary);
        SetWindowText(primary ? CString(u"Edit Parameters Group (Primary)")
                              : CString(u"Edit Parameters Group"));
        for (int id : {kProtect, kSettings, kCreateGroup, kPickThumbnail, kClearThumbnail, kThumbName})
            EnableItem(id, FALSE), ::EnableWindow(GetItem(id), FALSE);
    }
    else
        ShowItem(kBindingNode, SW_HIDE);
    ShowItem(kHiddenButton, SW_HIDE);
    if (m_bCreateMode)
        SetItemText(IDOK, u"Create");
    return TRUE;
}

CString CVirtualDeviceDlg::ProtectCaption()
{
    // The key is read first: a keyring left locked tells that it cannot be asked only
    // once it has been.
    if (!GetProfileProtectedString(u"Settings", u"EbedPSK", u"").IsEmpty())
        return kProtectCaption;
    return gf::UnreachedProtectedPlace(u"Settings", u"EbedPSK") ? kProtectCaptionUnreached
                                                                : kProtectCaptionNoKey;
}

void CVirtualDeviceDlg::WriteControls()
{
    if (!m_hWnd)
        return;
    // While m_nUpdating is non-zero, OnCommand passes every notice to the base class, so the
    // EN_CHANGE raised by these writes is not read back as edits.
    ++m_nUpdating;
    SetItemText(kTitle, m_strTitle);
    SetItemText(kNotes, m_strNotes);
    SetItemText(kThumbName, m_strThumbName);
    SetItemText(kBoxWidth, m_strWidth);
    SetItemText(kBoxHeight, m_strHeight);
    ::SendMessage(GetItem(kProtect), BM_SETCHECK, m_bProtect ? BST_CHECKED : BST_UNCHECKED, 0);
    ::SendMessage(GetItem(kCreateGroup), BM_SETCHECK, m_bCreateGroup ? BST_CHECKED : BST_UNCHECKED, 0);
    ::SendMessage(GetItem(kBindingNode), BM_SETCHECK, m_bBindingNode ? BST_CHECKED : BST_UNCHECKED, 0);
    // The caption is set each time, so a pass-key set through Settings shows at once.
    SetItemText(kProtect, ProtectCaption());
    SetItemReadOnly(kMinimumValue, TRUE);
    SetItemReadOnly(kMaximumValue, TRUE);
    --m_nUpdating;
    // ShowCurrentRow runs after the counter is back to its earlier value.
    ShowCurrentRow();
}

void CVirtualDeviceDlg::ReadControls()
{
    if (!m_hWnd)
        return;
    m_strAdjust = GetItemText(kAdjustValues);
    m_dCurrent = GetItemDouble(kCurrentValue);
    m_dMin = GetItemDouble(kMinimumValue);
    m_dMax = GetItemDouble(kMaximumValue);
    m_dSpecial = GetItemDouble(kSpecialValue);
    m_strTitle = GetItemText(kTitle);
    m_strNotes = GetItemText(kNotes);
    m_strWidth = GetItemText(kBoxWidth);
    m_strHeight = GetItemText(kBoxHeight);
    // Only BST_CHECKED counts; an indeterminate state reads as 0.
    m_bProtect = ::SendMessage(GetItem(kProtect), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    m_bCreateGroup = ::SendMessage(GetItem(kCreateGroup), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    m_bBindingNode = ::SendMessage(GetItem(kBindingNode), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    const LRESULT look = ::SendMessage(GetItem(kSliderLook), CB_GETCURSEL, 0, 0);
    // No selection (CB_ERR, negative) reads as look 0.
    m_nSliderLook = look < 0 ? 0 : static_cast<int>(look);
    // Without the pickers' windows the held colours are kept.
    if (m_wndBoxColor.m_hWnd)
        m_clrBox = m_wndBoxColor.GetColor();
    if (m_wndTextColor.m_hWnd)
        m_clrText = m_wndTextColor.GetColor();
}

BOOL CVirtualDeviceDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // Notices raised by WriteControls end here.
    if (m_nUpdating)
        return CBlackDlg::OnCommand(wParam, lParam);
    switch (id)
    {
    case kAddItem:
        // Only current rows 0..30 of the project list can be published with the button.
        if (code == BN_CLICKED && m_wndProject.m_nCurrentRow >= 0 && m_wndProject.m_nCurrentRow <= 30)
            PublishParameter(m_wndProject.m_nCurrentRow);
        return TRUE;
    case kAddLabel:
        AddLabelRecord();
        return TRUE;
    case kAddText:
        AddTextRecord();
        return TRUE;
    case kAddSpace:
        AddSpaceRecord();
        return TRUE;
    case kRemove:
        RemoveRecord(m_nCurrentRow);
        return TRUE;
    case kUp:
        MoveRecord(-1);
        return TRUE;
    case kDown:
        MoveRecord(1);
        return TRUE;
    case kUpdateValues:
        ReadControls();
        TakeEdits();
        return TRUE;
    case kAdjustValues:
        if (code == EN_CHANGE)
        {
            ReadControls();
            TakeEdits();
            return TRUE;
        }
        break;
    case kSliderLook:
        if (code == CBN_SELCHANGE)
        {
            ReadControls();
            TakeEdits();
            return TRUE;
        }
        break;
    case kTitle:
    case kBoxWidth:
    case kBoxHeight:
        if (code == EN_CHANGE)
        {
            ReadControls();
            UpdatePreviewBox();
            return TRUE;
        }
        break;
    // The check box and the colour pickers update the box on any notice, not only on one code.
    case kBindingNode:
    case kBoxColorPicker:
    case kTextColorPicker:
        ReadControls();
        UpdatePreviewBox();
        return TRUE;
    case kPickThumbnail:
        OnPickThumbnail();
        return TRUE;
    case kClearThumbnail:
        ClearThumbnail();
        return TRUE;
    case kSettings:
        // Settings may set or clear the pass-key, so the controls and the protect caption are
        // written again afterwards.
        if (m_pDocument)
            m_pDocument->OnGeneralSettings();
        WriteControls();
        return TRUE;
    case kLocate:
        OnLocateOnCanvas();
        return TRUE;
    case kShowFirstError:
        OnShowFirstError();
        return TRUE;
    case kProjectList:
        if (code == LBN_SELCHANGE)
        {
            OnListSelection();
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CBlackDlg::OnCommand(wParam, lParam);
}

void CVirtualDeviceDlg::OnListSelection()
{
    const LRESULT index = ::SendMessage(GetItem(kProjectList), LB_GETCURSEL, 0, 0);
    // LB_ERR (-1), or an index past the ids, does nothing.
    if (index < 0 || index >= static_cast<LRESULT>(m_ProjectIds.size()))
        return;
    SelectProjectObject(m_ProjectIds[static_cast<size_t>(index)], kPreviewLongMs);
}

void CVirtualDeviceDlg::OnPublishedRowSelected()
{
    // The project side follows the published row: its bound object is selected in the list and
    // shown, and its bound parameter is made current and scrolled into view.
    m_nCurrentRow = m_wndPublished.m_nCurrentRow;
    ShowCurrentRow();
    const GraphParameterItem* record = m_Params.GetAt(m_nCurrentRow);
    const auto found =
        record ? std::find(m_ProjectIds.begin(), m_ProjectIds.end(), record->nBoundID) : m_ProjectIds.end();
    HWND list = GetItem(kProjectList);
    if (record && record->nBoundID && found != m_ProjectIds.end())
    {
        ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(found - m_ProjectIds.begin()), 0);
        SelectProjectObject(record->nBoundID, kPreviewLongMs);
        m_wndProject.SetCurrentRow(record->nBoundParam);
        m_wndProject.EnsureCurrentRowVisible();
        m_wndProject.Redraw();
    }
    else
    {
        ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        // A row with no binding, or with an object not in the list, clears the list selection and
        // the right-hand panel.
        SelectProjectObject(0, 0);
    }
}

// The wheel reaches the dialog from whichever control has the focus: it scrolls the
// parameter list under the pointer.
LRESULT CVirtualDeviceDlg::OnWheelMessage(WPARAM wParam, LPARAM lParam)
{
    const POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const short delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // The project list is asked first. The first list that takes the wheel ends the message;
    // otherwise default handling runs.
    for (CMultiControl* list : {&m_wndProject, &m_wndPublished})
        if (list->GetSafeHwnd() && list->HandleMouseWheel(LOWORD(wParam), delta, screen))
            return 0;
    return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}

LRESULT CVirtualDeviceDlg::OnEditorNotify(WPARAM, LPARAM lParam)
{
    const HWND sender = reinterpret_cast<HWND>(lParam);
    if (m_wndPublished.m_hWnd && sender == m_wndPublished.m_hWnd)
    {
        // From the published list, a row number at 0 or above is a row to remove. Otherwise only a
        // change of current row is followed.
        const int removed = m_wndPublished.TakeChangedRow();
        if (removed >= 0)
            RemoveRecord(removed);
        else if (m_wndPublished.m_nCurrentRow != m_nCurrentRow)
            OnPublishedRowSelected();
    }
    else if (m_wndProject.m_hWnd && sender == m_wndProject.m_hWnd)
    {
        // From the project list, a row number at 0 or above is a parameter to publish.
        const int added = m_wndProject.TakeChangedRow();
        if (added >= 0)
            PublishParameter(added);
    }
    CString text;
    text.Format(u"Item: %d", m_wndProject.m_nCurrentRow);
    SetItemText(kItemText, text);
    return 0;
}

LRESULT CVirtualDeviceDlg::OnTimerMessage(WPARAM wParam, LPARAM)
{
    if (wParam == kHidePreviewTimer)
    {
        // Both timers are one-shot: each is killed before its work runs.
        KillTimer(kHidePreviewTimer);
        if (m_wndSnapshot.m_hWnd)
            m_wndSnapshot.ShowWindow(SW_HIDE);
        return 0;
    }
    if (wParam == kMoveBackTimer)
    {
        KillTimer(kMoveBackTimer);
        SetWindowPos(nullptr, m_ptSaved.x, m_ptSaved.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return 0;
    }
    // Other timer ids go to the ordinary OnTimer handling.
    OnTimer(wParam);
    return 0;
}

void CVirtualDeviceDlg::OnPickThumbnail()
{
    const CString path = AskThumbnailFile();
    if (!path.IsEmpty())
        LoadThumbnailFile(path);
}

void CVirtualDeviceDlg::OnLocateOnCanvas()
{
    RECT window{};
    GetWindowRect(&window);
    // The dialog keeps its left edge and moves down to 20 pixels above the screen's bottom, so the
    // canvas shows the object. kMoveBackTimer returns it to m_ptSaved after kMoveBackMs.
    m_ptSaved = CPoint(window.left, window.top);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    SetWindowPos(nullptr, window.left, screenHeight - 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const GraphParameterItem* record = m_Params.GetAt(m_nCurrentRow);
    if (m_pDocument && record)
        m_pDocument->SelectAndShowObject(record->nBoundID);
    SetTimer(kMoveBackTimer, kMoveBackMs, nullptr);
}

void CVirtualDeviceDlg::OnShowFirstError()
{
    if (Flow())
        ShowSnapshot(Flow()->FindFirstError(), kErrorPreviewMs);
}

void CVirtualDeviceDlg::OnOK()
{
    // The controls are read and the box updated first, so storing and exporting use what is shown.
    ReadControls();
    UpdatePreviewBox();
    // Group mode stores and closes without the error check or the pass-key confirmation.
    if (m_bGroupMode)
    {
        StoreIntoGroup();
        EndDialog(IDOK);
        return;
    }
    // Answering anything but Yes keeps the dialog open.
    if (Flow() && Flow()->CountNodesInError() &&
        AfxMessageBox(
            u"Existing Errors\nYour project flow has some errors. If you continue, the errors will appear "
            u"on the Virtual Effect object.\n\nContinue anyway?",
            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (m_bProtect && !CGlowFurnaceDoc::ConfirmLockWithoutKey(u"the Virtual Effect"))
        return;
    if (m_bCreateMode)
    {
        WriteTemporaryEffect();
        EndDialog(IDOK);
        return;
    }
    // A cancelled save dialog keeps the editor open.
    const CString path = AskExportFile();
    if (path.IsEmpty())
        return;
    // The folder is remembered before writing, so it is kept even when the export fails. A failed
    // export is reported, and the dialog still ends with IDOK.
    WriteProfileString(u"Document", u"outPathVirtual", gf::PathFolder(path));
    if (!ExportFile(path))
        AfxMessageBox(CString(u"Export failed\nThe Virtual Effect could not be written to:\n") + path,
                      MB_OK | MB_ICONWARNING);
    EndDialog(IDOK);
}
