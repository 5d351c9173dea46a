/*
 * Gives each framework exception class a fixed English message, chosen by class and cause and
 * copied into the caller's buffer. The Afx helpers throw the exception classes by value.
 */
#include "platform/base/Exceptions.h"

namespace
{
// Copies at most maxChars - 1 characters and always terminates: with maxChars 4, "Out of memory."
// becomes "Out". Returns FALSE only for a null buffer or zero size.
BOOL CopyMessage(const char16_t* text, LPTSTR buffer, UINT maxChars)
{
    if (buffer == nullptr || maxChars == 0)
        return FALSE;
    UINT i = 0;
    for (; text[i] != 0 && i + 1 < maxChars; ++i)
        buffer[i] = text[i];
    buffer[i] = 0;
    return TRUE;
}
} // namespace

BOOL CException::GetErrorMessage(LPTSTR buffer, UINT maxChars) const
{
    return CopyMessage(u"An unknown error has occurred.", buffer, maxChars);
}

BOOL CMemoryException::GetErrorMessage(LPTSTR buffer, UINT maxChars) const
{
    return CopyMessage(u"Out of memory.", buffer, maxChars);
}

BOOL CFileException::GetErrorMessage(LPTSTR buffer, UINT maxChars) const
{
    // Causes without their own text, such as sharingViolation, fall to the generic message.
    switch (m_cause)
    {
    case fileNotFound:
        return CopyMessage(u"The file could not be found.", buffer, maxChars);
    case badPath:
        return CopyMessage(u"The path is not valid.", buffer, maxChars);
    case accessDenied:
        return CopyMessage(u"Access to the file was denied.", buffer, maxChars);
    case diskFull:
        return CopyMessage(u"The disk is full.", buffer, maxChars);
    case endOfFile:
        return CopyMessage(u"An attempt was made to access an area past the end of the file.", buffer,
                           maxChars);
    default:
        return CopyMessage(u"A file error has occurred.", buffer, maxChars);
    }
}

BOOL CArchiveException::GetErrorMessage(LPTSTR buffer, UINT maxChars) const
{
    // Every cause but endOfFile reads as a damaged or unexpected archive.
    if (m_cause == endOfFile)
        return CopyMessage(u"An attempt was made to read past the end of the archive.", buffer, maxChars);
    return CopyMessage(u"The archive is damaged or has an unexpected format.", buffer, maxChars);
}

void AfxThrowMemoryException()
{
    throw CMemoryException();
}

void AfxThrowFileException(int cause, LONG osError)
{
    throw CFileException(cause, osError);
}

void AfxThrowArchiveException(int cause)
{
    throw CArchiveException(cause);
}
