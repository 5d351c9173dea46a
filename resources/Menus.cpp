// Menus and accelerator tables.

#include "resources/Menus.h"

#include "platform/ui/Input.h"
#include "platform/ui/ImageList.h"
#include "resources/Bitmaps.h"
#include "resources/Cursors.h"
#include "resources/DialogTemplates.h"
#include "resources/Icons.h"
#include "resources/StringTable.h"
#include "resources/ToolBars.h"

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

// Shorthands for the tables below.
MenuItemTemplate Item(const char16_t* text, UINT id, UINT flags = 0)
{
    return {text, id, flags, {}};
}
MenuItemTemplate Separator()
{
    return {nullptr, 0, 0, {}};
}
MenuItemTemplate Popup(const char16_t* text, std::vector<MenuItemTemplate> items)
{
    return {text, 0, 0, std::move(items)};
}

// The main frame's menu bar.
const MenuTemplate kMenuBar{
    Popup(u"&File",
          {Item(u"Open Main Image", 32791), Item(u"Open Quick Access Folder...", 32812), Separator(),
           Item(u"Export Output Image...", 32815), Item(u"Batch Process...", 32860), Separator(),
           Item(u"&New Project\tCtrl+N", 57600), Item(u"&Open Project...\tCtrl+O", 57601),
           Item(u"&Save Project\tCtrl+S", 57603), Item(u"Save Project &As...", 57604), Separator(),
           Item(u"Import Layered PSD...", 32898), Item(u"Save Flow Snapshot...", 32912), Separator(),
           Item(u"Recent File", 57616, MF_GRAYED), Separator(), Item(u"E&xit", 57665)}),
    Popup(u"&Edit",
          {Item(u"&Undo\tCtrl+Z", 57643), Item(u"Redo", 57644), Separator(), Item(u"&Copy\tCtrl+C", 57634),
           Item(u"&Paste\tCtrl+V", 57637),
           Popup(u"Paste Special",
                 {Item(u"Main Image (Text Path)", 32922), Item(u"Main Image (Bitmap)", 32925), Separator(),
                  Item(u"Secondary Image (Bitmap)", 32926)}),
           Item(u"Select All", 32916), Separator(), Item(u"Check External Images...", 32921), Separator(),
           Item(u"Remind to Save Changes", 32901), Item(u"Add Objects with Double-Click", 32917),
           Item(u"Auto-Bump Objects", 32918), Separator(), Item(u"Find Next\tF3", 32903),
           Item(u"Find First Error", 32910), Item(u"Find Selected Object", 32911)}),
    Popup(u"&View",
          {Popup(u"Menu Bars", {Item(u"&Toolbar", 59392), Item(u"&Status Bar", 59393)}),
           Popup(u"Panels",
                 {Item(u"Quick help", 32794), Item(u"Quick Access", 32852), Item(u"Show Objects Panel", 32792),
                  Item(u"Show Adjustment Panel", 32795)}),
           Item(u"Show Welcome", 32927), Item(u"Show Tutorial", 32796),
           Popup(u"Layout", {Item(u"Lock Layout", 32888), Separator(), Item(u"Reset Layout", 32790)}),
           Separator(), Item(u"Show Transparency", 32830), Separator(), Item(u"Show Main Flow", 32832),
           Item(u"Show Inside Group", 32833), Item(u"Show Object IDs", 32913), Item(u"White Background", 32914),
           Separator(), Item(u"Large Preview", 32897), Item(u"Split Output View", 32929)}),
    Popup(u"Objects",
          {Item(u"Bypass Object", 32853), Item(u"Bypass Selection", 32857), Item(u"Bypass All Objects After", 32854),
           Item(u"Bypass All Objects Before", 32855), Separator(), Item(u"Remove All Bypasses", 32856), Separator(),
           Item(u"Delete Object", 32890), Separator(), Item(u"Object Crumbs...", 32915)}),
    Popup(u"Groups",
          {Item(u"Group", 32821), Item(u"Ungroup ", 32822), Item(u"Add Group Mask Channel", 32837), Separator(),
           Item(u"Minimize To Black Box", 32825), Item(u"Set Device Box (Lock)", 32827), Separator(),
           Item(u"Remove Object From Group", 32831), Item(u"Delete Object From Group", 32824), Separator(),
           Item(u"Go Inside Group", 32833)}),
    Popup(u"Library", {Item(u"Import From File...", 32896), Item(u"Add Group to Library...", 32823)}),
    Popup(u"Virtual Effect",
          {Item(u"Create Virtual Effect", 32865), Item(u"Unwrap Virtual Effect", 32866), Separator(),
           Item(u"Export to VFBOX File...", 32900), Item(u"Import from VFBOX File...", 32899), Separator(),
           Item(u"Add to User Library...", 32823), Separator(), Item(u"Add/Edit Parameters Group", 32894)}),
    Popup(u"Tools",
          {Item(u"General Settings", 32862), Separator(), Item(u"Generate Source Code", 32836), Separator(),
           Item(u"Test VFBOX", 32920)}),
    Popup(u"&Help", {Item(u"&About GlowFurnace", 57664), Item(u"Furnace Resources on the Web", 32895)}),
};

