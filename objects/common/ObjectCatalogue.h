#pragma once
// What the factory's objects declare, written out: a readable description of every
// registered object (identity, sockets, look, flags and every parameter row), and
// the bytes of each object's record. tools/describe_objects writes both; the object
// tests compare the factory with the copies kept in tests/data/objects, so that a
// change to any object's declaration shows as a diff of those files.

#include "platform/base/Types.h"

#include <memory>
#include <string>
#include <vector>

class CGraphNode;

namespace gf
{
// A new object of a type id as the factory makes it (creation call included), or
// null for a type id without a class of its own.
std::unique_ptr<CGraphNode> MakeObjectOfType(int type);

// The description of one object, several lines, each ending in '\n'. With reset (an
// object of the same type whose rows were moved off their defaults and then reset),
// each row whose reset does not bring back its default says so.
std::string DescribeObject(const CGraphNode& node, const CGraphNode* reset = nullptr);
// Every registered object as made by the factory, in ascending type id.
std::string DescribeRegisteredObjects();

// The object's record as a flow stores it (no id offset, no shift, links kept).
std::vector<BYTE> StoreObjectRecord(CGraphNode& node);
// Reads a record into the object; false when the archive refuses it.
bool LoadObjectRecord(CGraphNode& node, const std::vector<BYTE>& bytes);
// The record read by a fresh object of the type and stored again; empty when it
// does not read.
std::vector<BYTE> RereadObjectRecord(int type, const std::vector<BYTE>& bytes);

// The records of one type id: as made, with every row moved off its default, and
// after ResetParams from there; and each of them as stored again by a fresh object
// that read it (an object may drop what a record names, such as a missing file).
struct ObjectRecords
{
    int type = 0;
    std::vector<BYTE> made, varied, reset;
    std::vector<BYTE> madeReread, variedReread, resetReread;
};
ObjectRecords RecordsOfType(int type);
// Every registered type id's records, in ascending type id, and their file form:
// per type the id and then each record's length and bytes (32-bit little-endian),
// a record read again that equals its original as the length FFFFFFFF alone.
std::vector<ObjectRecords> RegisteredObjectRecords();
std::vector<BYTE> PackRecords(const std::vector<ObjectRecords>& records);
// False when the bytes are not in that form.
bool UnpackRecords(const std::vector<BYTE>& bytes, std::vector<ObjectRecords>& records);
} // namespace gf
