/*
 * Declares Win32 type names, handle types, colour and word-packing macros, and geometry and bitmap
 * structs, sized as on 64-bit Windows, so code written against that interface compiles here
 * unchanged. Text types are UTF-16 throughout: TCHAR and WCHAR are both char16_t, and only LPSTR
 * and LPCSTR stay narrow.
 */
#pragma once
// Win32 base types and constants, sized as on 64-bit Windows.

#include <cstddef>
#include <cstdint>

// BOOL is an int, not bool, so it can hold values other than TRUE (1) and FALSE (0).
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
// long long, not int64_t (which is long here): archives refuse plain long.
typedef long long LONGLONG;
typedef unsigned long long ULONGLONG;
typedef unsigned int UINT;
typedef uint32_t UINT32;
typedef int32_t INT32;
typedef uint16_t UINT16;
typedef uint8_t UINT8;
typedef int16_t INT16;
typedef size_t SIZE_T;
typedef int INT;
// The pointer-sized integers are 64 bits, so a pointer cast into WPARAM, LPARAM or LRESULT keeps
// all its bits.
typedef uint64_t UINT_PTR;
typedef int64_t INT_PTR;
typedef int64_t LONG_PTR;
typedef uint64_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef float FLOAT;
typedef double DOUBLE;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef DWORD COLORREF;

typedef char16_t TCHAR;
typedef char16_t WCHAR;
typedef TCHAR* LPTSTR;
typedef const TCHAR* LPCTSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef char* LPSTR;
typedef const char* LPCSTR;

// _T("abc") and TEXT("abc") become u"abc", a char16_t literal that matches LPCTSTR.
#define _T(x) u##x
#define TEXT(x) u##x

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Handles are opaque pointers to distinct incomplete types, so that they do not mix.
#define GF_DECLARE_HANDLE(name) \
    struct name##__;            \
    typedef struct name##__* name
// Each handle points to its own incomplete struct, so passing an HPEN where an HBRUSH is expected
// does not compile; HGDIOBJ and HANDLE are void*, so any handle converts to them.
GF_DECLARE_HANDLE(HWND);
GF_DECLARE_HANDLE(HDC);
GF_DECLARE_HANDLE(HBITMAP);
GF_DECLARE_HANDLE(HPEN);
GF_DECLARE_HANDLE(HBRUSH);
GF_DECLARE_HANDLE(HFONT);
GF_DECLARE_HANDLE(HRGN);
GF_DECLARE_HANDLE(HPALETTE);
GF_DECLARE_HANDLE(HICON);
GF_DECLARE_HANDLE(HCURSOR);
GF_DECLARE_HANDLE(HMENU);
GF_DECLARE_HANDLE(HINSTANCE);
GF_DECLARE_HANDLE(HACCEL);
typedef void* HGDIOBJ;
typedef void* HANDLE;
typedef HINSTANCE HMODULE;

// Red takes the lowest byte: RGB(0x12, 0x34, 0x56) is 0x00563412, and GetRValue gives back 0x12.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// The first argument is the low word: MAKELONG(0x1234, 0xABCD) is 0xABCD1234, which as a LONG is
// negative.
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// Going through short keeps the sign of a screen coordinate: a low word of 0xFFFF gives -1, where
// LOWORD alone gives 65535.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

struct POINT
{
    LONG x;
    LONG y;
};
struct SIZE
{
    LONG cx;
    LONG cy;
};
struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef POINT* LPPOINT;
typedef const POINT* LPCPOINT;
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
typedef SIZE* LPSIZE;

struct RGBQUAD
{
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// Windows' packed device-independent bitmap header: 40 bytes.
struct BITMAPINFOHEADER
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
};
// The fields pack to 40 bytes with no padding; the assert stops compilation if a field change adds
// any.
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER must be 40 bytes");

struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L

#define MAX_PATH 260
#define INFINITE 0xFFFFFFFF
