#pragma once
// CDocument: the framework's document. It carries the path name, the title, the
// modified flag and the list of views, and runs the framework's open, save and
// ask-to-save sequences around the overridable steps (OnNewDocument,
// OnOpenDocument, OnSaveDocument, OnCloseDocument, SaveModified, DoSave,
// Serialize). It is a command target: its views offer it the commands they do
// not handle themselves. The recent-files list lives in the profile's "Recent File List"
// section ("File1" the newest), as the framework keeps it.

#include "platform/base/Exceptions.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/ui/CmdTarget.h"

#include <vector>

class CView;

// The framework's prompts for failed loads and saves.
#define AFX_IDP_INVALID_FILENAME 0xF100
#define AFX_IDP_FAILED_TO_OPEN_DOC 0xF101
#define AFX_IDP_FAILED_TO_SAVE_DOC 0xF102

class CDocument : public CObject, public CCmdTarget
{
public:
    CDocument();
    // Detaches the views that still show it.
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR title);
    const CString& GetPathName() const { return m_strPathName; }
    // Takes the path as the document's file, its file name as the title, and
    // puts it at the head of the recent-files list when addToMRU is set.
    virtual void SetPathName(LPCTSTR path, BOOL addToMRU = TRUE);
    // No file any more; the title stays.
    void ClearPathName() { m_strPathName.Empty(); }

    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    // Views, in the order they were added.
    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_views; }
    // Every view but sender gets OnUpdate.
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

    // The overridable steps.
    virtual void DeleteContents() {}
    // Empties the contents and the path name and clears the modified flag.
    virtual BOOL OnNewDocument();
    // Reads the file through Serialize; FALSE after a report when it cannot.
    virtual BOOL OnOpenDocument(LPCTSTR path);
    // Writes the file through Serialize, replacing an old one only once the new
    // content is complete on disk; FALSE after a report when it cannot.
    virtual BOOL OnSaveDocument(LPCTSTR path);
    // Destroys the windows that show the document, then empties it.
    virtual void OnCloseDocument();
    // TRUE when the caller may go on (nothing to save, saved, or not wanted).
    virtual BOOL SaveModified();
    // Saves under path, or asks for a name when path is empty; with replace the
    // document takes the new name.
    virtual BOOL DoSave(LPCTSTR path, BOOL replace = TRUE);
    // "Save": under the path name, or as a new name when there is none or the
    // file cannot be written.
    BOOL DoFileSave();
    // Shows the prompt of promptId (with a warning icon) for a load or save that
    // failed with e (null when there was no exception); a failed save names the
    // file and, where e tells it, the reason.
    virtual void ReportSaveLoadException(LPCTSTR path, const CException* e, BOOL saving, UINT promptId);

    // The single-document framework's open: asks to save first (a refusal stops
    // it), clears the modified flag and opens; on success the path becomes the
    // document's and goes to the recent files. An open that fails after it had
    // set the modified flag (the old contents are gone) starts a new document;
    // one that fails before leaves the document as it was. FALSE when not opened.
    BOOL OpenDocumentFile(LPCTSTR path, BOOL addToMRU = TRUE);
    // The framework's New: asks to save first, then the default title and OnNewDocument.
    BOOL NewDocumentFile();

    // The text of a prompt id.
    static CString PromptText(UINT promptId);
    // The report of a save that failed: the prompt of promptId, the file that could
    // not be written and the reason e gives (the system's own words for its error
    // number, else the exception's message; none without e).
    static CString SaveFailureText(LPCTSTR path, const CException* e, UINT promptId);

protected:
    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified = FALSE;
    std::vector<CView*> m_views;
};

namespace gf::ui
{
// The recent-files list of the profile, newest first (at most maxEntries).
std::vector<CString> GetRecentFileList(int maxEntries = 4);
// Puts path at the head of the list, dropping an older entry of the same path
// and the oldest beyond maxEntries.
void AddToRecentFileList(const CString& path, int maxEntries = 4);
// Takes path out of the list; the later entries move up.
void RemoveFromRecentFileList(const CString& path, int maxEntries = 4);
} // namespace gf::ui
