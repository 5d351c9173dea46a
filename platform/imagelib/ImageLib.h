#pragma once
// The whole imaging library: its shared state and the operations of every part.

#include "platform/imagelib/ImageLibCore.h"

#if __has_include("platform/imagelib/ImageLibFiles.h")
#include "platform/imagelib/ImageLibFiles.h"
#endif
#if __has_include("platform/imagelib/ImageLibOps.h")
#include "platform/imagelib/ImageLibOps.h"
#endif
#if __has_include("platform/imagelib/ImageLibFilters.h")
#include "platform/imagelib/ImageLibFilters.h"
#endif
#if __has_include("platform/imagelib/GdiBridge.h")
#include "platform/imagelib/GdiBridge.h"
#endif
