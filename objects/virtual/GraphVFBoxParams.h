#pragma once
// CGraphVFBoxParams: the "Parameters Group" object (type id 100). Its list holds
// published copies of other objects' parameters of the same flow, each bound by
// object id and parameter index; a change of a copy goes to the bound object.
// It is never processed; when a flow is wrapped into a virtual effect it becomes
// the effect's face.

#include "flow/GraphNode.h"

class CGraphVFBoxParams : public CGraphNode
{
public:
    CGraphVFBoxParams();

    void SerializeData(CArchive& ar, int snapshot) override;
    void OnLoaded() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnDoubleClick(CPoint point) override;
    int OnButton(int param, int subButton) override;
    int OnParamChanged(int param) override;
};
