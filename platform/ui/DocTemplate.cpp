/*
 * Implements the single-document template. On the first call, OpenDocumentFile uses
 * MakeDocumentAndFrame to build the document and the frame, passing both and the view class to
 * LoadFrame in a CCreateContext. It then starts or opens the document and gives the frame its one
 * initial update. GetDocString cuts one newline-separated line out of the template's string
 * resource.
 */
#include "platform/ui/DocTemplate.h"

#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Resource.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/WinApp.h"

CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, DocumentFactory makeDocument, FrameFactory makeFrame,
                                       const CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_makeDocument(makeDocument), m_makeFrame(makeFrame), m_pViewClass(viewClass)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    if (m_pFrame)
        m_pFrame->DestroyWindow();
    m_pFrame.reset();
    m_pDocument.reset();
}

// Skips index newlines from the start. For "App\nDoc\nText" and docName (1), start lands at 4, the
// next newline is at 7, and Mid(4, 3) gives "Doc". The last line runs to the string's end. When
// the string has fewer than index+1 lines, the loop runs out of newlines and returns an empty
// string.
CString CSingleDocTemplate::GetDocString(DocStringIndex index) const
{
    const CString all = gf::ui::LoadResourceString(m_nIDResource);
    int start = 0;
    for (int i = 0; i < static_cast<int>(index); ++i)
    {
        const int next = all.Find(u'\n', start);
        if (next < 0)
            return CString();
        start = next + 1;
    }
    const int end = all.Find(u'\n', start);
    return end < 0 ? all.Mid(start) : all.Mid(start, end - start);
}

// Both objects stay in local unique_ptrs until LoadFrame succeeds, so either factory failing or a
// failed load frees them; only then does the template take them over.
BOOL CSingleDocTemplate::MakeDocumentAndFrame()
{
    if (!m_makeDocument || !m_makeFrame)
        return FALSE;
    std::unique_ptr<CDocument> document(m_makeDocument());
    std::unique_ptr<CFrameWnd> frame(m_makeFrame());
    if (!document || !frame)
        return FALSE;
    CCreateContext context;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pCurrentDoc = document.get();
    context.m_pCurrentFrame = frame.get();
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, nullptr,
                          &context))
    {
        // The window LoadFrame may have made goes before the frame object is freed.
        frame->DestroyWindow();
        return FALSE;
    }
    m_pDocument = std::move(document);
    m_pFrame = std::move(frame);
    // The first frame made becomes the application's main window when none is set yet.
    if (CWinApp* app = AfxGetApp(); app && !app->m_pMainWnd)
        app->m_pMainWnd = m_pFrame.get();
    return TRUE;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR path, BOOL makeVisible)
{
    // Whether this is the first call is decided before anything is made, because it also picks the
    // new-document path and the initial update below.
    const bool first = !m_pDocument;
    if (first && !MakeDocumentAndFrame())
        return nullptr;
    CDocument* document = m_pDocument.get();
    BOOL opened = FALSE;
    if (!path || !*path)
    {
        // Only the first start calls OnNewDocument directly, without NewDocumentFile's save
        // prompt, and titles the document with the docName string, or "Untitled" when that string
        // is empty.
        if (first)
        {
            document->SetTitle(GetDocString(docName).IsEmpty() ? CString(u"Untitled") : GetDocString(docName));
            opened = document->OnNewDocument();
        }
        else
            opened = document->NewDocumentFile();
    }
    else
        opened = document->OpenDocumentFile(path);
    // InitialUpdateFrame runs on the first call whether or not the open succeeded, so the frame
    // exists even when null is returned.
    if (first)
        m_pFrame->InitialUpdateFrame(document, makeVisible);
    return opened ? document : nullptr;
}
