#pragma once
// CDockingPaneLayout: where each pane of a docking-pane manager is (state,
// side, size, group, floating place), taken from the manager, applied to it,
// and kept in the profile under a name as bytes in our own versioned format.
// A stored layout that is damaged or not ours loads as the manager's default
// arrangement (the one its panes were created with); panes a layout does not
// know keep their default places, and panes it names that do not exist are left out.

#include "platform/toolkit/DockingPane.h"

#include <vector>

class CDockingPaneLayout
{
public:
    explicit CDockingPaneLayout(CDockingPaneManager* manager) : m_manager(manager) {}

    // FALSE when the profile holds no layout of that name (the layout is then
    // unchanged); a damaged one reads as the default arrangement (IsDefault()).
    BOOL Load(LPCTSTR name);
    void Save(LPCTSTR name) const;
    std::vector<BYTE> GetBytes() const;
    // FALSE (and the layout the default arrangement) for bytes that are not a layout of ours.
    BOOL SetBytes(const std::vector<BYTE>& bytes);
    BOOL IsDefault() const { return m_isDefault; }

    struct Entry
    {
        UINT id = 0;
        DockingPaneState state = xtpPaneStateDocked;
        XTPDockingPaneDirection direction = xtpPaneDockLeft;
        int cx = 0;
        int cy = 0;
        UINT neighbour = 0;
        int order = 0;
        RECT floatRect{};
        DWORD options = 0;
    };
    std::vector<Entry> m_entries;

private:
    CDockingPaneManager* m_manager;
    BOOL m_isDefault = FALSE;
};
