#pragma once
// CGraphMainImage: the fixed first object of every flow, the source of the main
// image. The flow never processes it: its output is written by
// CGraphMaster::SetMainImage.

#include "flow/GraphNode.h"

class CGraphMainImage : public CGraphNode
{
public:
    CGraphMainImage();
};
