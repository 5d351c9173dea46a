// The table of the document's windows, as the program registered it.

#include "document/DocumentSeams.h"

namespace
{
DocumentDialogs& Dialogs()
{
    static DocumentDialogs dialogs;
    return dialogs;
}
} // namespace

void SetDocumentDialogs(const DocumentDialogs& dialogs)
{
    Dialogs() = dialogs;
}

const DocumentDialogs& GetDocumentDialogs()
{
    return Dialogs();
}
