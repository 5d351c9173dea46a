// Dialog templates: place and size in dialog units.

#include "resources/DialogTemplates.h"

#include "platform/ui/Controls.h"

namespace
{
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// The message box.
const DialogTemplate k134{
    kPopup, 0, 0, 0, 217, 101, u"", u"MS Sans Serif", 8,
    {
        {u"Button", IDCANCEL, u"Cancel", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 105, 80, 50, 14},
        {u"Button", IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 160, 80, 50, 14},
        {u"Button", 138, u"Cancel", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 7, 80, 50, 14},
        {u"Static", 209, u"Static", kChild | SS_LEFT, 0, 10, 34, 199, 37},
        {u"Static", -1, u"", kChild | SS_ICON, 0, 13, 9, 20, 20},
        {u"Static", 205, u"Static", kChild | SS_CENTER, 0, 48, 9, 160, 21},
    }};

struct Entry
{
    UINT id;
    const DialogTemplate* tmpl;
};

const Entry kTemplates[] = {
    {134, &k134},
};
} // namespace

namespace gf::res
{
const DialogTemplate* FindDialogTemplate(UINT id)
{
    for (const Entry& e : kTemplates)
        if (e.id == id)
            return e.tmpl;
    return nullptr;
}
} // namespace gf::res
