// The string table.

#include "resources/StringTable.h"

namespace
{
struct StringEntry
{
    UINT id;
    const char16_t* text;
};

const StringEntry kStrings[] = {
    {267, u"&Abort"},
    {268, u"&Cancel"},
    {269, u"&Continue"},
    {270, u"Don't ask this &question again."},
    {271, u"Don't display this &message again."},
    {272, u"&Help"},
    {273, u"&Ignore"},
    {274, u"Ignore &all"},
    {275, u"&No"},
    {276, u"No to a&ll"},
    {277, u"&Ok"},
    {278, u"&Retry"},
    {279, u"&Skip"},
    {280, u"Skip &all"},
    {281, u"&Yes"},
    {282, u"Yes to &all"},
};
} // namespace

namespace gf::res
{
const char16_t* FindString(UINT id)
{
    for (const StringEntry& e : kStrings)
        if (e.id == id)
            return e.text;
    return nullptr;
}
} // namespace gf::res
