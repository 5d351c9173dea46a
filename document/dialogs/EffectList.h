#pragma once
// The effect player's library list: an icon list of the user's virtual effects.
// The icon selector that shows it lives above the document, so the program
// registers a maker at start-up. Without one (tests, a document without a
// shell) the player lists the effects in its own records only.

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>
#include <memory>

class CISImageEx;
class CWnd;

class IEffectList
{
public:
    virtual ~IEffectList() = default;
    // Creates the list over the placeholder's rectangle (hiding the placeholder),
    // with the given number of columns and a fixed cell height.
    virtual BOOL CreateAtPlaceholder(CWnd* parent, CWnd* placeholder, int columns, int cellHeight) = 0;
    virtual void RemoveAll() = 0;
    // Appends an item: its icon (copied), name, an empty category, the description and id 0.
    virtual void AddItem(const CISImageEx* icon, const CString& name, const CString& description) = 0;
    // Selects the first item of that name (ignoring case) and scrolls it into view.
    virtual void SelectByName(const CString& name) = 0;
    // The selected item (-1 when none) and what an item holds.
    virtual int GetSelectedIndex() const = 0;
    virtual CString GetItemName(int index) const = 0;
    virtual CString GetItemDescription(int index) const = 0;
    // The list's window: its notifications arrive as WM_HSCROLL with this handle.
    virtual HWND GetSafeHwnd() const = 0;
    virtual void Redraw() = 0;
};

using EffectListMaker = std::function<std::unique_ptr<IEffectList>()>;
// Registers the maker (empty: none).
void SetEffectListMaker(EffectListMaker maker);
// A new list from the registered maker; null when none is registered.
std::unique_ptr<IEffectList> MakeEffectList();
