// The table of the document's windows, as the program registered it.

#include "document/DocumentSeams.h"
#include "platform/ui/MessageBox.h"

namespace
{
// Empty until SetDocumentDialogs is called. Its table is default-constructed, so every entry is
// unset then.
DocumentDialogs& Dialogs()
{
    static DocumentDialogs dialogs;
    return dialogs;
}
} // namespace

// Copies the whole table, replacing any earlier one, including entries the new table leaves unset.
void SetDocumentDialogs(const DocumentDialogs& dialogs)
{
    Dialogs() = dialogs;
}

const DocumentDialogs& GetDocumentDialogs()
{
    return Dialogs();
}

// With no message window registered, the declining answer is returned without asking. That is No
// for Yes/No, Cancel for any type offering Cancel, and OK otherwise.
int AskDocumentMessage(const CString& text, UINT type)
{
    if (const auto& show = Dialogs().showMessage)
        return show(text, type);
    switch (type & MB_TYPEMASK)
    {
    case MB_YESNO:
        return IDNO;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    default:
        return IDOK;
    }
}
