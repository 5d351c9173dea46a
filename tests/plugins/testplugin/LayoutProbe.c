/* A plug-in written in C: its object is a struct whose first member points to
   a table of 19 functions, each taking the object first, in the order of
   CPluginObject's operations. Every function appends its number and arguments
   to a log (LayoutProbe_Log), by which the tests see that each operation of
   CPluginObject reaches the function in its slot with its arguments intact.
   Built with PROBE_INCOMPLETE it exports neither GetCategory nor Release_Plugin:
   listed, but never asked for an object. */

#include "PluginInterface.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Declared ahead of the table so that each function pointer in it can take the object as its first
   argument. */
typedef struct ProbeObject ProbeObject;

/* The functions of the table, one per operation of CPluginObject. Each member's position must
   match the operation it stands for. Each function logs its own 1-based slot number, so a log
   entry "5" means the fifth slot was reached. */
typedef struct ProbeTable
{
    const char* (*GetTitle)(ProbeObject*);
    const char* (*GetDescription)(ProbeObject*);
    int (*GetInputs)(ProbeObject*);
    int (*GetOutputs)(ProbeObject*);
    COLORREF (*GetColor)(ProbeObject*);
    COLORREF (*GetTextColor)(ProbeObject*);
    int (*GetWidth)(ProbeObject*);
    int (*GetFlags)(ProbeObject*);
    int (*InitParameters)(ProbeObject*, PluginParameter*);
    int (*GetDrawMode)(ProbeObject*);
    void (*Draw)(ProbeObject*, HDC, int, int, int, int, float, int, PluginParameter*);
    int (*ParameterChanged)(ProbeObject*, PluginParameter*, int);
    void (*SetSizeData)(ProbeObject*, int, int, int, int, double, double, double, double, double);
    void (*Process)(ProbeObject*, unsigned char*, const unsigned char*, int, int, PluginParameter*);
    void (*Process2)(ProbeObject*, unsigned char*, const unsigned char*, const unsigned char*, int, int,
                     PluginParameter*);
    int (*MouseDown)(ProbeObject*, int, int, int, int, PluginParameter*);
    int (*MouseMove)(ProbeObject*, int, int, int, int, PluginParameter*);
    int (*MouseUp)(ProbeObject*, int, int, int, int, PluginParameter*);
    int (*PushButton)(ProbeObject*, int, int, PluginParameter*);
} ProbeTable;

/* The table pointer must stay the first member, since Create_Plugin hands this struct out as a
   CPluginObject pointer. */
struct ProbeObject
{
    const ProbeTable* table;
    /* Set to kMagic by Create_Plugin and in s_logOnly. Log checks it before writing, so a call
       that passes some other pointer as the object leaves "bad object;" in place of an entry. */
    int magic;
};

enum
{
    kMagic = 0x50524F42
};

/* One shared log with entries ended by ';'. Only LayoutProbe_Reset empties it. Every write is
   bounded by the space left, so a full log is cut short rather than overrun. */
static char s_log[4096];
/* Carries only the magic and no table, so Create_Plugin can log "create" before any real object
   exists. */
static ProbeObject s_logOnly = {NULL, kMagic};

/* Appends one entry and its ';'. For example, GetTitle followed by GetInputs leaves "1;3;". */
static void Log(ProbeObject* self, const char* format, ...)
{
    size_t used = strlen(s_log);
    va_list args;
    if (self->magic != kMagic)
    {
        snprintf(s_log + used, sizeof s_log - used, "bad object;");
        return;
    }
    va_start(args, format);
    vsnprintf(s_log + used, sizeof s_log - used, format, args);
    va_end(args);
    /* Measured again because vsnprintf may have cut the entry short. strlen gives where the text
       actually ends. */
    used = strlen(s_log);
    snprintf(s_log + used, sizeof s_log - used, ";");
}

