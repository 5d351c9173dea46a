// Scripts hold references into pixel buffers (unsafe references are on). A buffer that
// Resize or Copy replaces during a run must stay readable until the run ends. Under
// GF_ASAN the libraries run with AddressSanitizer and the probe also asks whether the
// referenced bytes are still allocated.
#include "ScriptFixture.h"

#include "scripting/AngelScript.h"
#include "tests/support/AllocWatch.h"

#include <memory>

#ifdef GF_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace
{
using namespace AngelScript;

int g_probeValue = -1;
bool g_probePoisoned = false;

void Probe(const BYTE* pixel)
{
    g_probeValue = pixel[2];
#ifdef GF_ASAN
    g_probePoisoned = __asan_region_is_poisoned(const_cast<BYTE*>(pixel), 4) != nullptr;
#endif
}

// From the moment the script calls it, this thread's allocations of 2 KB or more fail.
std::unique_ptr<AllocFailure> g_failure;

void FailLargeAllocations()
{
    g_failure = std::make_unique<AllocFailure>(2048);
}

class StaleReference : public scripttest::Host
{
protected:
    void SetUp() override
    {
        scripttest::Host::SetUp();
        // Set by every compile; a registration taking a plain reference needs it first.
        host.GetEngine()->SetEngineProperty(asEP_ALLOW_UNSAFE_REFERENCES, 1);
        ASSERT_GE(host.GetEngine()->RegisterGlobalFunction("void probe(pixel &)", asFUNCTION(Probe),
                                                            asCALL_CDECL),
                  0);
        ASSERT_GE(host.GetEngine()->RegisterGlobalFunction("void failLargeAllocations()",
                                                            asFUNCTION(FailLargeAllocations), asCALL_CDECL),
                  0);
        g_probeValue = -1;
        g_probePoisoned = false;
    }
    void TearDown() override { g_failure.reset(); }
};

TEST_F(StaleReference, ReadsOldPixelsAfterTheBufferWasReplaced)
{
    const char* const replacements[] = {"img.Resize(64, 64);", "img.Copy(other);", "img.Resize(1, 1); img.Copy(other);"};
    for (const char* replace : replacements)
    {
        SCOPED_TRACE(replace);
        const std::string source = std::string("void keep(pixel &p, image@ img, image@ other)\n{\n  ") + replace +
                                   "\n  probe(p);\n  VAR1 = p.r;\n}\n"
                                   "void main()\n{\n  image i(2, 2);\n  image o(3, 3);\n"
                                   "  i.SetRGB(1, 1, 77, 0, 0);\n  keep(i.Pixel(1, 1), i, o);\n"
                                   "  VAR2 = i.width;\n}\n";
        ASSERT_EQ(RunSource(source.c_str()), 0) << scripttest::Lines(host).back();
        EXPECT_EQ(g_probeValue, 77);
        EXPECT_FALSE(g_probePoisoned) << "the old buffer was freed during the run";
        EXPECT_EQ(host.Globals().VAR[0], 77);
        EXPECT_NE(host.Globals().VAR[1], 2) << "the image itself did change";
    }
}
} // namespace

// The list of replaced buffers holds 128 after as many replacements; keeping the next one
// needs 2 KB, which is refused: the run fails instead of freeing a buffer the script
// still references.
TEST_F(StaleReference, WithoutMemoryToKeepAReplacedBufferTheRunFails)
{
    const char* const source = "void keep(pixel &p, image@ img, image@ other)\n{\n"
                               "  for (uint k = 0; k < 128; k++)\n    other.Resize(1 + k % 3, 1);\n"
                               "  failLargeAllocations();\n  img.Copy(other);\n"
                               "  probe(p);\n  VAR1 = p.r;\n}\n"
                               "void main()\n{\n  image i(2, 2);\n  image o(3, 3);\n"
                               "  i.SetRGB(1, 1, 77, 0, 0);\n  keep(i.Pixel(1, 1), i, o);\n}\n";
    const int result = RunSource(source);
    g_failure.reset();
    EXPECT_EQ(result, 3) << "the run ends with the script exception";
    EXPECT_TRUE(scripttest::HasLine(host, "desc: Out of memory")) << ::testing::PrintToString(scripttest::Lines(host));
    EXPECT_FALSE(g_probePoisoned) << "the old buffer was freed during the run";
    EXPECT_EQ(g_probeValue, -1) << "the script went on after the failure";
    // The host runs again as before.
    EXPECT_EQ(RunSource("void main() { image i(4, 4); i.Resize(8, 8); VAR3 = i.width; }"), 0);
    EXPECT_EQ(host.Globals().VAR[2], 8);
}
