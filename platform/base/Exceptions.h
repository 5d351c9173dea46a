#pragma once
// The framework's exception classes. Thrown and caught by value here
// (`catch (const CArchiveException& e)`), so nothing can leak.

#include "platform/base/Types.h"

#include <exception>

class CException : public std::exception
{
public:
    const char* what() const noexcept override { return "CException"; }
    virtual BOOL GetErrorMessage(LPTSTR buffer, UINT maxChars) const;
};

class CMemoryException : public CException
{
public:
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
