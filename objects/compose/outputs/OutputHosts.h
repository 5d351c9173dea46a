#pragma once
// What the output-side objects need of the document above them: the target of
// the export in progress and the main image file of a flow. The program
// registers the document at start-up; until it does, no export is under way
// and the main image has no file.

#include "platform/base/String.h"

class CGraphMaster;

class IFlowDocument
{
public:
    virtual ~IFlowDocument() = default;
    // The target path of the export of flow in progress; empty at all other times.
    virtual CString GetExportPath(const CGraphMaster* flow) = 0;
    // The path of flow's current main image file; empty when there is none.
    virtual CString GetMainImagePath(const CGraphMaster* flow) = 0;
};

void SetFlowDocument(IFlowDocument* document);
IFlowDocument* GetFlowDocument();
// The calls above on the registered document; empty without one or without a flow.
CString GetFlowExportPath(const CGraphMaster* flow);
CString GetFlowMainImagePath(const CGraphMaster* flow);
