#pragma once
// Fakes of the document above the output-side objects.

#include "flow/GraphMaster.h"
#include "objects/common/UserData.h"
#include "objects/compose/outputs/OutputHosts.h"

#include <map>

namespace outputtest
{
struct DocumentsAt
{
    explicit DocumentsAt(const CString& folder) { CUserData::SetDocumentsFolderOverride(folder); }
    ~DocumentsAt() { CUserData::SetDocumentsFolderOverride(CString()); }
};

// The document, registered while it lives: the export in progress and the
// main image file, per flow.
struct FakeDocument : IFlowDocument
{
    FakeDocument() { SetFlowDocument(this); }
    ~FakeDocument() override { SetFlowDocument(nullptr); }
    CString GetExportPath(const CGraphMaster* flow) override { return Find(exports, flow); }
    CString GetMainImagePath(const CGraphMaster* flow) override { return Find(mainImages, flow); }
    static CString Find(const std::map<const CGraphMaster*, CString>& paths, const CGraphMaster* flow)
    {
        auto it = paths.find(flow);
        return it == paths.end() ? CString() : it->second;
    }
    std::map<const CGraphMaster*, CString> exports, mainImages;
};

} // namespace outputtest
