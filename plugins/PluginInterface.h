#ifndef GLOWFURNACE_PLUGIN_INTERFACE_H
#define GLOWFURNACE_PLUGIN_INTERFACE_H
/*
 * The binary interface between GlowFurnace and a plug-in library.
 *
 * A plug-in is a shared object (".so") in one of the "Plugins" folders: the
 * program folder's and $XDG_DATA_HOME/GlowFurnace/Plugins. It exports five plain
 * C functions (GetPluginName, GetPluginID, GetCategory, Create_Plugin,
 * Release_Plugin) and supplies one kind of flow object, a CPluginObject, which the
 * program calls through its table of 19 operations. All parameter data passes
 * through a table of 30 PluginParameter records of 296 bytes that the program
 * owns.
 *
 * The contract, for the x86-64 System V and Itanium C++ ABIs:
 *   - integers are 32 bits, pointers 64 bits, all data little-endian;
 *   - texts are 8-bit UTF-8, zero-terminated; the plug-in keeps ownership of the
 *     texts it returns and the program copies them at once. A text pointer below
 *     0x10000 is not read: it is the number of one of the program's own strings;
 *   - CPluginObject has exactly the 19 virtual operations below, in this order,
 *     no overloads, no virtual destructor (Release_Plugin destroys an object), so
 *     its table of operations has those 19 slots in that order. A plug-in written
 *     in C makes its object a struct whose first member points to a table of 19
 *     functions, each taking the object pointer first;
 *   - pixel buffers hold width x height pixels of 4 bytes, rows exactly width x 4
 *     bytes apart: bottom-up B, G, R, A (straight alpha) in the normal mode,
 *     top-down R, G, B, A in image-file mode (FLAG_MAINIMAGEFILE);
 *   - the device context given to Draw is the program's own; a C++ plug-in may
 *     call the drawing functions declared at the end of this file, which the
 *     program exports. Load the library with its undefined symbols allowed.
 *
 * The program calls Process, Process2 and SetSizeData on its worker thread and
 * everything else on its UI thread, never two operations of one object at once.
 * Discovery loads a library, calls only GetCategory, GetPluginID and
 * GetPluginName, and unloads it again: a library must allow that without
 * creating an object.
 */

#ifdef GF_PLUGIN_HOST
/* Inside the program the shared types and the parameter type codes are its own. */
#include "flow/GraphConstants.h"
#include "platform/base/Types.h"
#include "platform/gdi/Win32Gdi.h"
#else
#include <stddef.h>
#include <stdint.h>
#endif

/* ------------------------------------------------------------------------- */
/* Parameter records                                                          */
/* ------------------------------------------------------------------------- */

#define PLUGIN_TEXT_SIZE 256
#define PLUGIN_PARAMETER_COUNT 30
/* In image-file mode the program writes record 29 ("window", the main window's
   handle in the type field): such a plug-in keeps its parameters in 0 to 28. */
#define PLUGIN_WINDOW_RECORD 29

typedef struct PluginParameter
{
    /* The label (for list types the name, then each item after a '|'), or the
       current text of a text-carrying type; at most 255 bytes and a zero. */
    char text[PLUGIN_TEXT_SIZE];
    double value;
    double min;
    double max;
    /* The type's extra value; for position types the second coordinate. */
    double special;
    int32_t type;
    int32_t reserved;
} PluginParameter;

#ifdef __cplusplus
static_assert(sizeof(PluginParameter) == 296, "a parameter record is 296 bytes");
static_assert(offsetof(PluginParameter, text) == 0 && offsetof(PluginParameter, value) == 256 &&
                  offsetof(PluginParameter, min) == 264 && offsetof(PluginParameter, max) == 272 &&
                  offsetof(PluginParameter, special) == 280 && offsetof(PluginParameter, type) == 288 &&
                  offsetof(PluginParameter, reserved) == 292,
              "the fields of a parameter record keep their offsets");
static_assert(sizeof(PluginParameter[PLUGIN_PARAMETER_COUNT]) == 8880, "the parameter table is 8880 bytes");
#else
_Static_assert(sizeof(PluginParameter) == 296, "a parameter record is 296 bytes");
#endif

/* Parameter type codes, those of the program's parameter lists. Inside the
   program they come from its own constants (same names, same values). */
