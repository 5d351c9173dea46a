#pragma once
// The document's windows registered for one test as the program registers them
// (gf::docdialogs::MakeDocumentWindows), with the entries a test answers itself
// replaced; the table from before comes back at the end of the scope.

#include "document/DocumentSeams.h"
#include "document/dialogs/DocumentWindows.h"

#include <functional>

namespace gf::testing
{
class DocumentWindowsScope
{
public:
    // change, when given, replaces entries of the program's table before it is registered.
    explicit DocumentWindowsScope(const std::function<void(DocumentDialogs&)>& change = {})
        : m_before(GetDocumentDialogs())
    {
        DocumentDialogs dialogs = gf::docdialogs::MakeDocumentWindows();
        if (change)
            change(dialogs);
        SetDocumentDialogs(dialogs);
    }
    ~DocumentWindowsScope() { SetDocumentDialogs(m_before); }
    DocumentWindowsScope(const DocumentWindowsScope&) = delete;
    DocumentWindowsScope& operator=(const DocumentWindowsScope&) = delete;

private:
    DocumentDialogs m_before;
};
} // namespace gf::testing
