#pragma once
// AfxMessageBox: a question answered at once. The themed-controls layer installs
// the box that shows it; tests install their own answers. Without a hook the
// question is not shown and the answer is the one that changes nothing.

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Sound.h"

#include <functional>

#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONMASK 0x000000F0u


using MessageBoxHook = std::function<int(const CString& text, UINT type)>;

// Installs the hook (empty: none) and returns the one it replaced.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
// The help id of the AfxMessageBox call the hook is answering on this thread (0 outside one).
UINT AfxMessageBoxHelpId();

// The application's name, the caption of boxes without one; the program sets it.
void AfxSetAppName(LPCTSTR name);
CString AfxGetAppName();
