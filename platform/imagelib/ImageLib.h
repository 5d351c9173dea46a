#pragma once
// The whole imaging library: its shared state and the operations of every part.

#include "platform/imagelib/ImageLibCore.h"
#include "platform/imagelib/ImageLibFiles.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/imagelib/ImageLibFilters.h"
#include "platform/imagelib/GdiBridge.h"
