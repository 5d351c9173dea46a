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

// A table of the test's own registered for one scope, in place of the program's.
class DocumentTableScope
{
public:
    explicit DocumentTableScope(const DocumentDialogs& table) : m_before(GetDocumentDialogs())
    {
        SetDocumentDialogs(table);
    }
    ~DocumentTableScope() { SetDocumentDialogs(m_before); }
    DocumentTableScope(const DocumentTableScope&) = delete;
    DocumentTableScope& operator=(const DocumentTableScope&) = delete;

private:
    DocumentDialogs m_before;
};

// The program's message boxes alone, which a test's message-box hook answers; the
// document's other windows are left unset, that is cancelled.
inline DocumentDialogs ProgramMessageBoxes()
{
    DocumentDialogs table;
    table.showMessage = gf::docdialogs::MakeDocumentWindows().showMessage;
    return table;
}
} // namespace gf::testing
