#pragma once
// CCustomizeSheet: the command bars' customise window, as far as the program
// uses it: it lists the commands of a menu by category (one category per
// pop-up of the menu, then "All Commands", "Built-in Menus" and "New Menu")
// and closes again.

#include "platform/toolkit/CommandBars.h"
#include "platform/ui/Dialog.h"

#include <string>
#include <vector>

class CCustomizeSheet : public CDialog
{
public:
    explicit CCustomizeSheet(CCommandBars* bars);

    // The categories of a menu resource: its pop-ups with their commands.
    void AddCategories(UINT menuId);
    struct Category
    {
        std::u16string name;
        std::vector<std::pair<UINT, std::u16string>> commands; // id and name, in menu order
    };
    const std::vector<Category>& GetCategories() const { return m_categories; }

    // Ids of the category and command lists.
    static constexpr int kCategoryList = 1001;
    static constexpr int kCommandList = 1002;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowCategory(int index);

    CCommandBars* m_bars;
    std::vector<Category> m_categories;
    DialogTemplate m_sheetTemplate;
};
