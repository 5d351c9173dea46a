// CDialog: the framework's dialog object over a template-made dialog window.

#include "platform/ui/DataExchange.h"

#include "platform/ui/Controls.h"
#include "platform/ui/WinApp.h"

#include <atomic>

namespace
{
std::atomic<gf::ui::DialogTemplateLookup> g_lookup{nullptr};

// A dialog whose template gives no place, and which did not place or show
// itself while it was set up, opens centred over its owner's top-level window
// (over the screen when it has none) rather than in a corner.
void CenterIfUnplaced(HWND dlg, const DialogTemplate* tmpl, const RECT& before)
{
    if (!tmpl || tmpl->x != 0 || tmpl->y != 0 || !IsWindow(dlg))
        return;
    if (GetWindowLongPtr(dlg, GWL_STYLE) & (WS_CHILD | WS_VISIBLE))
        return;
    RECT now{};
    GetWindowRect(dlg, &now);
    if (now.left != before.left || now.top != before.top)
        return;
    HWND owner = GetWindow(dlg, GW_OWNER);
    CenterWindow(dlg, owner ? GetAncestor(owner, GA_ROOT) : nullptr);
}
} // namespace

namespace gf::ui
{
void SetDialogTemplateLookup(DialogTemplateLookup lookup)
{
    g_lookup = lookup;
}

const DialogTemplate* FindDialogTemplate(UINT id)
{
    const DialogTemplateLookup lookup = g_lookup;
    return lookup ? lookup(id) : nullptr;
}
} // namespace gf::ui

const DialogTemplate* CDialog::Template() const
{
    return m_template ? m_template : gf::ui::FindDialogTemplate(m_templateId);
}

INT_PTR CDialog::DialogProc(HWND dlg, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    // From here on the object gets the dialog's messages first.
    auto* self = reinterpret_cast<CDialog*>(lParam);
    if (!self || !self->SubclassWindow(dlg))
        return TRUE;
    RECT before{};
    ::GetWindowRect(dlg, &before);
    const BOOL result = self->OnInitDialog();
    CenterIfUnplaced(dlg, self->Template(), before);
    return result;
}

HWND CDialog::ModalOwner() const
{
    // Without a parent the dialog is owned, as the framework does it, by the window the user
    // works in: the main window or the dialog open over it.
    HWND owner = m_parent ? m_parent->m_hWnd : nullptr;
    if (!owner)
        if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd && ::IsWindow(app->m_pMainWnd->m_hWnd))
            owner = ::GetLastActivePopup(app->m_pMainWnd->m_hWnd);
    return owner;
}

INT_PTR CDialog::DoModal()
{
    const DialogTemplate* tmpl = Template();
    if (!tmpl || m_hWnd)
        return -1;
    m_modal = true;
    const INT_PTR result =
        DialogBoxIndirectParam(nullptr, tmpl, ModalOwner(), &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    m_modal = false;
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_templateId = templateId;
    return CreateIndirect(gf::ui::FindDialogTemplate(templateId), parent);
}

BOOL CDialog::CreateIndirect(const DialogTemplate* tmpl, CWnd* parent)
{
    if (!tmpl || m_hWnd)
        return FALSE;
    m_template = tmpl;
    m_parent = parent;
    HWND dlg = CreateDialogIndirectParam(nullptr, tmpl, parent ? parent->m_hWnd : nullptr, &CDialog::DialogProc,
                                         reinterpret_cast<LPARAM>(this));
    if (!dlg)
        return FALSE;
    m_created = true;
    return TRUE;
}

void CDialog::EndDialog(int result)
{
    if (m_hWnd)
        ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    switch (LOWORD(wParam))
    {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (CWnd::OnWndMsg(message, wParam, lParam, result))
        return TRUE;
    if (message == WM_COMMAND && OnCommand(wParam, lParam))
    {
        *result = 0;
        return TRUE;
    }
    return FALSE;
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    try
    {
        DoDataExchange(&dx);
    }
    catch (const DataExchangeFailure&)
    {
        return FALSE;
    }
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}
