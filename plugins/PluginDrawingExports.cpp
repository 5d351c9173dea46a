// The drawing functions plug-ins may call on the device context they are given
// (declared for plug-in authors at the end of PluginInterface.h). Programs that
// host plug-ins link this library whole: the table keeps each function in the
// program, and plugins/PluginExports.list puts it into the dynamic symbol table.

#include "platform/gdi/Win32Gdi.h"

extern const void* const g_PluginDrawingExports[];
const void* const g_PluginDrawingExports[] = {
    reinterpret_cast<const void*>(&GetStockObject),
    reinterpret_cast<const void*>(&SelectObject),
    reinterpret_cast<const void*>(&DeleteObject),
    reinterpret_cast<const void*>(&CreatePen),
    reinterpret_cast<const void*>(&CreateSolidBrush),
    reinterpret_cast<const void*>(&CreateFont),
    reinterpret_cast<const void*>(&SaveDC),
    reinterpret_cast<const void*>(&RestoreDC),
    reinterpret_cast<const void*>(&SetTextColor),
    reinterpret_cast<const void*>(&SetBkColor),
    reinterpret_cast<const void*>(&SetBkMode),
    reinterpret_cast<const void*>(&SetTextAlign),
    reinterpret_cast<const void*>(&SetROP2),
    reinterpret_cast<const void*>(&IntersectClipRect),
    reinterpret_cast<const void*>(&MoveToEx),
    reinterpret_cast<const void*>(&LineTo),
    reinterpret_cast<const void*>(&Polyline),
    reinterpret_cast<const void*>(&Polygon),
    reinterpret_cast<const void*>(&Rectangle),
    reinterpret_cast<const void*>(&RoundRect),
    reinterpret_cast<const void*>(&Ellipse),
    reinterpret_cast<const void*>(&FillRect),
    reinterpret_cast<const void*>(&FrameRect),
    reinterpret_cast<const void*>(&SetPixel),
    reinterpret_cast<const void*>(&GetPixel),
    reinterpret_cast<const void*>(&TextOut),
    reinterpret_cast<const void*>(&DrawText),
    reinterpret_cast<const void*>(&GetTextExtentPoint32),
    reinterpret_cast<const void*>(&SetDIBitsToDevice),
    reinterpret_cast<const void*>(&StretchDIBits),
    nullptr,
};
