#pragma once
// The AngelScript library's header. Debian builds the library with its symbols in the
// namespace AngelScript, so every file of ours includes the library through this one.

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>
