#pragma once
// The framework's exception classes. Thrown and caught by value here
// (`catch (const CArchiveException& e)`), so nothing can leak.

#include "platform/base/Types.h"

#include <exception>
#include <new>

class CException : public std::exception
{
public:
    const char* what() const noexcept override { return "CException"; }
    virtual BOOL GetErrorMessage(LPTSTR buffer, UINT maxChars) const;
};

// The one out-of-memory type: a framework exception and a std::bad_alloc at once, so
// that `catch (const std::bad_alloc&)` handles every failed allocation, whether the
// standard library's or one of ours. (Being both, it is not caught as
// std::exception: catch it as CException or std::bad_alloc.)
class CMemoryException : public CException, public std::bad_alloc
{
public:
    const char* what() const noexcept override { return "CMemoryException"; }
    BOOL GetErrorMessage(LPTSTR buffer, UINT maxChars) const override;
};

class CFileException : public CException
{
public:
    enum
    {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };
    explicit CFileException(int cause = none, LONG osError = -1) : m_cause(cause), m_lOsError(osError) {}
    BOOL GetErrorMessage(LPTSTR buffer, UINT maxChars) const override;
    int m_cause;
    LONG m_lOsError;
};

class CArchiveException : public CException
{
public:
    enum
    {
        none,
        genericException,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema
    };
    explicit CArchiveException(int cause = none) : m_cause(cause) {}
    BOOL GetErrorMessage(LPTSTR buffer, UINT maxChars) const override;
    int m_cause;
};

// Raise helpers, named as the framework's.
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1);
[[noreturn]] void AfxThrowArchiveException(int cause);
