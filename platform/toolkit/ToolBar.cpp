// Toolbars from toolbar resources.

#include "platform/toolkit/ToolBar.h"

#include "platform/toolkit/ImageManager.h"
#include "platform/ui/Resource.h"

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    if (!CreateBar(parent, id, u"", xtpBarLeft, parent))
        return FALSE;
    // Only the WS_VISIBLE bit of style is looked at; without it the newly created bar is hidden.
    if (!(style & WS_VISIBLE))
        ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT resourceId)
{
    const ToolBarTemplate* t = gf::ui::FindToolBarTemplate(resourceId);
    if (!t)
        return FALSE;
    // The old controls go first, so a failed SetIcons leaves the bar empty and the previous
    // m_resourceId in place.
    RemoveAll();
    if (!CImageManager::Instance().SetIcons(resourceId))
        return FALSE;
    m_resourceId = resourceId;
    BOOL group = FALSE;
    for (UINT id : t->items)
    {
        // A zero id is a separator that makes the next control begin a group, but a leading
        // separator is dropped.
        if (!id)
        {
            group = GetControlCount() > 0;
            continue;
        }
        CREATECONTROLSTRUCT request{id, group, this, resourceId, nullptr};
        CWnd* owner = GetOwner();
        // The owner may supply its own control; with no owner, a zero reply or a null control, a
        // plain button is added.
        if (owner && ::SendMessage(owner->GetSafeHwnd(), WM_CREATECONTROL, 0, reinterpret_cast<LPARAM>(&request)) &&
            request.control)
        {
            request.control->SetBeginGroup(request.beginGroup);
            Add(std::unique_ptr<CBarControl>(request.control));
        }
        else
            AddButton(id, group);
        group = FALSE;
    }
    RECT r;
    GetClientRect(&r);
    // Sends the current client size as WM_SIZE so the new controls are laid out.
    SendMessage(WM_SIZE, 0, MAKELPARAM(r.right, r.bottom));
    return TRUE;
}
