/*
 * Keeps a map from type id to maker function, built on first use. Registration never overwrites an
 * entry; SetNodeClass does. RegisteredNodeTypes sorts its result, because the map has no order.
 */
#include "flow/NodeRegistry.h"

#include <algorithm>
#include <unordered_map>

namespace
{
// Made on first use, so registrations from any file's static initialisers find it.
std::unordered_map<int, NodeMaker>& Table()
{
    static std::unordered_map<int, NodeMaker> table;
    return table;
}
} // namespace

bool RegisterNodeClass(int type, NodeMaker maker)
{
    if (!maker)
        return false;
    // emplace leaves an existing entry untouched and reports false, so the first maker stays.
    return Table().emplace(type, maker).second;
}

NodeMaker FindNodeClass(int type)
{
    auto it = Table().find(type);
    return it == Table().end() ? nullptr : it->second;
}

NodeMaker SetNodeClass(int type, NodeMaker maker)
{
    NodeMaker previous = FindNodeClass(type);
    // operator[] inserts or overwrites, unlike RegisterNodeClass.
    if (maker)
        Table()[type] = maker;
    else
        Table().erase(type);
    return previous;
}

std::vector<int> RegisteredNodeTypes()
{
    std::vector<int> types;
    types.reserve(Table().size());
    for (const auto& entry : Table())
        types.push_back(entry.first);
    std::sort(types.begin(), types.end());
    return types;
}
