#include "flow/ArchiveLimits.h"
#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"

namespace gf
{
ULONGLONG ArchiveBytesLeft(CArchive& ar)
{
    // Flushing a loading archive moves its file back to the archive's position.
    ar.Flush();
    CFile* file = ar.GetFile();
    if (!file)
        return 0;
    const ULONGLONG length = file->GetLength(), position = file->GetPosition();
    return length > position ? length - position : 0;
}

void CheckArchiveCount(CArchive& ar, int count, ULONGLONG minBytesEach)
{
    if (count < 0 || ULONGLONG(count) * minBytesEach > ArchiveBytesLeft(ar))
        AfxThrowArchiveException(CArchiveException::badIndex);
}
} // namespace gf
