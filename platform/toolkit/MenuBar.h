#pragma once
// CMenuBar: the frame's menu bar, one item per pop-up of a menu resource. A
// click or the keyboard opens an item's pop-up below it; Left and Right move
// to the neighbouring pop-ups; the chosen command goes to the owner as
// WM_COMMAND. Alt alone and F10 put the bar into keyboard mode with its first
// item lit (Left, Right, Home, End move; Down, Up, Enter and an underlined
// letter open; Esc leaves); Alt with an item's underlined letter opens that
// item. A pop-up the keyboard opens lights its first enabled item; Esc in it
// closes it and leaves its item lit in keyboard mode.

#include "platform/toolkit/CommandBar.h"
#include "platform/ui/Menu.h"

class CMenuBar : public CCommandBar
{
public:
    ~CMenuBar() override;
    BOOL LoadMenu(UINT menuId);
    HMENU GetMenu() const { return m_menu; }
    // Opens item index's pop-up and tracks it (moving on to neighbours with the
    // arrows); the chosen command is sent to the owner. Returns it (0: none).
    // lit as for gf::ui::TrackMenuBarPopup: 1 for a pop-up the keyboard opens.
    UINT TrackPopup(int index, int lit = 0);
    // The item whose caption underlines letter (case-insensitive); -1 when none.
    int FindMnemonic(TCHAR letter) const;
    // Keyboard mode: the hot item is chosen with the keys; on, the first item is lit.
    BOOL IsKeyboardMode() const { return m_keyboardMode; }
    void SetKeyboardMode(BOOL on);
    // Keys while in keyboard mode; TRUE when used.
    BOOL OnModeKey(UINT vk);

protected:
    void OnControlPressed(int index) override;

private:
    HMENU m_menu = nullptr;
    BOOL m_keyboardMode = FALSE;
    BOOL m_tracking = FALSE;
};
