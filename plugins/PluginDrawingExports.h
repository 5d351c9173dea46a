/* The drawing functions the program exports to plug-ins, listed once, in the
   order of their declarations at the end of PluginInterface.h. Each entry is
   GF_PLUGIN_DRAWING_EXPORT(name, parameters), the parameters spelled as the
   linker spells a demangled symbol. Define the macro, include this file, and
   undefine it again: the program's table (PluginDrawingExports.cpp), its
   dynamic symbol list (written from this file when the build is configured,
   cmake/GlowFurnace.cmake) and the test plug-in all read this list. */
GF_PLUGIN_DRAWING_EXPORT(GetStockObject, "(int)")
GF_PLUGIN_DRAWING_EXPORT(SelectObject, "(HDC__*, void*)")
GF_PLUGIN_DRAWING_EXPORT(DeleteObject, "(void*)")
GF_PLUGIN_DRAWING_EXPORT(CreatePen, "(int, int, unsigned int)")
GF_PLUGIN_DRAWING_EXPORT(CreateSolidBrush, "(unsigned int)")
GF_PLUGIN_DRAWING_EXPORT(CreateFont, "(int, int, int, int, int, unsigned int, unsigned int, unsigned int, unsigned int, unsigned int, unsigned int, unsigned int, unsigned int, char16_t const*)")
GF_PLUGIN_DRAWING_EXPORT(SaveDC, "(HDC__*)")
GF_PLUGIN_DRAWING_EXPORT(RestoreDC, "(HDC__*, int)")
GF_PLUGIN_DRAWING_EXPORT(SetTextColor, "(HDC__*, unsigned int)")
GF_PLUGIN_DRAWING_EXPORT(SetBkColor, "(HDC__*, unsigned int)")
GF_PLUGIN_DRAWING_EXPORT(SetBkMode, "(HDC__*, int)")
GF_PLUGIN_DRAWING_EXPORT(SetTextAlign, "(HDC__*, unsigned int)")
GF_PLUGIN_DRAWING_EXPORT(SetROP2, "(HDC__*, int)")
GF_PLUGIN_DRAWING_EXPORT(IntersectClipRect, "(HDC__*, int, int, int, int)")
GF_PLUGIN_DRAWING_EXPORT(MoveToEx, "(HDC__*, int, int, POINT*)")
GF_PLUGIN_DRAWING_EXPORT(LineTo, "(HDC__*, int, int)")
GF_PLUGIN_DRAWING_EXPORT(Polyline, "(HDC__*, POINT const*, int)")
GF_PLUGIN_DRAWING_EXPORT(Polygon, "(HDC__*, POINT const*, int)")
GF_PLUGIN_DRAWING_EXPORT(Rectangle, "(HDC__*, int, int, int, int)")
GF_PLUGIN_DRAWING_EXPORT(RoundRect, "(HDC__*, int, int, int, int, int, int)")
GF_PLUGIN_DRAWING_EXPORT(Ellipse, "(HDC__*, int, int, int, int)")
GF_PLUGIN_DRAWING_EXPORT(FillRect, "(HDC__*, RECT const*, HBRUSH__*)")
GF_PLUGIN_DRAWING_EXPORT(FrameRect, "(HDC__*, RECT const*, HBRUSH__*)")
GF_PLUGIN_DRAWING_EXPORT(SetPixel, "(HDC__*, int, int, unsigned int)")
GF_PLUGIN_DRAWING_EXPORT(GetPixel, "(HDC__*, int, int)")
GF_PLUGIN_DRAWING_EXPORT(TextOut, "(HDC__*, int, int, char16_t const*, int)")
GF_PLUGIN_DRAWING_EXPORT(DrawText, "(HDC__*, char16_t const*, int, RECT*, unsigned int)")
GF_PLUGIN_DRAWING_EXPORT(GetTextExtentPoint32, "(HDC__*, char16_t const*, int, SIZE*)")
GF_PLUGIN_DRAWING_EXPORT(SetDIBitsToDevice, "(HDC__*, int, int, unsigned int, unsigned int, int, int, unsigned int, unsigned int, void const*, BITMAPINFO const*, unsigned int)")
GF_PLUGIN_DRAWING_EXPORT(StretchDIBits, "(HDC__*, int, int, int, int, int, int, int, int, void const*, BITMAPINFO const*, unsigned int, unsigned int)")
