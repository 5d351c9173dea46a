/*
 * Keeps one process-wide message-box hook and application name in function-local statics, and
 * routes AfxMessageBox through the hook while recording, per thread, the help id of the call being
 * answered.
 */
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

thread_local UINT t_helpId = 0;

int AfxMessageBox(LPCTSTR text, UINT type, UINT helpId)
{
    // With no hook, a yes/no box answers IDNO and every other type answers IDOK; for example,
    // MB_YESNOCANCEL gives IDOK.
    if (!Hook())
        return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    const UINT outer = std::exchange(t_helpId, helpId); // a box may ask another from inside
    const int answer = Hook()(CString(text ? text : u""), type);
    t_helpId = outer;
    return answer;
}

UINT AfxMessageBoxHelpId()
{
    return t_helpId;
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
