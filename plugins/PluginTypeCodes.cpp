// The parameter type codes of PluginInterface.h as plug-in authors compile it (without
// GF_PLUGIN_HOST, its own list) must be the program's (flow/GraphConstants.h): a plug-in
// fills its records with the one and the program reads them with the other. This file
// sees both and ties every value; it holds no code. It compiles on its own (not in a
// unity batch), since the program's copy of the interface must not be seen first.

#undef GF_PLUGIN_HOST
// What the authors' copy includes, taken in here so that its own inclusion below, inside
// the namespace, adds nothing to the standard headers.
#include <stddef.h>
#include <stdint.h>

namespace plugin_author
{
#include "plugins/PluginInterface.h"
}

// The authors' copy defines drawing macros of its own that the program's headers define
// in their own way.
#undef BI_RGB
#undef GetRValue
#undef GetGValue
#undef GetBValue
#include "flow/GraphConstants.h"

#define GF_SAME_TYPE_CODE(author, program)                                                                        \
    static_assert(static_cast<int>(plugin_author::author) == static_cast<int>(program),                          \
                  #author " of the plug-in interface differs from the program's " #program)

GF_SAME_TYPE_CODE(TYPE_SLIDER, TYPE_SLIDER);
GF_SAME_TYPE_CODE(TYPE_CHECKBOX, TYPE_CHECKBOX);
GF_SAME_TYPE_CODE(TYPE_LABEL, TYPE_LABEL);
GF_SAME_TYPE_CODE(TYPE_ONEOFMANY, TYPE_ONEOFMANY);
GF_SAME_TYPE_CODE(TYPE_COLOR, TYPE_COLOR);
GF_SAME_TYPE_CODE(TYPE_IMGFILE, TYPE_IMGFILE);
GF_SAME_TYPE_CODE(TYPE_CHECKBOXDISABLENEXT, TYPE_CHECKBOXDISABLENEXT);
GF_SAME_TYPE_CODE(TYPE_EDIT, TYPE_EDIT);
GF_SAME_TYPE_CODE(TYPE_COMBO, TYPE_COMBO);
GF_SAME_TYPE_CODE(TYPE_FONTCOMBO, TYPE_FONTCOMBO);
GF_SAME_TYPE_CODE(TYPE_TEXT, TYPE_TEXT);
GF_SAME_TYPE_CODE(TYPE_EXPSLIDER, TYPE_EXPSLIDER);
GF_SAME_TYPE_CODE(TYPE_PUSHBUTTON, TYPE_PUSHBUTTON);
GF_SAME_TYPE_CODE(TYPE_GAMMASLIDER, TYPE_GAMMASLIDER);
GF_SAME_TYPE_CODE(TYPE_LOGSLIDER, TYPE_LOGSLIDER);
GF_SAME_TYPE_CODE(TYPE_POSITION, TYPE_POSITION);
GF_SAME_TYPE_CODE(TYPE_INTEGER, TYPE_INTEGER);
GF_SAME_TYPE_CODE(TYPE_MULTIEDIT, TYPE_MULTIEDIT);
GF_SAME_TYPE_CODE(TYPE_CHECKBOXDISABLENEXTUNTIL, TYPE_CHECKBOXDISABLENEXTUNTIL);
GF_SAME_TYPE_CODE(TYPE_SPACE, TYPE_SPACE);
GF_SAME_TYPE_CODE(TYPE_POSITIONBALL, TYPE_POSITIONBALL);
GF_SAME_TYPE_CODE(MR_POSITIONBALLFLAT, ZV_POSITIONBALLFLAT);
GF_SAME_TYPE_CODE(MR_POSITIONCLOSED, ZV_POSITIONCLOSED);
GF_SAME_TYPE_CODE(TYPE_IMGFILEBROWSER, TYPE_IMGFILEBROWSER);

// The other numbers a plug-in says of itself, where the program has them under its own
// names: the categories.
static_assert(static_cast<int>(plugin_author::CATEGORY_EFFECT) == CATEGORY_PROCESSING);
static_assert(static_cast<int>(plugin_author::CATEGORY_BUILDING_BLOCK) == CATEGORY_BUILDINGBLOCK);
static_assert(static_cast<int>(plugin_author::CATEGORY_UIELEMENT) == CATEGORY_UIELEMENT);

#undef GF_SAME_TYPE_CODE
