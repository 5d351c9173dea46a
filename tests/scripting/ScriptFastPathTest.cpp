// Scripts run on the fast path give what the library's own VM gives: the same pixels,
// variables, return codes and messages (exceptions with their lines), for the
// instructions it runs itself and for those it hands back.
#include "ScriptFixture.h"

#include "scripting/ScriptFastPath.h"

#include "imaging/QuickBitmap.h"

#include <cstring>
#include <string>
#include <vector>

using scripttest::Lines;

namespace
{
struct Outcome
{
    int result = 0;
    std::vector<std::string> lines;
    std::vector<BYTE> output;
    float vars[6] = {};
};

// A 7 x 5 input whose bytes run through every value.
void MakeVariedInput(CQuickBitmap& bmp)
{
    // Each byte is i * 37 + 11 cut to 8 bits, so neighbouring bytes differ by 37 and wrap: i = 0
    // gives 11, i = 1 gives 48, i = 7 gives 270, stored as 14.
    bmp.Create(7, 5);
    for (int i = 0; i < 7 * 5 * 4; i++)
        bmp.GetBits()[i] = BYTE(i * 37 + 11);
}

// Runs one script with the fast path switched on or off and collects everything the comparison
// test checks. Compile failures are recorded as -100, a result no case expects, so they fail the
// first assertion. The fast-path switch is set back to true before returning, so later tests see
// the default.
Outcome RunWith(bool fast, const std::string& source)
{
    gf::script::SetFastPathWanted(fast);
    CQuickBitmap input, output;
    MakeVariedInput(input);
    Outcome o;
    {
        CAngelScriptEngine host;
        host.Create();
        host.m_pInput1 = &input;
        host.m_pOutput = &output;
        if (host.Compile(CString(source.c_str())) < 0)
            o.result = -100;
        else
            o.result = host.Run();
        o.lines = Lines(host);
        // The globals are copied as raw floats so they can be compared bit for bit. With memcmp,
        // two NaNs with the same bits match, while +0 and -0 do not.
        std::memcpy(o.vars, host.Globals().VAR, sizeof o.vars);
    }
    // A script that never calls SetOutput leaves the output invalid and o.output empty. Otherwise
    // the copy is width * height * 4 bytes, 140 for the 7 x 5 input.
    if (output.IsValid())
        o.output.assign(output.GetBits(), output.GetBits() + size_t(output.GetWidth()) * output.GetHeight() * 4);
    gf::script::SetFastPathWanted(true);
    return o;
}

struct Case
{
    const char* name;
    const char* source;
    int result; // what the run must return (0 finished, 3 exception)
};

// The later cases stop with an exception part way through a loop, so the fast path must stop at
// the same instruction with the same globals. In "float division by zero", f goes 2 to 1 with VAR2
// = 1, and the next step divides by zero, leaving VAR2 at 1. In "an accessor out of range", x <=
// width reaches x = 7 on the 7-wide image.
const Case kCases[] = {
    {"invert", R"(void main() {
  image img(INPUT1);
  for (uint y = 0; y < img.height; y++)
    for (uint x = 0; x < img.width; x++) {
      img.Red(x, y) = 255 - img.Red(x, y);
      img.Green(x, y) = 255 - img.Green(x, y);
      img.Blue(x, y) = 255 - img.Blue(x, y);
    }
  img.SetOutput();
})",
     0},
    {"clamp and scale", R"(void main() {
  image img(INPUT1);
  uint w = img.width, h = img.height;
  for (uint y = 0; y < h; y++)
    for (uint x = 0; x < w; x++) {
      img.Red(x, y) = clamp255(img.Red(x, y) + 12);
      img.Blue(x, y) = img.Blue(x, y) * 7 / 8;
      img.Alpha(x, y) = img.Channel(x % 4, x, y) ^ 0x5A;
    }
  img.SetOutput();
})",
     0},
    {"signed and unsigned integers", R"(void main() {
  image img(INPUT1);
  int acc = -7; uint u = 3000000000;
  for (int y = 0; y < int(img.height); y++)
    for (int x = 0; x < int(img.width); x++) {
      int v = int(img.Green(x, y)) - 128;
      acc = acc * 31 + v / 3 - v % 5 + (v << (x % 3)) - (v >> 1);
      u = u / 3 + uint(v) % 7 + (u << 1) - (u >> (y + 1));
      uint s = uint(x + y * 11);
      img.Red(x, y) = uint8(acc ^ int(u) ^ int(s << 31) ^ int(s >> 31) ^ (~v & 0xF0) | (v & 3));
      int8 small = int8(v); int16 mid = int16(v * 300);
      img.Blue(x, y) = uint8(small + mid / 256 + int(uint16(mid)) % 7);
      uint8 low = uint8(acc); uint16 word = uint16(acc);
      acc += low - word;
      if (u > 2500000000) acc += 3;
      uint big = 4000000000 - s;
      if (u < big) acc += 9;
      if (u >= big * 0 + 2147483648) acc -= 17;
      acc += v >>> (x % 3);
      if (uint(v) < 40 || uint(v) >= 4294967200) acc -= 5;
      if (v < -100 == acc >= 0) acc ^= 0x100;
      int edge = 2147483647 - int(x);
      for (uint k = 0; k < 8; k++) edge++;
      acc += -edge + (-(-2147483647 - 1));
    }
  VAR1 = float(acc); VAR2 = float(u);
  img.SetOutput();
})",
     0},
    {"floats and the math functions", R"(void main() {
  fimage f(INPUT1);
  float nan = fpFromIEEE(0x7FC00000);
  for (uint y = 0; y < f.height; y++)
    for (uint x = 0; x < f.width; x++) {
      float r = f.Red(x, y), g = f.Green(x, y);
      float v = sqrt(r) * 0.5f + pow(g, 0.7f) - atan2(r - 0.5f, g + 0.1f) / 3.0f;
      v = clamp(v, -1.0f, 2.0f) + min(r, nan) - max(nan, g) + abs(-v) * floor(v) + ceil(-v) + fraction(v * 3);
      v += sin(v) * cos(r) + tan(g * 0.5f) + log(1 + r) + log10(1 + g) + tanh(v) - cosh(r) + sinh(g);
      v += asin(r * 0.5f) + acos(g * 0.5f) + atan(v);
      if (v < 0.25f || (v >= 1 && !(v > 3)))
        v = -v;
      fpixel q = f.Pixel(6 - x, 4 - y);
      f.Pixel(x, y).b = v / (1.5f - r) + q.r - q.a;
      f.Alpha(x, y) = float(int(v * 100)) + float(uint(r * 255)) * 0.01f;
      f.Channel(1, x, y) = v != v ? 7.0f : v;
    }
  VAR3 = f.Red(3, 2) + f.Blue(6, 4);
  f.SetOutput();
})",
     0},
    {"script functions, switches and early returns", R"(
int Mix(int a, int b) { if (a > b) return a - b; return b * 2 + a; }
uint8 Pick(image@ i, uint x, uint y) {
  switch (x % 3) { case 0: return i.Red(x, y); case 1: return i.Green(x, y); }
  return i.Blue(x, y);
}
void main() {
  image img(INPUT1);
  uint y = 0;
  while (true) {
    uint x = 0;
    do {
      if (x == 5) { x++; continue; }
      img.Red(x, y) = uint8(Mix(Pick(img, x, y), int(x * y)));
      x++;
    } while (x < img.width);
    if (++y == img.height) break;
  }
  img.SetOutput();
})",
     0},
    {"pixels and quads", R"(void main() {
  image img(INPUT1);
  for (uint y = 0; y < img.height; y++)
    for (uint x = 0; x < img.width; x++) {
      pixel p = img.Pixel(x, y);
      img.Pixel(x, y) = pixel(p.g, p.b, p.r, 255 - p.a);
      img.RGBQUAD(x, y).rgbGreen += img.RGBQUAD(x, y).rgbRed;
    }
  img.SetOutput();
})",
     0},
    {"division by zero in a loop", R"(void main() {
  image img(INPUT1);
  int n = 0;
  for (int x = 3; x >= -1; x--)
    n += 100 / x;
  VAR1 = n;
})",
     3},
    {"unsigned division by zero", R"(void main() {
  uint d = 4, n = 0;
  while (true) { n += 1000 % d; d--; }
})",
     3},
    {"the one overflowing quotient", R"(void main() {
  int m = -2147483647 - 1, q = 0;
  for (int i = 2; i >= -1; i--)
    if (i != 0) { q += m / i; VAR1 = float(q); }
})",
     3},
    {"float division by zero", R"(void main() {
  float f = 2;
  for (int i = 0; i < 4; i++) { f = 1 / (f - 1); VAR2 = f; }
})",
     3},
    {"an accessor out of range inside the loop", R"(void main() {
  image img(INPUT1);
  for (uint y = 0; y < img.height; y++)
    for (uint x = 0; x <= img.width; x++)
      img.Green(x, y) = 1;
})",
     3},
    {"a row out of range, a channel out of range", R"(void main() {
  fimage f(INPUT1);
  float s = 0;
  for (uint c = 0; c < 6; c++)
    s += f.Channel(c, 1, 1) + f.Blue(1, f.height + c - 4);
  VAR1 = s;
})",
     3},
    {"a null handle", R"(void main() {
  image@ h;
  for (int i = 0; i < 2; i++)
    VAR1 = h.Red(0, 0);
})",
     3},
};

