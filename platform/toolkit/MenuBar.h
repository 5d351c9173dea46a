#pragma once
// CMenuBar: the frame's menu bar, one item per pop-up of a menu resource. A
// click or the keyboard opens an item's pop-up below it; Left and Right move
// to the neighbouring pop-ups; the chosen command goes to the owner as
// WM_COMMAND. Alt alone puts the bar into keyboard mode (arrows, Enter, Esc,
// letters); Alt with an item's underlined letter opens that item.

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
    UINT TrackPopup(int index);
    // The item whose caption underlines letter (case-insensitive); -1 when none.
    int FindMnemonic(TCHAR letter) const;
    // Keyboard mode: the hot item is chosen with the keys.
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
