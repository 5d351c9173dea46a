#pragma once
// The document's windows registered for one test as the program registers them
// (gf::docdialogs::MakeDocumentWindows), with the modal steps a test answers in
// place of the user and the entries it replaces whole; the table from before
// comes back at the end of the scope.

#include "document/DocumentSeams.h"
#include "document/dialogs/DocumentWindows.h"

#include <functional>

namespace gf::testing
{
class DocumentWindowsScope
{
public:
    // change, when given, replaces entries of the program's table before it is registered.
    explicit DocumentWindowsScope(const std::function<void(DocumentDialogs&)>& change = {},
                                  const gf::docdialogs::WindowSteps& steps = {})
        : m_before(GetDocumentDialogs())
    {
        DocumentDialogs dialogs = gf::docdialogs::MakeDocumentWindows(steps);
        if (change)
            change(dialogs);
        SetDocumentDialogs(dialogs);
    }
    explicit DocumentWindowsScope(const gf::docdialogs::WindowSteps& steps) : DocumentWindowsScope({}, steps)
    {
    }
    ~DocumentWindowsScope() { SetDocumentDialogs(m_before); }
    DocumentWindowsScope(const DocumentWindowsScope&) = delete;
    DocumentWindowsScope& operator=(const DocumentWindowsScope&) = delete;

private:
    DocumentDialogs m_before;
};
} // namespace gf::testing
