#pragma once
// Checks of counts read from an archive against the bytes it can still deliver,
// made before anything is allocated for them.

#include "platform/base/Types.h"

class CArchive;

namespace gf
{
// Bytes left to read in a loading archive.
ULONGLONG ArchiveBytesLeft(CArchive& ar);
// Raises CArchiveException when count is negative or count entries of at least
// minBytesEach bytes cannot follow.
void CheckArchiveCount(CArchive& ar, int count, ULONGLONG minBytesEach);
} // namespace gf