// The workspace's context menu for the main flow.
const MenuTemplate k290{
    Popup(u"Connection",
          {Popup(u"Bypass",
                 {Item(u"Bypass Object", 32853), Item(u"Bypass Selection", 32857),
                  Item(u"Bypass All Objects After", 32854), Item(u"Bypass All Objects Before", 32855), Separator(),
                  Item(u"Remove All Bypasses", 32856)}),
           Item(u"Delete Object", 32890), Item(u"Reset Object to Default", 32928),
           Popup(u"Line Draw", {Item(u"Connect Output with Beams", 32933)}), Separator(), Item(u"Group", 32821),
           Item(u"Ungroup ", 32822), Item(u"Add Group Mask Channel", 32837), Separator(),
           Item(u"Add To Library", 32823), Item(u"Go Inside Group", 32833), Separator(),
           Item(u"Minimize To Black Box", 32825), Item(u"Device Box (Lock)", 32827), Separator(),
           Item(u"Remove Object From Group", 32831), Separator(),
           Popup(u"Virtual Effect",
                 {Item(u"Create Virtual Effect", 32865), Item(u"Unwrap Virtual Effect", 32866), Separator(),
                  Item(u"Add/Edit Parameters Group", 32894)})}),
};

// The workspace's context menu inside an open group.
const MenuTemplate k293{
    Popup(u"Connection",
          {Item(u"Go to Main Flow", 32832), Item(u"Add Group To Library", 32823), Separator(),
           Item(u"Make Circuit Board", 32834), Item(u"Pull Objects from Circuit Board", 32835)}),
};

// A menu no window shows: it holds the commands that have no item elsewhere.
const MenuTemplate k248{
    Popup(u"Hidden",
          {Item(u"Export Group to File...", 32828), Item(u"Import From File...", 32829), Separator(),
           Item(u"Original Size", 32861), Item(u"Add All to Library", 32819), Separator(),
           Item(u"Export as Virtual Effect", 32863), Separator(), Item(u"Home Page", 32777)}),
};

// Mask and crop editing.
const MenuTemplate k308{Popup(u"Mask", {Item(u"Finish Mask Editing", 32816)})};
const MenuTemplate k309{
    Popup(u"Crop",
          {Item(u"Apply and Return", 32881), Item(u"Cancel and Return", 32882), Separator(),
           Item(u"Reset All", 32886)}),
};

// The preview's menus: the left half (source) and the right half (output).
const MenuTemplate k319{
    Popup(u"MONITOR",
          {Item(u"Open Main Image", 32791), Separator(), Item(u"Actual Pixels", 32807), Item(u"Zoom Fit", 32810),
           Item(u"Lock Monitor", 32931), Separator(), Item(u"Find First Error", 32910),
           Item(u"Find This Object", 32911)}),
};
const MenuTemplate k320{
    Popup(u"MONITOR",
          {Item(u"Export Output Image...", 32815), Separator(), Item(u"Actual Pixels", 32807),
           Item(u"Zoom Fit", 32810), Separator(), Item(u"Pause", 32879), Item(u"Large Preview", 32897)}),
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
    switch (id)
    {
    case 128: return &kMenuBar;
    case 248: return &k248;
    case 290: return &k290;
    case 292: return &k292;
    case 293: return &k293;
    case 308: return &k308;
    case 309: return &k309;
    case 319: return &k319;
    case 320: return &k320;
    default: return nullptr;
    }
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
    gf::ui::SetCursorLoader(&MakeCursor);
    gf::ui::SetIconLookup(&IconPictureFor);
    gf::ui::SetStringLookup(&FindString);
    gf::ui::SetToolBarLookup(&FindToolBar);
}
} // namespace gf::res
