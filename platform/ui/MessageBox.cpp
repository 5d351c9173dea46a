#include "platform/ui/MessageBox.h"

#include <utility>

namespace
{
MessageBoxHook& Hook()
{
    static MessageBoxHook hook;
    return hook;
}
} // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT)
{
    if (Hook())
        return Hook()(CString(text ? text : u""), type);
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
}

namespace
{
CString& AppName()
{
    static CString name;
    return name;
}
} // namespace

void AfxSetAppName(LPCTSTR name)
{
    AppName() = name ? name : u"";
}

CString AfxGetAppName()
{
    return AppName();
}