#ifndef GF_PLUGIN_HOST
enum
{
    TYPE_SLIDER = 0,
    TYPE_CHECKBOX = 1,
    TYPE_LABEL = 2,
    TYPE_ONEOFMANY = 3,
    TYPE_COLOR = 4,
    TYPE_IMGFILE = 5,
    TYPE_CHECKBOXDISABLENEXT = 6,
    TYPE_EDIT = 7,
    TYPE_COMBO = 8,
    TYPE_FONTCOMBO = 9,
    TYPE_TEXT = 10,
    TYPE_EXPSLIDER = 11,
    TYPE_PUSHBUTTON = 12,
    TYPE_GAMMASLIDER = 13,
    TYPE_LOGSLIDER = 14,
    TYPE_POSITION = 15,
    TYPE_INTEGER = 16,
    TYPE_MULTIEDIT = 17,
    TYPE_CHECKBOXDISABLENEXTUNTIL = 18,
    TYPE_SPACE = 19,
    TYPE_POSITIONBALL = 20,
    TYPE_IMGFILEBROWSER = 23
};
#endif
enum
{
    MR_POSITIONBALLFLAT = 21,
    MR_POSITIONCLOSED = 22
};

/* ------------------------------------------------------------------------- */
/* What a plug-in says of itself                                              */
/* ------------------------------------------------------------------------- */

/* GetFlags bits; other bits are ignored. */
enum
{
    FLAG_UPDATE_IMMEDIATELY = 0x01, /* re-processed alone while a value is dragged */
    FLAG_HELPER = 0x02,             /* processes no data; receives ParameterChanged */
    FLAG_BINDING = 0x04,            /* a binding control: the program puts a link list and
                                       "Value" in front of the own parameters. InitParameters
                                       still fills the own ones from record 0; before the
                                       calls that get the table, record i takes the value of
                                       the object's parameter i: the link in record 0, the
                                       control value in record 1, the own values from
                                       record 2 on. A plug-in that changes the control
                                       writes record 1 and returns non-zero */
    FLAG_DUMMY = 0x08,              /* needs no input data */
    FLAG_SKIPFINAL = 0x10,          /* skipped in full-size runs */
    FLAG_LONGPROCESS = 0x20,        /* a long process, let run to its end */
    FLAG_NEEDSIZEDATA = 0x40,       /* every size broadcast goes to SetSizeData */
    FLAG_NEEDMOUSE = 0x80,          /* mouse down, move and up on the box go to the plug-in */
    FLAG_MAINIMAGEFILE = 0x100      /* processes the main image file instead of the input */
};

/* GetDrawMode results. */
enum
{
    DRAW_AUTOMATICALLY = 0, /* the standard box; Draw is not called */
    DRAW_SIMPLE_A = 1,      /* a titled box, then Draw */
    DRAW_SIMPLE_B = 2,      /* a plain box without title, then Draw */
    DRAW_SOCKETSONLY = 3    /* only Draw, sockets and status */
};

/* GetCategory results. */
#ifndef GF_PLUGIN_HOST
enum
{
    CATEGORY_EFFECT = 0,
    CATEGORY_BUILDING_BLOCK = 1,
    CATEGORY_UIELEMENT = 2
};
#else
enum
{
    CATEGORY_EFFECT = CATEGORY_PROCESSING,
    CATEGORY_BUILDING_BLOCK = CATEGORY_BUILDINGBLOCK
};
#endif

/* ------------------------------------------------------------------------- */
/* Shared types                                                               */
/* ------------------------------------------------------------------------- */

#ifndef GF_PLUGIN_HOST
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef DWORD COLORREF;
#ifdef __cplusplus
typedef char16_t TCHAR;
#else
typedef uint16_t TCHAR;
#endif
typedef const TCHAR* LPCTSTR;
typedef void* HGDIOBJ;
typedef struct HDC__* HDC;
typedef struct HPEN__* HPEN;
typedef struct HBRUSH__* HBRUSH;
typedef struct HFONT__* HFONT;

