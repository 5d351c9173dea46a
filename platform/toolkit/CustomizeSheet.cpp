// The customise window.

#include "platform/toolkit/CustomizeSheet.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Menu.h"

#include <algorithm>
#include <map>

namespace
{
// A menu text as a command name: without its '&' marks and its shortcut.
std::u16string PlainName(const std::u16string& text)
{
    // Stops at the first tab, which drops the shortcut. A single '&' is removed and "&&" becomes
    // one '&': "Save &As...\tCtrl+S" gives "Save As...", "Drag && Drop" gives "Drag & Drop".
    std::u16string out;
    for (size_t i = 0; i < text.size() && text[i] != u'\t'; ++i)
    {
        if (text[i] == u'&')
        {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                out.push_back(u'&'), ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

std::u16string ItemText(HMENU menu, int position)
{
    TCHAR text[256];
    // Texts longer than 255 characters are cut; a zero or negative count gives an empty name.
    const int n = GetMenuString(menu, static_cast<UINT>(position), text, 256, MF_BYPOSITION);
    return std::u16string(text, static_cast<size_t>(std::max(0, n)));
}

void Collect(HMENU menu, std::vector<std::pair<UINT, std::u16string>>& out)
{
    // Recurses into submenus, so nested commands flatten into the list of their top-level menu.
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
    {
        if (HMENU sub = GetSubMenu(menu, i))
        {
            Collect(sub, out);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        // Separators (id 0) and items reported with id -1 are skipped.
        if (id && id != static_cast<UINT>(-1))
            out.emplace_back(id, PlainName(ItemText(menu, i)));
    }
}
} // namespace

// The dialog template is built in code, in dialog units; the base dialog reads it through
// m_template, which points at this member.
CCustomizeSheet::CCustomizeSheet(CCommandBars* bars)
    : m_bars(bars),
      m_sheetTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                 0,
                 0,
                 0,
                 260,
                 170,
                 u"Customize",
                 u"MS Sans Serif",
                 8,
                 {{u"Static", -1, u"Categories:", 0, 0, 7, 7, 90, 8},
                  {u"ListBox", kCategoryList, u"", WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 7, 18, 90,
                   125},
                  {u"Static", -1, u"Commands:", 0, 0, 104, 7, 149, 8},
                  {u"ListBox", kCommandList, u"", WS_TABSTOP | WS_BORDER | WS_VSCROLL, 0, 104, 18, 149, 125},
                  {u"Button", IDCANCEL, u"Close", WS_TABSTOP, 0, 203, 149, 50, 14}}}
{
    m_template = &m_sheetTemplate;
}

void CCustomizeSheet::AddCategories(UINT menuId)
{
    HMENU menu = LoadMenu(nullptr, MAKEINTRESOURCE(menuId));
    if (!menu)
        return;
    Category all{u"All Commands", {}};
    Category builtIn{u"Built-in Menus", {}};
    // Keyed by id, so a command that appears under several menus is listed once in All Commands.
    // emplace keeps the first name found.
    std::map<UINT, std::u16string> every;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
    {
        HMENU sub = GetSubMenu(menu, i);
        if (!sub)
            continue;
        Category c{PlainName(ItemText(menu, i)), {}};
        Collect(sub, c.commands);
        for (const auto& [id, name] : c.commands)
            every.emplace(id, name);
        // Built-in Menus lists each top-level menu's name, with id 0.
        builtIn.commands.emplace_back(0, c.name);
        m_categories.push_back(std::move(c));
    }
    DestroyMenu(menu);
    for (const auto& [id, name] : every)
        all.commands.emplace_back(id, name);
    // Sorted by name in code-unit order, so upper case sorts before lower case.
    std::sort(all.commands.begin(), all.commands.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    // The final order is one category per top-level menu, then All Commands, Built-in Menus and
    // New Menu. Each call appends another full set.
    m_categories.push_back(std::move(all));
    m_categories.push_back(std::move(builtIn));
    m_categories.push_back(Category{u"New Menu", {{0, u"New Menu"}}});
}

BOOL CCustomizeSheet::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND list = GetDlgItemHandle(kCategoryList);
    for (const Category& c : m_categories)
        ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name.c_str()));
    ::SendMessage(list, LB_SETCURSEL, 0, 0);
    ShowCategory(0);
    return TRUE;
}

void CCustomizeSheet::ShowCategory(int index)
{
    HWND list = GetDlgItemHandle(kCommandList);
    ::SendMessage(list, LB_RESETCONTENT, 0, 0);
    if (index < 0 || index >= static_cast<int>(m_categories.size()))
        return;
    for (const auto& [id, name] : m_categories[static_cast<size_t>(index)].commands)
        ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

BOOL CCustomizeSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kCategoryList && HIWORD(wParam) == LBN_SELCHANGE)
    {
        // LB_GETCURSEL gives LB_ERR (-1) when nothing is selected, and ShowCategory then shows an
        // empty list.
        ShowCategory(static_cast<int>(::SendMessage(GetDlgItemHandle(kCategoryList), LB_GETCURSEL, 0, 0)));
        return TRUE;
    }
    // Everything else, including the Close button (IDCANCEL), goes to the base dialog.
    return CDialog::OnCommand(wParam, lParam);
}
