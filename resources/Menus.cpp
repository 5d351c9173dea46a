// Menus and accelerator tables.

#include "resources/Menus.h"

#include "platform/ui/Input.h"
#include "platform/ui/ImageList.h"
#include "resources/Bitmaps.h"
#include "resources/DialogTemplates.h"

namespace
{
// The "User Library" list's context menu.
const MenuTemplate k292{
    {u"Library",
     0,
     0,
     {
         {u"Remove Item", 32820, 0, {}},
         {nullptr, 0, 0, {}},
         {u"Import From File", 32877, 0, {}},
         {u"Export To File", 32878, 0, {}},
     }},
};

constexpr BYTE kKey = FVIRTKEY;
constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;

// The main frame's keys.
const std::vector<ACCEL> k128{
    {0, '-', 32809},
    {kCtrl, '0', 32810},
    {kCtrl, '1', 32807},
    {0, '=', 32808},
    {kCtrl, 'C', 57634},
    {kCtrl, 'F', 32902},
    {kCtrl, 'N', 57600},
    {kCtrl, 'O', 57601},
    {kCtrl, 'P', 57607},
    {kCtrl, 'S', 57603},
    {kCtrl, 'V', 57637},
    {kKey, VK_ADD, 32808},
    {FVIRTKEY | FALT, VK_BACK, 57643},
    {FVIRTKEY | FSHIFT, VK_DELETE, 57635},
    {kKey, VK_F6, 57680},
    {FVIRTKEY | FSHIFT, VK_F6, 57681},
    {kCtrl, VK_INSERT, 57634},
    {FVIRTKEY | FSHIFT, VK_INSERT, 57637},
    {kKey, VK_NUMPAD0, 32810},
    {kKey, VK_NUMPAD1, 32807},
    {kCtrl, 'X', 57635},
    {kCtrl, 'Z', 57643},
};
} // namespace

namespace gf::res
{
const MenuTemplate* FindMenu(UINT id)
{
    return id == 292 ? &k292 : nullptr;
}

const std::vector<ACCEL>* FindAccelerators(UINT id)
{
    return id == 128 ? &k128 : nullptr;
}

void InstallResources()
{
    gf::ui::SetDialogTemplateLookup(&gf::res::FindDialogTemplate);
    gf::ui::SetMenuLookup(&FindMenu);
    gf::ui::SetAcceleratorLookup(&FindAccelerators);
    gf::ui::SetBitmapLookup(&MakeBitmap);
}
} // namespace gf::res
