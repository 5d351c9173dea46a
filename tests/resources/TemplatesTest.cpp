/*
 * Checks dialog templates, the library menu and the frame's accelerator keys against their
 * expected contents. The placement test creates each template as a real dialog, parenting
 * child-style templates to a popup host. It compares client size, caption and each control's id,
 * class, text, pixel rectangle and visibility with a table in dialog units, converted with the
 * measured font's base units. A scan of ids 1 to 999 checks that control ids are unique within
 * each template. The menu test loads menu 292 and accelerator table 128, and a final test reads
 * the close button's cross bitmap.
 */
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Testing.h"
#include "resources/CommandIds.h"
#include "resources/DialogTemplates.h"
#include "resources/Menus.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// Returns TRUE only for WM_INITDIALOG, so the dialog manager sets the default focus and every
// other message gets default handling.
INT_PTR Accept(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// One expected control: its id (-1 for labels without one), window class, text, rectangle in
// dialog units, and whether it starts visible.
struct Item
{
    int id;
    const char16_t* cls;
    const char16_t* text;
    int l, t, w, h;
    bool visible;
};

// One expected template: its id, client size in dialog units, caption, whether its style has
// WS_CHILD, and its controls in sibling order.
struct Case
{
    UINT id;
    int w, h;
    const char16_t* caption;
    bool child;
    std::vector<Item> items;
};

// Each template's controls sit in template order at the pixel rectangles their
// dialog units give in the measured "MS Sans Serif" 8.
TEST(Templates, PanesBrowserAndBusyWindowAtTheirMeasuredPlaces)
{
    const SIZE u = gf::ui::DialogBaseUnits(u"MS Sans Serif", 8);
    auto x = [&](int v) { return (v * u.cx + 2) / 4; };
    // With cy 13, y(387) = (5031 + 4) / 8 = 629.
    auto y = [&](int v) { return (v * u.cy + 4) / 8; };
    const Case cases[] = {
        {299, 213, 83, u"Long Operation", false,
         {{-1, u"Static",
           u"One or more of the objects in the flow takes a long time to calculate. \nThe long process will be marked "
           u"with a red time flag.",
           11, 8, 192, 28, true},
          {1067, u"Static", u"Timer", 7, 68, 199, 8, true},
          {-1, u"Static", u"Please be Patient", 75, 43, 62, 8, true}}},
        {233, 125, 387, u"", true,
         {{206, u"Static", u"", 9, 8, 111, 57, true},
          {1001, u"Button", u"Open Main Image", 9, 68, 111, 14, true},
          {1004, u"Static", u"Image Processing", 7, 88, 111, 8, true},
          {1002, u"Static", u"", 7, 99, 111, 56, false},
          {1006, u"Static", u"Building Blocks", 7, 183, 111, 8, true},
          {1003, u"Static", u"", 7, 192, 111, 56, false},
          {1005, u"Static", u"User Library", 7, 253, 111, 8, true},
          {1016, u"Static", u"", 7, 267, 111, 113, true}}},
        {234, 130, 309, u"", true,
         {{209, u"Static", u"Properties", 7, 2, 116, 9, true},
          {1005, u"Static", u"", 7, 16, 116, 66, true},
          {1006, u"Static", u"", 7, 88, 116, 205, true},
          {1123, u"Static", u"", 7, 298, 115, 10, true}}},
        {224, 554, 223, u"", true,
         {{156, u"Button", u"Folder Up", 2, 0, 44, 14, true},
          {155, u"Button", u"Load Manually", 69, 0, 60, 14, true},
          {177, u"Button", u"Preview", 136, 0, 35, 14, false},
          {178, u"Button", u"Add to Favorities", 137, 0, 61, 14, false},
          {153, u"Button", u"", 432, 1, 14, 14, true},
          {IDCANCEL, u"Button", u"Cancel", 439, 202, 50, 14, false},
          {195, u"Static", u"", 2, 18, 129, 177, true},
          {197, u"Static", u"", 135, 18, 412, 174, false}}},
    };
    // An 800 by 600 popup gives the WS_CHILD templates a parent; it names the same font as they
    // do.
    const DialogTemplate frame{WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 600, u"", u"MS Sans Serif", 8, {}};
    HWND host = CreateDialogIndirectParam(nullptr, &frame, nullptr, Accept, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const DialogTemplate* t = gf::res::FindDialogTemplate(c.id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ((t->style & WS_CHILD) != 0, c.child);
        // Child templates need a parent window; popup ones get none.
        HWND dlg = CreateDialogIndirectParam(nullptr, t, c.child ? host : nullptr, Accept, 0);
        ASSERT_NE(dlg, nullptr);
        ShowWindow(dlg, SW_SHOW);
        RECT client;
        GetClientRect(dlg, &client);
        EXPECT_EQ(client.right, x(c.w));
        EXPECT_EQ(client.bottom, y(c.h));
        char16_t text[200];
        GetWindowText(dlg, text, 200);
        EXPECT_EQ(std::u16string(text), c.caption);
        HWND child = GetWindow(dlg, GW_CHILD);
        for (const Item& it : c.items)
        {
            SCOPED_TRACE(it.id);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(GetDlgCtrlID(child), it.id);
            GetClassName(child, text, 200);
            EXPECT_EQ(std::u16string(text), it.cls);
            GetWindowText(child, text, 200);
            EXPECT_EQ(std::u16string(text), it.text);
            RECT r;
            GetWindowRect(child, &r);
            MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
            EXPECT_EQ(r.left, x(it.l));
            EXPECT_EQ(r.top, y(it.t));
            // Here width and height are compared directly, unlike the far-edge check in the
            // message-box test.
            EXPECT_EQ(r.right - r.left, x(it.w));
            EXPECT_EQ(r.bottom - r.top, y(it.h));
            EXPECT_EQ(IsWindowVisible(child) != FALSE, it.visible);
            child = GetWindow(child, GW_HWNDNEXT);
        }
        // A leftover sibling means the template has more controls than the table lists.
        EXPECT_EQ(child, nullptr);
        DestroyWindow(dlg);
    }
    DestroyWindow(host);
    // Lets the messages from destroying the dialogs and the host be handled before the next test.
    gf::testing::RunUntilIdle();
}

// Within a template a control id names one control: a dialog that asks for an item by
// its name never gets another control of the same number.
TEST(Templates, NoTemplateGivesOneIdToTwoControls)
{
    int templates = 0;
    // Ids without a template are skipped, so the final check makes sure the scan found at least
    // one template.
    for (UINT id = 1; id < 1000; ++id)
        if (const DialogTemplate* t = gf::res::FindDialogTemplate(id))
        {
            ++templates;
            std::set<int> seen;
            for (const DialogItemTemplate& item : t->items)
            {
                // -1 is shared by labels and is exempt from the uniqueness rule.
                if (item.id != -1)
                {
                    EXPECT_TRUE(seen.insert(item.id).second) << "template " << id << ", control " << item.id;
                }
            }
        }
    ASSERT_GT(templates, 0);
}

TEST(Menus, TheLibraryMenuAndTheFramesKeys)
{
    gf::res::InstallResources();
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(292));
    EXPECT_EQ(menu.GetMenuString(0, MF_BYPOSITION), u"Library");
    CMenu* library = menu.GetSubMenu(0);
    ASSERT_NE(library, nullptr);
    // The 0 at position 1 is the item without a command, between remove and import.
    const UINT ids[] = {cmd::kLibraryRemoveItem, 0, cmd::kLibraryImport, cmd::kLibraryExport};
    ASSERT_EQ(library->GetMenuItemCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(library->GetMenuItemID(i), ids[i]) << i;
    EXPECT_EQ(library->GetMenuString(cmd::kLibraryExport, MF_BYCOMMAND), u"Export To File");

    HACCEL keys = LoadAccelerators(nullptr, MAKEINTRESOURCE(128));
    ASSERT_NE(keys, nullptr);
    // With a null buffer, CopyAcceleratorTable returns the entry count, which sizes the vector
    // before the second call copies the entries.
    std::vector<ACCEL> table(static_cast<size_t>(CopyAcceleratorTable(keys, nullptr, 0)));
    EXPECT_EQ(table.size(), 22u);
    CopyAcceleratorTable(keys, table.data(), static_cast<int>(table.size()));
    // Finds the command for an exact flags-and-key pair and returns 0 when none matches, so a
    // missing key fails the comparison.
    auto command = [&](BYTE virt, WORD key) {
        for (const ACCEL& a : table)
            if (a.fVirt == virt && a.key == key)
                return static_cast<int>(a.cmd);
        return 0;
    };
    EXPECT_EQ(command(FVIRTKEY | FCONTROL, 'C'), cmd::kEditCopy);
    EXPECT_EQ(command(FVIRTKEY | FSHIFT, VK_F6), cmd::kPrevPane);
    EXPECT_EQ(command(FVIRTKEY | FALT, VK_BACK), cmd::kEditUndo);
    // Without FVIRTKEY the key is a character code, so '-' here is the typed minus sign.
    EXPECT_EQ(command(0, '-'), cmd::kZoomOut);
    EXPECT_EQ(command(FVIRTKEY, VK_ADD), cmd::kZoomIn);
    DestroyAcceleratorTable(keys);
    // The ui-level lookup must return the same template pointer as the resource table.
    EXPECT_EQ(gf::ui::FindDialogTemplate(224), gf::res::FindDialogTemplate(224));
}
} // namespace

#include "platform/gdi/Testing.h"
#include "platform/ui/ImageList.h"

namespace
{
// The sampled points (4, 4) and (11, 4) mirror each other across the middle of the 16-pixel width,
// and both must be dark grey (32, 32, 32).
TEST(Bitmaps, TheCloseButtonsCrossOnTheTransparentColour)
{
    gf::res::InstallResources();
    HBITMAP cross = LoadBitmap(nullptr, MAKEINTRESOURCE(124));
    ASSERT_NE(cross, nullptr);
    const gf::Pixels px = gf::ReadPixels(cross);
    EXPECT_EQ(px.width, 16);
    EXPECT_EQ(px.height, 16);
    EXPECT_EQ(px.At(0, 0), RGB(255, 0, 255));
    EXPECT_EQ(px.At(4, 4), RGB(32, 32, 32));
    EXPECT_EQ(px.At(11, 4), RGB(32, 32, 32));
    DeleteObject(cross);
    CImageList list;
    ASSERT_TRUE(list.Create(124, 16, 1, RGB(255, 0, 255)));
    EXPECT_EQ(list.GetImageCount(), 1);
    // Id 1 has no bitmap, so LoadBitmap returns null.
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(1)), nullptr);
}
} // namespace