static const char* GetTitle(ProbeObject* self)
{
    Log(self, "1");
    return "Probe";
}
static const char* GetDescription(ProbeObject* self)
{
    Log(self, "2");
    return "Layout probe";
}
static int GetInputs(ProbeObject* self)
{
    Log(self, "3");
    return 1;
}
static int GetOutputs(ProbeObject* self)
{
    Log(self, "4");
    return 1;
}
static COLORREF GetColor(ProbeObject* self)
{
    Log(self, "5");
    return 0x112233;
}
static COLORREF GetTextColor(ProbeObject* self)
{
    Log(self, "6");
    return 0x445566;
}
static int GetWidth(ProbeObject* self)
{
    Log(self, "7");
    return 77;
}
static int GetFlags(ProbeObject* self)
{
    Log(self, "8");
    return 0;
}
static int InitParameters(ProbeObject* self, PluginParameter* table)
{
    /* This function and the ones after it print fields of table[0] and the first byte of each
       buffer, so the program must pass real records and buffers. Printing table[0].text shows that
       the pointer arrived in the right argument. */
    Log(self, "9 %s", table[0].text);
    return 0;
}
static int GetDrawMode(ProbeObject* self)
{
    Log(self, "10");
    return DRAW_SOCKETSONLY;
}
static void Draw(ProbeObject* self, HDC dc, int x, int y, int width, int height, float zoom, int selected,
                 PluginParameter* table)
{
    /* For x=1, y=2, width=3, height=4, zoom 1.5, selected 1 and text "A", this logs "11 <dc
       address> 1 2 3 4 1.50 1 A". */
    Log(self, "11 %p %d %d %d %d %.2f %d %s", (void*)dc, x, y, width, height, zoom, selected, table[0].text);
}
static int ParameterChanged(ProbeObject* self, PluginParameter* table, int index)
{
    Log(self, "12 %s %d", table[0].text, index);
    /* Returns its own slot number, as MouseDown, MouseMove, MouseUp and PushButton do, so tests
       can also check that results come back through the right slot. */
    return 12;
}
static void SetSizeData(ProbeObject* self, int width, int height, int mainWidth, int mainHeight, double left,
                        double top, double right, double bottom, double zoom)
{
    /* The four ints come first, then the five doubles at two decimals, so any argument landing in
       the wrong position shows in the text. */
    Log(self, "13 %d %d %d %d %.2f %.2f %.2f %.2f %.2f", width, height, mainWidth, mainHeight, left, top, right,
        bottom, zoom);
}
static void Process(ProbeObject* self, unsigned char* dest, const unsigned char* src, int width, int height,
                    PluginParameter* table)
{
    Log(self, "14 %d %d %d %d %s", dest[0], src[0], width, height, table[0].text);
}
static void Process2(ProbeObject* self, unsigned char* dest, const unsigned char* srcA, const unsigned char* srcB,
                     int width, int height, PluginParameter* table)
{
    Log(self, "15 %d %d %d %d %d %s", dest[0], srcA[0], srcB[0], width, height, table[0].text);
}
static int MouseDown(ProbeObject* self, int x, int y, int width, int height, PluginParameter* table)
{
    Log(self, "16 %d %d %d %d %s", x, y, width, height, table[0].text);
    return 16;
}
static int MouseMove(ProbeObject* self, int x, int y, int width, int height, PluginParameter* table)
{
    Log(self, "17 %d %d %d %d %s", x, y, width, height, table[0].text);
    return 17;
}
static int MouseUp(ProbeObject* self, int x, int y, int width, int height, PluginParameter* table)
{
    Log(self, "18 %d %d %d %d %s", x, y, width, height, table[0].text);
    return 18;
}
static int PushButton(ProbeObject* self, int index, int subButton, PluginParameter* table)
{
    Log(self, "19 %d %d %s", index, subButton, table[0].text);
    return 19;
}

/* A positional initializer: its order must follow ProbeTable's members one for one. */
static const ProbeTable s_table = {GetTitle,    GetDescription, GetInputs,        GetOutputs,  GetColor,
                                   GetTextColor, GetWidth,      GetFlags,         InitParameters, GetDrawMode,
                                   Draw,         ParameterChanged, SetSizeData,   Process,     Process2,
                                   MouseDown,    MouseMove,     MouseUp,          PushButton};

/* Returns the buffer itself, so later calls change what the caller already holds. */
GF_PLUGIN_EXPORT const char* LayoutProbe_Log(void)
{
    return s_log;
}

/* Clearing the first byte is enough, because Log finds the end with strlen. */
GF_PLUGIN_EXPORT void LayoutProbe_Reset(void)
{
    s_log[0] = '\0';
}

const char* GetPluginName(void)
{
    return "Layout Probe";
}

const char* GetPluginID(void)
{
    return "LayoutProbe";
}

#ifndef PROBE_INCOMPLETE
/* Left out under PROBE_INCOMPLETE, together with Release_Plugin. */
int GetCategory(void)
{
    return CATEGORY_BUILDING_BLOCK;
}
#endif

CPluginObject* Create_Plugin(void)
{
    ProbeObject* object;
    /* Logged before the allocation, so the request is recorded even when malloc fails and null is
       returned. */
    Log(&s_logOnly, "create");
    object = (ProbeObject*)malloc(sizeof *object);
    if (!object)
        return NULL;
    object->table = &s_table;
    object->magic = kMagic;
    return (CPluginObject*)object;
}

#ifndef PROBE_INCOMPLETE
/* Frees memory that Create_Plugin got from malloc. */
void Release_Plugin(CPluginObject* object)
{
    free(object);
}
#endif
