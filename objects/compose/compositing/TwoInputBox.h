#pragma once
// The face of two-input objects: a rounded box split across its middle, with a
// caption beside each input socket.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

void DrawTwoInputBox(CGraphNode& node, CDC* dc, int sx, int sy, COLORREF fill, float z, LPCTSTR caption1,
                     LPCTSTR caption2);

// The whole face: the box (lightened with a white frame when selected), the
// sockets and the status.
void DrawTwoInputFace(CGraphNode& node, CDC* dc, int sx, int sy, int selectedId, float z, LPCTSTR caption1,
                      LPCTSTR caption2);

// The two-input template for objects keeping size information: the input tests,
// a full size still 0 x 0 taken from input #1, and the output a copy of input #1.
int BeginProcessTwoSized(CGraphNode& node, CSizeInfo& size, const CQuickBitmap* input1,
                         const CQuickBitmap* input2, const char16_t* sizeError = kSizeMismatch);
