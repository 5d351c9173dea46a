/*
 * Keeps the registered flow document in one atomic pointer, so registering and lookups each see a
 * whole pointer. The path helpers forward to the document and return an empty string when either
 * the document or the flow is null.
 */
#include "objects/compose/outputs/OutputHosts.h"

#include <atomic>

namespace
{
std::atomic<IFlowDocument*> s_document{nullptr};
} // namespace

void SetFlowDocument(IFlowDocument* document)
{
    s_document.store(document);
}

IFlowDocument* GetFlowDocument()
{
    return s_document.load();
}

CString GetFlowExportPath(const CGraphMaster* flow)
{
    IFlowDocument* document = s_document.load();
    return document && flow ? document->GetExportPath(flow) : CString();
}

CString GetFlowMainImagePath(const CGraphMaster* flow)
{
    IFlowDocument* document = s_document.load();
    return document && flow ? document->GetMainImagePath(flow) : CString();
}