// Checks that a freshly created host has a JIT compiler and that compiling a script filled in at
// least one of its bytecode entry points.
TEST(ScriptFastPath, IsWiredIntoEveryNewHost)
{
    using namespace AngelScript;
    CAngelScriptEngine host;
    host.Create();
    ASSERT_GE(host.Compile(CString("void main() { for (int i = 0; i < 3; i++) VAR1 += i; }")), 0);
    asIScriptEngine* engine = host.GetEngine();
    ASSERT_NE(engine->GetJITCompiler(), nullptr);
    asIScriptFunction* main = engine->GetModule("module")->GetFunctionByName("main");
    ASSERT_NE(main, nullptr);
    asUINT length = 0;
    asDWORD* bc = main->GetByteCode(&length);
    int entries = 0;
    // Steps through main's bytecode one instruction at a time. Each step's size, counted in
    // DWORDs, comes from the instruction's type in asBCInfo and asBCTypeSize.
    for (asUINT pos = 0; pos < length;)
    {
        // The opcode sits in the first byte of the instruction's first DWORD.
        const auto op = asEBCInstr(*reinterpret_cast<asBYTE*>(bc + pos));
        asPWORD arg = 0;
        // A JitEntry carries a pointer-sized argument after its opcode DWORD. It is nonzero only
        // when the JIT compiler filled it in. memcpy reads it without assuming alignment.
        if (op == asBC_JitEntry)
            std::memcpy(&arg, bc + pos + 1, sizeof arg);
        if (arg != 0)
            ++entries;
        pos += asBCTypeSize[asBCInfo[op].type];
    }
    EXPECT_GT(entries, 0) << "no entry point leads into the fast path";
    EXPECT_EQ(host.Run(), 0);
    // The loop adds 0, 1 and 2, so VAR1 ends at 3.
    EXPECT_EQ(host.Globals().VAR[0], 3);
}

TEST(ScriptFastPath, RunsEveryScriptAsTheLibraryDoes)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const Outcome slow = RunWith(false, c.source);
        const Outcome fast = RunWith(true, c.source);
        // The library's own run must first give the expected code. On failure, its last message
        // line is printed.
        ASSERT_EQ(slow.result, c.result) << (slow.lines.empty() ? "" : slow.lines.back());
        EXPECT_EQ(fast.result, slow.result);
        EXPECT_EQ(fast.lines, slow.lines);
        EXPECT_EQ(fast.output, slow.output);
        EXPECT_EQ(std::memcmp(fast.vars, slow.vars, sizeof fast.vars), 0)
            << fast.vars[0] << " " << fast.vars[1] << " " << fast.vars[2] << " against " << slow.vars[0] << " "
            << slow.vars[1] << " " << slow.vars[2];
        // Finished scripts must have set an output; otherwise two empty outputs would match and
        // prove nothing.
        if (c.result == 0)
        {
            EXPECT_FALSE(slow.output.empty()) << "the script set no output";
        }
    }
}
} // namespace
