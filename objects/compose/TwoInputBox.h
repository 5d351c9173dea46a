#pragma once
// The face of two-input objects: a rounded box split across its middle, with a
// caption beside each input socket.

#include "flow/GraphNode.h"

void DrawTwoInputBox(CGraphNode& node, CDC* dc, int sx, int sy, COLORREF fill, float z, LPCTSTR caption1,
                     LPCTSTR caption2);

// The whole face: the box (lightened with a white frame when selected), the
// sockets and the status.
void DrawTwoInputFace(CGraphNode& node, CDC* dc, int sx, int sy, int selectedId, float z, LPCTSTR caption1,
                      LPCTSTR caption2);
