#pragma once
// The code-editor control: a window class "Scintilla" that holds UTF-8 text with
// positions in bytes and answers, by number, the editor messages the script
// editor sends. Lines and positions count from 0. Arguments out of range are
// clamped (positions to the text, lines to the line count); a number the control
// does not know returns 0.
//
// Notifications go to the parent as WM_NOTIFY with an SCNotification: a typed
// character (SCN_CHARADDED, after the character is in the text and styled), a
// change of the text (SCN_MODIFIED, when its type is in the modification event
// mask) and a click in a sensitive margin (SCN_MARGINCLICK).

#include "platform/base/Types.h"
#include "platform/ui/Messages.h"

#include <cstdint>

namespace gf::codeedit
{
// The class name the control registers.
inline constexpr char16_t kClassName[] = u"Scintilla";

// Registers the window class once; returns a non-null module handle that stands
// for the control library (nothing is loaded: the control is linked in).
HINSTANCE RegisterCodeEditClass();
} // namespace gf::codeedit

typedef intptr_t sptr_t;
typedef uintptr_t uptr_t;
// The direct-call function: calls the control whose direct pointer is ptr
// without going through the message queue.
typedef sptr_t (*SciFnDirect)(sptr_t ptr, unsigned int message, uptr_t wParam, sptr_t lParam);

// The messages the control answers: those the script editor's wrapper sends,
// with the few queries it reads answers back with (line text and ends, target
// ends, margin widths, the first visible line, indicator values).
#define SCI_CLEARDOCUMENTSTYLE 2005
#define SCI_GETLENGTH 2006
#define SCI_GETCURRENTPOS 2008
#define SCI_GETSTYLEAT 2010
#define SCI_REDO 2011
#define SCI_SELECTALL 2013
#define SCI_SETSAVEPOINT 2014
#define SCI_CANREDO 2016
#define SCI_GOTOLINE 2024
#define SCI_GOTOPOS 2025
#define SCI_CONVERTEOLS 2029
#define SCI_GETEOLMODE 2030
#define SCI_SETEOLMODE 2031
#define SCI_SETTABWIDTH 2036
#define SCI_MARKERDEFINE 2040
#define SCI_MARKERSETFORE 2041
#define SCI_MARKERSETBACK 2042
#define SCI_MARKERADD 2043
#define SCI_MARKERDELETE 2044
#define SCI_MARKERDELETEALL 2045
#define SCI_MARKERGET 2046
#define SCI_MARKERNEXT 2047
#define SCI_MARKERPREVIOUS 2048
#define SCI_STYLESETFORE 2051
#define SCI_STYLESETBACK 2052
#define SCI_STYLESETBOLD 2053
#define SCI_STYLESETITALIC 2054
#define SCI_STYLESETSIZE 2055
#define SCI_STYLESETFONT 2056
#define SCI_STYLESETUNDERLINE 2059
#define SCI_SETSELFORE 2067
#define SCI_SETSELBACK 2068
#define SCI_SETCARETPERIOD 2076
#define SCI_INDICSETSTYLE 2080
#define SCI_INDICSETFORE 2082
#define SCI_SETSTYLEBITS 2090
#define SCI_SETINDENT 2122
#define SCI_GETINDENT 2123
#define SCI_SETLINEINDENTATION 2126
#define SCI_GETLINEINDENTATION 2127
#define SCI_GETLINEINDENTPOSITION 2128
#define SCI_GETCOLUMN 2129
#define SCI_SETINDENTATIONGUIDES 2132
#define SCI_GETLINEENDPOSITION 2136
#define SCI_SETCURRENTPOS 2141
#define SCI_GETSELECTIONSTART 2143
#define SCI_GETSELECTIONEND 2145
#define SCI_FINDTEXT 2150
#define SCI_GETFIRSTVISIBLELINE 2152
#define SCI_GETLINE 2153
#define SCI_GETLINECOUNT 2154
#define SCI_SETSEL 2160
#define SCI_GETSELTEXT 2161
#define SCI_LINEFROMPOSITION 2166
#define SCI_POSITIONFROMLINE 2167
#define SCI_CANPASTE 2173
#define SCI_CANUNDO 2174
#define SCI_EMPTYUNDOBUFFER 2175
#define SCI_UNDO 2176
#define SCI_CUT 2177
#define SCI_COPY 2178
#define SCI_PASTE 2179
#define SCI_CLEAR 2180
#define SCI_SETTEXT 2181
#define SCI_GETTEXT 2182
#define SCI_GETTEXTLENGTH 2183
#define SCI_GETDIRECTFUNCTION 2184
#define SCI_GETDIRECTPOINTER 2185
#define SCI_SETOVERTYPE 2186
#define SCI_GETOVERTYPE 2187
#define SCI_SETTARGETSTART 2190
#define SCI_GETTARGETSTART 2191
#define SCI_SETTARGETEND 2192
#define SCI_GETTARGETEND 2193
#define SCI_REPLACETARGET 2194
#define SCI_REPLACETARGETRE 2195
#define SCI_SEARCHINTARGET 2197
#define SCI_SETSEARCHFLAGS 2198
#define SCI_TOGGLEFOLD 2231
#define SCI_SETFOLDFLAGS 2233
#define SCI_SETMARGINWIDTHN 2242
#define SCI_GETMARGINWIDTHN 2243
#define SCI_SETMARGINMASKN 2244
#define SCI_SETMARGINSENSITIVEN 2246
#define SCI_TEXTWIDTH 2276
#define SCI_TARGETFROMSELECTION 2287
#define SCI_LINELENGTH 2350
#define SCI_BRACEHIGHLIGHT 2351
#define SCI_BRACEMATCH 2353
#define SCI_SETMODEVENTMASK 2359
#define SCI_GETSTATUS 2383
#define SCI_SETINDICATORCURRENT 2500
#define SCI_INDICATORFILLRANGE 2504
#define SCI_INDICATORCLEARRANGE 2505
#define SCI_INDICATORVALUEAT 2507
#define SCI_INDICSETALPHA 2523
#define SCI_INDICSETOUTLINEALPHA 2558
#define SCI_SETLEXER 4001
#define SCI_COLOURISE 4003
#define SCI_SETPROPERTY 4004
#define SCI_SETKEYWORDS 4005

