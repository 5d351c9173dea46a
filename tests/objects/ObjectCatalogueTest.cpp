// The factory's objects against the copies kept in tests/data/objects: the
// description of every registered object, and every object's record bytes as
// made, with its rows moved off their defaults and after a reset. A deliberate
// change to an object is taken over with tools/describe_objects (see its main.cpp).

#include "FileContents.h"
#include "flow/NodeRegistry.h"
#include "objects/common/ObjectCatalogue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The GF_TEST_DATA environment variable wins only when it is set and not empty; otherwise the
// compiled-in GF_TEST_DATA is used. For example, with the variable at "/d" and name "records.bin"
// the result is "/d/objects/records.bin".
std::string DataPath(const char* name)
{
    const char* env = std::getenv("GF_TEST_DATA");
    return std::string(env && *env ? env : GF_TEST_DATA) + "/objects/" + name;
}

// The description text cut into one block per object, by type id.
std::map<int, std::string> ObjectBlocks(const std::string& text)
{
    // Lines before the first "object " header go under key -1. A type id that appears twice gets
    // both blocks appended under one key. Each line gets back the newline that getline removed, so
    // two blocks compare equal only when their text is identical.
    std::map<int, std::string> blocks;
    std::istringstream in(text);
    std::string line;
    int type = -1;
    while (std::getline(in, line))
    {
        // rfind from position 0 is a prefix test; atoi then reads the number after the 7
        // characters of "object ".
        if (line.rfind("object ", 0) == 0)
            type = std::atoi(line.c_str() + 7);
        blocks[type] += line + "\n";
    }
    return blocks;
}

// An absent type gives an empty string, so an object on one side only shows up as its whole block
// against nothing.
std::string Describe(int type, const std::map<int, std::string>& blocks)
{
    const auto it = blocks.find(type);
    return it == blocks.end() ? std::string() : it->second;
}

// Returns the index of the first unequal byte. If one vector is a prefix of the other, it returns
// the shorter length, and for equal vectors it returns their size.
size_t FirstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}
} // namespace

TEST(ObjectCatalogue, FactoryMatchesTheDescriptionFile)
{
    const std::string text = ReadFileBytes(DataPath("descriptions.txt"));
    ASSERT_FALSE(text.empty()) << "tests/data/objects/descriptions.txt is missing";
    const std::map<int, std::string> file = ObjectBlocks(text);
    const std::map<int, std::string> factory = ObjectBlocks(gf::DescribeRegisteredObjects());
    // Used as a set: it holds the union of the type ids in the file and in the factory, so an
    // object missing on either side still gets compared.
    std::map<int, bool> types;
    for (const auto& [type, block] : file)
        types[type] = true;
    for (const auto& [type, block] : factory)
        types[type] = true;
    for (const auto& [type, present] : types)
    {
        const std::string expected = Describe(type, file), actual = Describe(type, factory);
        EXPECT_EQ(expected, actual) << "type id " << type
                                    << " differs from tests/data/objects/descriptions.txt "
                                    << "(- file, + factory)";
    }
}

// Each object's records are compared once its description matches the file; a
// declared change shows in the description test alone.
TEST(ObjectCatalogue, RecordsMatchTheStoredBytes)
{
    const std::string bytes = ReadFileBytes(DataPath("records.bin"));
    std::vector<gf::ObjectRecords> stored;
    // Unpacking has to succeed first; the emptiness check comes after it and catches a file that
    // reads as no records.
    ASSERT_TRUE(gf::UnpackRecords(std::vector<BYTE>(bytes.begin(), bytes.end()), stored));
    ASSERT_FALSE(stored.empty()) << "tests/data/objects/records.bin is missing";
    const std::map<int, std::string> file = ObjectBlocks(ReadFileBytes(DataPath("descriptions.txt")));
    const std::map<int, std::string> factory = ObjectBlocks(gf::DescribeRegisteredObjects());

    std::vector<int> storedTypes;
    for (const gf::ObjectRecords& before : stored)
    {
        storedTypes.push_back(before.type);
        SCOPED_TRACE(testing::Message() << "type id " << before.type);
        // An object whose description differs is skipped here, so that a declared change fails
        // only the description test.
        if (Describe(before.type, file) != Describe(before.type, factory))
            continue;
        // The records of the object as the factory makes it today, built fresh for comparison with
        // the stored ones.
        const gf::ObjectRecords now = gf::RecordsOfType(before.type);
        // The cases only hold references into before and now, and both live through the inner
        // loop.
        const struct
        {
            const char* what;
            const std::vector<BYTE>& before;
            const std::vector<BYTE>& now;
        } cases[] = {{"as made", before.made, now.made},
                     {"rows moved off their defaults", before.varied, now.varied},
                     {"reset", before.reset, now.reset},
                     {"as made, read again", before.madeReread, now.madeReread},
                     {"moved rows, read again", before.variedReread, now.variedReread},
                     {"reset, read again", before.resetReread, now.resetReread}};
        for (const auto& c : cases)
        {
            EXPECT_EQ(c.now, c.before) << c.what << ": first difference at byte "
                                       << FirstDifference(c.now, c.before) << " of " << c.before.size();
        }
    }
    // These are compared as vectors, so the stored records must follow the same order and count as
    // the registered types, not merely the same set.
    EXPECT_EQ(storedTypes, RegisteredNodeTypes()) << "the records do not cover the registered objects";
}

// Records stored before read into today's objects and store again as they did then.
TEST(ObjectCatalogue, StoredRecordsReadBackAsBefore)
{
    const std::string bytes = ReadFileBytes(DataPath("records.bin"));
    std::vector<gf::ObjectRecords> stored;
    ASSERT_TRUE(gf::UnpackRecords(std::vector<BYTE>(bytes.begin(), bytes.end()), stored));
    // No description check here: every stored type is read back, changed or not.
    for (const gf::ObjectRecords& before : stored)
    {
        SCOPED_TRACE(testing::Message() << "type id " << before.type);
        const struct
        {
            const char* what;
            const std::vector<BYTE>& record;
            const std::vector<BYTE>& reread;
        } cases[] = {{"as made", before.made, before.madeReread},
                     {"rows moved off their defaults", before.varied, before.variedReread},
                     {"reset", before.reset, before.resetReread}};
        for (const auto& c : cases)
        {
            // Because this is an ASSERT, one empty stored re-read ends the whole test.
            ASSERT_FALSE(c.reread.empty()) << c.what;
            // The stored record is read into today's object of that type and stored again; the
            // result must equal what was stored as the re-read.
            const std::vector<BYTE> now = gf::RereadObjectRecord(before.type, c.record);
            EXPECT_EQ(now, c.reread) << c.what << ": first difference at byte " << FirstDifference(now, c.reread);
        }
    }
}
