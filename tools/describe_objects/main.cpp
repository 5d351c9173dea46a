// describe_objects: writes what the factory's objects declare.
//
//     describe_objects            the description of every registered object (text)
//     describe_objects --records  every object's records (binary), as the object
//                                 tests compare them
//
// Run after a deliberate change to an object's declaration:
//     build/tools/describe_objects/describe_objects > tests/data/objects/descriptions.txt

#include "objects/common/ObjectCatalogue.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--records") == 0)
    {
        const std::vector<BYTE> bytes = gf::PackRecords(gf::RegisteredObjectRecords());
        return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 1;
    }
    if (argc > 1)
    {
        std::fprintf(stderr, "usage: describe_objects [--records]\n");
        return 2;
    }
    const std::string text = gf::DescribeRegisteredObjects();
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
