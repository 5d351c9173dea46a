#pragma once
// Everything of platform/base at once.

#include "platform/base/Types.h"
#include "platform/base/String.h"
#include "platform/base/Geometry.h"
#include "platform/base/Collections.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Time.h"
#include "platform/base/Memory.h"
