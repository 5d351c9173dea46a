#pragma once
// The drawing layer: handles and functions, the framework's wrappers and fonts.

#include "platform/gdi/DC.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Win32Gdi.h"
