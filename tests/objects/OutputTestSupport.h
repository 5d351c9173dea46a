#pragma once
// Fakes of the document above the output-side objects, and flow bodies in memory.

#include "flow/GraphMaster.h"
#include "objects/adjust/UserData.h"
#include "objects/compose/OutputHosts.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"

#include <map>
#include <vector>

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

inline std::vector<BYTE> StoreBody(CGraphMaster& flow)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        flow.Serialize(ar, 0);
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty())
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

inline void LoadBody(CGraphMaster& flow, const std::vector<BYTE>& bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    flow.Serialize(ar, 0);
}
} // namespace outputtest
