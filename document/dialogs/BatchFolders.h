#pragma once
// What the batch dialog asks of the windows above the document: the folder
// picker and the listing of a folder's image files. The program registers its
// own at start-up; without one (tests, a document without a shell) no folder is
// picked, nothing is listed, and folders are made with their missing parents.

#include "platform/base/Collections.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class IBatchFolders
{
public:
    virtual ~IBatchFolders() = default;
    // The folder picker with its title, instruction and first folder; FALSE when cancelled.
    virtual BOOL PickFolder(const CString& title, const CString& instruction, const CString& initial,
                            CString& folder) = 0;
    // Appends the image files of folder (RAW included; sorted; not its sub-folders).
    virtual void CollectImageFiles(const CString& folder, CStringArray& files) = 0;
    // Makes sure the folder exists, creating it with its missing parents; 0 when it does.
    virtual int EnsurePathExists(const CString& path) = 0;
};

void SetBatchFolders(IBatchFolders* folders);
// The registered services, or the document's own fall-back.
IBatchFolders& GetBatchFolders();
// Whether services were registered (the fall-back is not).
bool HasBatchFolders();
