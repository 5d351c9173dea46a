// The frame's keys of the Edit commands, including the two that reach the
// unhandled Cut command and so do nothing.
#include "platform/ui/Input.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"

#include <gtest/gtest.h>

TEST(EditKeys, EachEditKeyNamesItsCommand)
{
    const std::vector<ACCEL>* table = gf::res::FindAccelerators(128);
    ASSERT_NE(table, nullptr);
    auto command = [&](BYTE virt, WORD key)
    {
        for (const ACCEL& a : *table)
            if (a.fVirt == virt && a.key == key)
                return static_cast<int>(a.cmd);
        return 0;
    };
    const BYTE ctrl = FVIRTKEY | FCONTROL, shift = FVIRTKEY | FSHIFT, alt = FVIRTKEY | FALT;
    const struct
    {
        BYTE virt;
        WORD key;
        int cmd;
    } keys[] = {
        {ctrl, 'C', cmd::kEditCopy},  {ctrl, VK_INSERT, cmd::kEditCopy},   // Copy
        {ctrl, 'V', cmd::kEditPaste}, {shift, VK_INSERT, cmd::kEditPaste}, // Paste
        {ctrl, 'Z', cmd::kEditUndo},  {alt, VK_BACK, cmd::kEditUndo},      // Undo
        {ctrl, 'X', cmd::kEditCut},   {shift, VK_DELETE, cmd::kEditCut},   // Cut
    };
    for (const auto& k : keys)
        EXPECT_EQ(command(k.virt, k.key), k.cmd) << k.key;
}
