/*
 * Turns the exception currently being handled into a record of its readable type name and text,
 * into a message for the user, or into one line on standard error. Both describing functions
 * rethrow with `throw;` and sort the exception by catch clauses, so they only work from inside a
 * catch block.
 */
#include "platform/base/ErrorRecord.h"
#include "platform/base/Exceptions.h"
#include "platform/base/String.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace gf
{
namespace
{
std::string Demangled(const std::type_info* type)
{
    if (!type)
        return "unknown";
    int status = 0;
    // __cxa_demangle returns a malloc'd name, or null with a non-zero status. The raw mangled name
    // is the fallback, and freeing null does nothing.
    char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type->name();
    std::free(name);
    return out;
}

std::string FrameworkMessage(const CException& e)
{
    TCHAR buffer[256];
    if (!e.GetErrorMessage(buffer, 256))
        return e.what();
    return Utf16ToUtf8(buffer);
}
} // namespace

ErrorRecord DescribeCurrentException() noexcept
{
    ErrorRecord record;
    try
    {
        try
        {
            throw;
        }
        catch (const CException& e)
        {
            record.type = Demangled(&typeid(e));
            record.what = FrameworkMessage(e);
        }
        catch (const std::exception& e)
        {
            record.type = Demangled(&typeid(e));
            record.what = e.what();
        }
        catch (...)
        {
            // Types outside both hierarchies keep an empty what.
            record.type = Demangled(abi::__cxa_current_exception_type());
        }
    }
    catch (...)
    {
        // Describing failed (memory is short); short strings need no allocation.
        record.type = "unknown";
        record.what.clear();
    }
    return record;
}

CString CurrentExceptionMessage(const CString& unknown)
{
    try
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        return u"Out of memory.";
    }
    catch (const CException& e)
    {
        TCHAR buffer[256];
        if (e.GetErrorMessage(buffer, 256))
            return buffer;
    }
    catch (...)
    {
    }
    return unknown;
}

void WriteErrorLine(const char* context, const ErrorRecord& error) noexcept
{
    std::fprintf(stderr, "GlowFurnace: %s: %s: %s\n", context, error.type.c_str(), error.what.c_str());
    std::fflush(stderr);
}
} // namespace gf
