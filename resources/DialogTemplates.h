#pragma once
// The program's dialog templates by resource id.

#include "platform/ui/Dialog.h"

namespace gf::res
{
// Null for an id without a template.
const DialogTemplate* FindDialogTemplate(UINT id);
} // namespace gf::res
