#pragma once
// CSingleDocTemplate: the single-document framework's template. It knows the
// document strings (a string resource whose lines are the window title, the
// default document name, the file-type name, the filter, the extension and
// the registry names), how to make the document and the frame, and the view
// class the frame's client holds. It owns the one document and the one frame.

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <memory>

class CDocument;
class CFrameWnd;
struct CRuntimeClass;

class CSingleDocTemplate
{
public:
    enum DocStringIndex
    {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };
    using DocumentFactory = CDocument* (*)();
    using FrameFactory = CFrameWnd* (*)();

    CSingleDocTemplate(UINT resourceId, DocumentFactory makeDocument, FrameFactory makeFrame,
                       const CRuntimeClass* viewClass);
    // The frame's window goes before the document.
    ~CSingleDocTemplate();
    CSingleDocTemplate(const CSingleDocTemplate&) = delete;
    CSingleDocTemplate& operator=(const CSingleDocTemplate&) = delete;

    UINT GetResourceId() const { return m_nIDResource; }
    // Line index of the template's string ("" when missing).
    CString GetDocString(DocStringIndex index) const;

    // The first call makes the document and the frame (with the views), gives the
    // views their initial update and shows the frame. Without a path the document
    // starts anew (the framework asks to save first; a refusal returns null),
    // else it opens path. Null when the document or the frame cannot be made, or
    // the open fails.
    CDocument* OpenDocumentFile(LPCTSTR path, BOOL makeVisible = TRUE);

    CDocument* GetDocument() const { return m_pDocument.get(); }
    CFrameWnd* GetFrame() const { return m_pFrame.get(); }

private:
    BOOL MakeDocumentAndFrame();

    UINT m_nIDResource;
    DocumentFactory m_makeDocument;
    FrameFactory m_makeFrame;
    const CRuntimeClass* m_pViewClass;
    std::unique_ptr<CDocument> m_pDocument;
    std::unique_ptr<CFrameWnd> m_pFrame;
};
