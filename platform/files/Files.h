#pragma once
// Everything of platform/files at once.

#include "platform/files/File.h"
#include "platform/files/MemFile.h"
#include "platform/files/Archive.h"
#include "platform/files/FileFind.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