// Line-end modes.
#define SC_EOL_CRLF 0
#define SC_EOL_CR 1
#define SC_EOL_LF 2

// Marker symbols and masks.
#define SC_MARK_CIRCLE 0
#define SC_MARK_ROUNDRECT 1
#define SC_MARK_ARROW 2
#define SC_MARK_SMALLRECT 3
#define SC_MARK_SHORTARROW 4
#define SC_MARK_EMPTY 5
#define SC_MARK_ARROWDOWN 6
#define SC_MARK_MINUS 7
#define SC_MARK_PLUS 8
#define SC_MARK_BACKGROUND 22
#define SC_MASK_FOLDERS 0xFE000000
#define SC_MARKNUM_FOLDEREND 25
#define SC_MARKNUM_FOLDEROPENMID 26
#define SC_MARKNUM_FOLDERMIDTAIL 27
#define SC_MARKNUM_FOLDERTAIL 28
#define SC_MARKNUM_FOLDERSUB 29
#define SC_MARKNUM_FOLDER 30
#define SC_MARKNUM_FOLDEROPEN 31

// Predefined styles.
#define STYLE_DEFAULT 32
#define STYLE_LINENUMBER 33
#define STYLE_BRACELIGHT 34
#define STYLE_BRACEBAD 35
#define STYLE_MAX 255

// Indicators.
#define INDIC_PLAIN 0
#define INDIC_BOX 6
#define INDIC_ROUNDBOX 7
#define INDIC_MAX 31

// Search flags.
#define SCFIND_WHOLEWORD 0x2
#define SCFIND_MATCHCASE 0x4
#define SCFIND_WORDSTART 0x00100000
#define SCFIND_REGEXP 0x00200000

// Modification types.
#define SC_MOD_INSERTTEXT 0x1
#define SC_MOD_DELETETEXT 0x2
#define SC_PERFORMED_USER 0x10
#define SC_PERFORMED_UNDO 0x20
#define SC_PERFORMED_REDO 0x40

// Lexers.
#define SCLEX_NULL 1
#define SCLEX_CPP 3

// The C-like lexer's styles.
#define SCE_C_DEFAULT 0
#define SCE_C_COMMENT 1
#define SCE_C_COMMENTLINE 2
#define SCE_C_COMMENTDOC 3
#define SCE_C_NUMBER 4
#define SCE_C_WORD 5
#define SCE_C_STRING 6
#define SCE_C_CHARACTER 7
#define SCE_C_PREPROCESSOR 9
#define SCE_C_OPERATOR 10
#define SCE_C_IDENTIFIER 11
#define SCE_C_STRINGEOL 12
#define SCE_C_COMMENTLINEDOC 15
#define SCE_C_WORD2 16
#define SCE_C_GLOBALCLASS 19

// Notification codes.
#define SCN_CHARADDED 2001
#define SCN_MODIFIED 2008
#define SCN_MARGINCLICK 2010

#define SCMOD_SHIFT 1
#define SCMOD_CTRL 2
#define SCMOD_ALT 4

struct Sci_CharacterRange
{
    long cpMin;
    long cpMax;
};

// SCI_FINDTEXT: search chrg (backwards when cpMin > cpMax) for lpstrText; the
// match is returned in chrgText.
struct Sci_TextToFind
{
    Sci_CharacterRange chrg;
    const char* lpstrText;
    Sci_CharacterRange chrgText;
};

struct SCNotification
{
    NMHDR nmhdr;
    sptr_t position;      // modified: where; margin click: start of the line
    int ch;               // character added
    int modifiers;        // margin click: SCMOD_*
    int modificationType; // SC_MOD_* | SC_PERFORMED_*
    const char* text;     // modified: the bytes inserted or deleted (not zero-ended)
    sptr_t length;
    sptr_t linesAdded;
    int margin; // margin click: the margin's number
};
