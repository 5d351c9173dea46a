#pragma once
// The table from which the flow's factory makes objects by type id. Each object
// class registers itself from its own source file with a static
// CNodeRegistration, so the flow engine never names the classes above it. The
// libraries that hold object classes are linked whole, so that no registration
// is dropped by the static linker.
//
// Registrations happen while the program starts (static initialisation), before
// any thread reads the table.

#include <vector>

class CGraphNode;

using NodeMaker = CGraphNode* (*)();

// Registers the maker of a type id; the first registration of an id wins.
// Returns false for a taken id or a null maker.
bool RegisterNodeClass(int type, NodeMaker maker);
// The maker registered for a type id, or null.
NodeMaker FindNodeClass(int type);
// The registered type ids, in ascending order.
std::vector<int> RegisteredNodeTypes();
// Puts a maker in place of the registered one (null removes it) and returns the
// one it replaced, so that a test can stand in for a class and restore it.
NodeMaker SetNodeClass(int type, NodeMaker maker);

struct CNodeRegistration
{
    CNodeRegistration(int type, NodeMaker maker) { RegisterNodeClass(type, maker); }
};
