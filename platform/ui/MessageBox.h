#pragma once
// AfxMessageBox: a question answered at once. The themed-controls layer installs
// the box that shows it; tests install their own answers. Without a hook the
// question is not shown and the answer is the one that changes nothing.

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Sound.h"

#include <functional>

#define MB_YESNO 0x00000004u
#define MB_TYPEMASK 0x0000000Fu


using MessageBoxHook = std::function<int(const CString& text, UINT type)>;

// Installs the hook (empty: none) and returns the one it replaced.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
