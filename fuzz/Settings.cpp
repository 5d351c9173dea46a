// Settings store: the input is the settings file. It is read, looked up and written back.

#include "platform/files/Profile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/gf_fuzz_settings_" + std::to_string(getpid()) + ".reg";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    gf::ProfileStore store(CString::FromUtf8(path));
    store.GetInt(u"Settings", u"JPGQuality", 92);
    store.GetString(u"Settings", u"path");
    std::vector<BYTE> blob;
    store.GetBinary(u"Settings", u"Layout", blob);
    store.WriteInt(u"Settings", u"Fuzz", 1);
    return 0;
}