typedef struct POINT
{
    LONG x;
    LONG y;
} POINT;
typedef struct SIZE
{
    LONG cx;
    LONG cy;
} SIZE;
typedef struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;
typedef struct RGBQUAD
{
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;
typedef struct BITMAPINFOHEADER
{
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;
typedef struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO;

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

/* Values for the drawing functions below. */
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5
#define WHITE_BRUSH 0
#define GRAY_BRUSH 2
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define DEFAULT_GUI_FONT 17
#define TRANSPARENT 1
#define OPAQUE 2
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_COPYPEN 13
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define FW_NORMAL 400
#define FW_BOLD 700
#define BI_RGB 0
#define DIB_RGB_COLORS 0
#define SRCCOPY ((DWORD)0x00CC0020)
#endif

/* ------------------------------------------------------------------------- */
/* The plug-in object                                                         */
/* ------------------------------------------------------------------------- */

#ifdef __cplusplus
class CPluginObject
{
public:
    /*  1 */ virtual const char* GetTitle() = 0;       /* shown in the box; the object's name + " (Plug-In)" */
    /*  2 */ virtual const char* GetDescription() = 0; /* for the help and parameter panes */
    /*  3 */ virtual int GetInputs() = 0;              /* 0, 1 or 2 */
    /*  4 */ virtual int GetOutputs() = 0;             /* 0 or 1 */
    /*  5 */ virtual COLORREF GetColor() = 0;          /* box colour */
    /*  6 */ virtual COLORREF GetTextColor() = 0;      /* title and second colour */
    /*  7 */ virtual int GetWidth() = 0;               /* box width, kept within 50..100 */
    /*  8 */ virtual int GetFlags() = 0;               /* FLAG_ bits */
    /* Fills records from 0 on and returns how many: with the two that FLAG_BINDING
       puts in front they fit in 30 records (29 with FLAG_MAINIMAGEFILE). */
    /*  9 */ virtual int InitParameters(PluginParameter* table) = 0;
    /* 10 */ virtual int GetDrawMode() = 0; /* a DRAW_ value, asked at every drawing */
    /* The box covers the device rectangle (x * zoom, y * zoom) to ((x + width) * zoom,
       (y + height) * zoom); selected is 1 for the selected object. */
    /* 11 */ virtual void Draw(HDC dc, int x, int y, int width, int height, float zoom, int selected,
                               PluginParameter* table) = 0;
    /* Helpers only (FLAG_HELPER): a parameter changed; the result goes to the engine. */
    /* 12 */ virtual int ParameterChanged(PluginParameter* table, int index) = 0;
    /* The working size, the Main Image size, the part of it the preview shows as
       fractions, and the preview scale (FLAG_NEEDSIZEDATA). */
    /* 13 */ virtual void SetSizeData(int width, int height, int mainWidth, int mainHeight, double left,
                                      double top, double right, double bottom, double zoom) = 0;
    /* The destination holds a copy of the source on entry. */
    /* 14 */ virtual void Process(unsigned char* dest, const unsigned char* src, int width, int height,
                                  PluginParameter* table) = 0;
    /* Both inputs have one size; the destination holds a copy of input A. */
    /* 15 */ virtual void Process2(unsigned char* dest, const unsigned char* srcA, const unsigned char* srcB,
                                   int width, int height, PluginParameter* table) = 0;
    /* Mouse (FLAG_NEEDMOUSE): the point relative to the box's corner and the box
       size in workspace units; non-zero when something changed. */
    /* 16 */ virtual int MouseDown(int x, int y, int width, int height, PluginParameter* table) = 0;
    /* 17 */ virtual int MouseMove(int x, int y, int width, int height, PluginParameter* table) = 0;
    /* 18 */ virtual int MouseUp(int x, int y, int width, int height, PluginParameter* table) = 0;
    /* The push button number subButton (1, 2, ...) of parameter index. */
    /* 19 */ virtual int PushButton(int index, int subButton, PluginParameter* table) = 0;
};
#else
typedef struct CPluginObject CPluginObject;
#endif

/* ------------------------------------------------------------------------- */
/* The five exports                                                           */
/* ------------------------------------------------------------------------- */

typedef const char* (*PluginTextExport)(void);
typedef int (*PluginCategoryExport)(void);
typedef CPluginObject* (*PluginCreateExport)(void);
typedef void (*PluginReleaseExport)(CPluginObject*);

#ifndef GF_PLUGIN_HOST
#ifdef __cplusplus
extern "C" {
#endif
#define GF_PLUGIN_EXPORT __attribute__((visibility("default")))
GF_PLUGIN_EXPORT const char* GetPluginName(void); /* listed in the objects pane */
GF_PLUGIN_EXPORT const char* GetPluginID(void);   /* what flows store to find the library */
GF_PLUGIN_EXPORT int GetCategory(void);           /* a CATEGORY_ value */
GF_PLUGIN_EXPORT CPluginObject* Create_Plugin(void);
GF_PLUGIN_EXPORT void Release_Plugin(CPluginObject* object);
#ifdef __cplusplus
}
#endif
#endif

/* ------------------------------------------------------------------------- */
/* Drawing functions the program exports to plug-ins (C++ only)               */
/* ------------------------------------------------------------------------- */

#if defined(__cplusplus) && !defined(GF_PLUGIN_HOST)
HGDIOBJ GetStockObject(int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCTSTR face);
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
UINT SetTextAlign(HDC dc, UINT align);
int SetROP2(HDC dc, int rop);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* pts, int count);
BOOL Polygon(HDC dc, const POINT* pts, int count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL TextOut(HDC dc, int x, int y, LPCTSTR text, int length);
int DrawText(HDC dc, LPCTSTR text, int length, RECT* rect, UINT format);
BOOL GetTextExtentPoint32(HDC dc, LPCTSTR text, int length, SIZE* size);
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
#endif

#endif /* GLOWFURNACE_PLUGIN_INTERFACE_H */
