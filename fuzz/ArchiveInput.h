#pragma once
// Runs `read` on a loading archive over the fuzzer's input; archive exceptions are the
// clean failure of a damaged record.

#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"

#include <cstddef>
#include <cstdint>

template <typename Read> void ReadArchive(const uint8_t* data, size_t size, Read read)
{
    if (size > (1u << 22))
        return;
    CMemFile file(data, UINT(size));
    try
    {
        CArchive ar(&file, CArchive::load);
        read(ar);
    }
    catch (const CException&)
    {
    }
}
