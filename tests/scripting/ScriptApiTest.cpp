/*
 * Runs short scripts through the scripttest::Host fixture and checks the values they store in
 * VAR1..VAR3, the descriptions of the script exceptions they raise, and how input bitmaps reach
 * scripts and outputs return. Rows are top-down in scripts and bottom-up in bitmaps, float
 * channels are scaled by 1/255, and written values are clamped and truncated. Other tests call
 * CByteImage, CFloatImage, AreaResampleLine and the script math helpers directly and compare them
 * with the imaging routines.
 */
#include "ScriptFixture.h"

#include "scripting/ByteImage.h"
#include "scripting/FloatImage.h"
#include "scripting/ScriptMath.h"

#include "imaging/GaussianBlur.h"
#include "imaging/QuickBitmap.h"

#include <cmath>
#include <limits>
#include <numbers>

using scripttest::Lines;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ScriptApi : public scripttest::Host
{
};

// One script body and the three values it should leave in VAR1..VAR3.
struct ValueCase
{
    const char* body;
    float var1, var2, var3;
};

// Each script leaves its results in VAR1..VAR3; NaN expects a NaN.
const ValueCase kValues[] = {
    {"image i(1,1); i.SetRGB(0,0,300,-5,128); VAR1=i.Red(0,0); VAR2=i.Green(0,0); VAR3=i.Blue(0,0);", 255, 0, 128},
    {"image i(1,1); i.SetRGB(0,0,255,0,0); i.RGB2YUV(); VAR1=i.Red(0,0); VAR2=i.Green(0,0); VAR3=i.Blue(0,0);",
     76, 90, 255},
    {"image i(1,1); i.SetRGB(0,0,255,0,0); i.RGB2YUV(); i.YUV2RGB(); VAR1=i.Red(0,0); VAR2=i.Green(0,0);"
     " VAR3=i.Blue(0,0);",
     221, 16, 0},
    {"image i(1,1); i.Fill(255,255,255,255); VAR1=i.Luma(0,0); i.Fill(0,255,0,-9); VAR2=i.Luma(0,0);"
     " VAR3=i.Alpha(0,0);",
     254, 182, 0},
    {"rndgen r; r.SetSeed(1); VAR1=r.GetFloat(); VAR2=r.GetSeed(); rndgen c; c = r; VAR3=c.GetSeed();",
     3534.0f / 32768.0f, 69070, 69070},
    {"fimage f(3,1); f.Red(0,0)=0; f.Red(1,0)=3; f.Red(2,0)=6; f.Resize(2,1); VAR1=f.Red(0,0);"
     " VAR2=f.Red(1,0); VAR3=f.width;",
     1, 5, 2},
    {"fimage f(2,1); f.Red(0,0)=1; f.Red(1,0)=3; f.Resize(4,1); VAR1=f.Red(1,0); VAR2=f.Red(2,0);"
     " VAR3=f.height;",
     1, 3, 1},
    {"VAR1=clamp255(256); VAR2=clamp255(255); VAR3=clamp255(uint(-1)) + clamp255(0);", 255, 255, 255},
    {"VAR1=fraction(-2.75); VAR2=fraction(2.25); VAR3=fraction(-3);", -0.75f, 0.25f, 0},
    {"VAR1 = fpToIEEE(1.0f) == 0x3F800000 ? 1 : 0; VAR2 = fpFromIEEE(0x3F800000);"
     " VAR3 = (fpToIEEE(1.0) == 0x3FF0000000000000 && fpFromIEEE(uint64(0x4000000000000000)) == 2.0) ? 1 : 0;",
     1, 1, 1},
    {"float nan = fpFromIEEE(0x7FC00000); VAR1=min(nan,1); VAR2=min(1,nan); VAR3=max(nan,1);", kNaN, 1, 1},
    {"float nan = fpFromIEEE(0x7FC00000); VAR1=max(1,nan); VAR2=clamp(nan,2,5); VAR3=min(3,2)+max(3,2);", kNaN, 2,
     5},
    {"VAR1=clamp(7,5,2); VAR2=clamp(1,5,2); VAR3=clamp(3,1,5);", 2, 5, 3},
    {"VAR1=atan2(1,0); VAR2=pow(2,10); VAR3=abs(-3)+floor(2.5)+ceil(2.5)+sqrt(16)+log10(100);",
     std::numbers::pi_v<float> / 2, 1024, 14},
    {"VAR1=cos(0)+sin(0)+tan(0)+cosh(0)+sinh(0)+tanh(0); VAR2=acos(1)+asin(0)+atan(0); VAR3=log(1);", 2, 0, 0},
    {"pixel p(10,20,30); VAR1=p.r; VAR2=p.b; VAR3=p.a;", 10, 30, 255},
    {"RGBQUAD q(1,2,3,4); fpixel f(0.5,0.25,0.125); VAR1=q.rgbRed+q.rgbAlpha; VAR2=f.b; VAR3=f.a;", 5, 0.125f, 1},
    {"image i(2,1); i.Pixel(1,0) = pixel(9,8,7,6); VAR1=i.Red(1,0); VAR2=i[4]; VAR3=i.RGBQUAD(1,0).rgbAlpha;", 9,
     7, 6},
    {"image i(0,0); fimage f(0,5); VAR1=i.width*10+i.height; VAR2=f.width; VAR3=f.height;", 11, 1, 5},
    {"image a(3,2); a.SetRGB(2,1,5,6,7); image b(a); VAR1=b.width; VAR2=b.Red(2,1); image c; c.Copy(a);"
     " VAR3=c.Blue(2,1);",
     3, 5, 7},
    {"image i(1,1); i.Channel(2,0,0)=33; VAR1=i.Red(0,0); i.SetA(0,0,300); VAR2=i.Alpha(0,0); i.SetG(0,0,-1);"
     " i.SetB(0,0,12); i.SetR(0,0,13); VAR3=i.Green(0,0)+i.Blue(0,0)+i.Red(0,0);",
     33, 255, 25},
    {"fimage f(1,1); f.SetRGB(0,0,2,-1,0.5); VAR1=f.Red(0,0); VAR2=f.Green(0,0); VAR3=f.Luma(0,0);", 2, -1,
     float((2 * 0.2126 + -1 * 0.7152) + 0.5 * 0.0722)},
    {"image i(2,2); i.Fill(10,20,30,40); i.Resize(4,3); VAR1=i.width*10+i.height; VAR2=i.Red(3,2);"
     " VAR3=i.Alpha(0,0);",
     43, 10, 40},
    {"array<int> a = {1,2,3}; int[] b(4); VAR1=a.length(); VAR2=b.length(); VAR3=a[2];", 3, 4, 3},
    {"VAR1=ZOOM; VAR2=FULLWIDTH+FULLHEIGHT; VAR3=INPUT*100+INPUT1*10+INPUT2;", 1, 200, 12},
};

// Worked example from the table: area resizing (0, 3, 6) from width 3 to width 2 averages over
// spans of 1.5 source pixels. The first output is (0 + 0.5 * 3) / 1.5 = 1 and the second is (0.5 *
// 3 + 6) / 1.5 = 5. Enlarging from 2 to 4 repeats each pixel, giving 1, 1, 3, 3.
TEST_F(ScriptApi, ValuesOfTheScriptFunctions)
{
    for (const ValueCase& c : kValues)
    {
        SCOPED_TRACE(c.body);
        // The globals are reset for each case so a value from the previous script cannot satisfy
        // the next one.
        host.Globals() = ScriptGlobals();
        // On failure, the last console line of the script run is printed.
        ASSERT_EQ(RunBody(c.body), 0) << (Lines(host).empty() ? "" : Lines(host).back());
        const float expected[3] = {c.var1, c.var2, c.var3};
        for (int i = 0; i < 3; i++)
        {
            // NaN never compares equal, so a NaN expectation is checked with isnan. Other values
            // get a relative tolerance, for example about 0.69 for 69070.
            if (std::isnan(expected[i]))
                EXPECT_TRUE(std::isnan(host.Globals().VAR[i])) << "VAR" << i + 1;
            else
                EXPECT_NEAR(host.Globals().VAR[i], expected[i], 1e-5f * std::max(1.0f, std::fabs(expected[i])))
                    << "VAR" << i + 1;
        }
    }
}

struct ExceptionCase
{
    const char* body;
    const char* desc;
};

// A return of 3 marks a script exception, and the last console line carries its description. image
// i(INPUT2) has no pixels without a second input, so even (0, 0) is out of range.
TEST_F(ScriptApi, OutOfRangeArgumentsRaiseScriptExceptions)
{
    const ExceptionCase cases[] = {
        {"image i(2,2); i.Red(2,0) = 1;", "X Out of range"},
        {"image i(2,2); i.Red(5,5) = 1;", "X Out of range"},
        {"image i(2,2); uint8 v = i.Green(0,2);", "Y Out of range"},
        {"image i(2,2); i.SetRGB(0,3,1,1,1);", "Y Out of range"},
        {"image i(2,2); i.Channel(4,0,0) = 1;", "Channel Out of range"},
        {"image i(2,2); i[16] = 1;", "Index out of bounds"},
        {"image i(2,2); VAR1 = i.Luma(0,9);", "Y Out of range"},
        {"fimage f(1,1); f.Pixel(1,0).r = 1;", "X Out of range"},
        {"fimage f(1,1); f.Channel(9,0,0) = 1;", "Channel Out of range"},
        {"image i(INPUT2); i.Red(0,0) = 1;", "X Out of range"},
    };
    for (const ExceptionCase& c : cases)
    {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(RunBody(c.body), 3);
        EXPECT_EQ(Lines(host).back(), std::string("desc: ") + c.desc);
    }
}

// A 2 x 2 bitmap whose bytes are their own index (bottom-up rows).
void MakeInput(CQuickBitmap& bmp)
{
    // Byte i holds i * 10 + 5, so the value shows exactly which stored byte a script read.
    bmp.Create(2, 2);
    for (int i = 0; i < 16; i++)
        bmp.GetBits()[i] = BYTE(i * 10 + 5);
}

TEST_F(ScriptApi, InputsArriveTopDownAndOutputsGoBackBottomUp)
{
    CQuickBitmap input, output;
    MakeInput(input);
    host.m_pInput1 = &input;
    host.m_pOutput = &output;
    // Row 0 of the script's image is the bitmap's top row, its last stored row.
    ASSERT_EQ(RunBody("image i(INPUT1); VAR1 = i.Red(0,0); VAR2 = i.width; i.SetOutput();"), 0);
    // A 2 x 2 bitmap stores 8 bytes per row with the bottom row first. Script row 0 is therefore
    // bytes 8..15, and red is the third byte of that pixel, byte 10, which holds 105.
    EXPECT_EQ(host.Globals().VAR[0], 10 * 10 + 5);
    EXPECT_EQ(host.Globals().VAR[1], 2);
    ASSERT_TRUE(output.IsValid());
    EXPECT_TRUE(std::equal(input.GetBits(), input.GetBits() + 16, output.GetBits()));

    ASSERT_EQ(RunBody("fimage f(INPUT); VAR1 = f.Red(0,0); f.Red(0,0) = 2; f.Green(0,0) = fpFromIEEE(0x7FC00000);"
                      " f.Blue(0,0) = 0.5; f.Alpha(1,1) = -3; f.SetOutput();"),
              0);
    // Float channels are the bytes divided by 255.
    EXPECT_FLOAT_EQ(host.Globals().VAR[0], 105.0f / 255.0f);
    // On the way back, a red of 2 clamps to 255, a NaN green gives 0, and a blue of 0.5 gives
    // 127.5, which truncates to 127. Script pixel (1, 1) lies in the first stored row, so its
    // alpha is byte 7.
    const BYTE* top = output.GetBits() + 8;
    EXPECT_EQ(top[2], 255) << "clamped";
    EXPECT_EQ(top[1], 0) << "not a number";
    EXPECT_EQ(top[0], 127) << "truncated";
    EXPECT_EQ(output.GetBits()[7], 0);
    EXPECT_EQ(output.GetBits()[4], input.GetBits()[4]) << "1/255 and back";
}

TEST_F(ScriptApi, MissingAndEmptyInputs)
{
    CQuickBitmap output, empty;
    MakeInput(output);
    host.m_pOutput = &output;
    // A one-input object has no input #2: an image without pixels, no warning, no output.
    const char* body = "image i(INPUT2);\nVAR1 = i.width;\ni.SetOutput();";
    // RunBody returns 0 here: with no second input the image has width 0, and SetOutput leaves the
    // output bitmap untouched.
    ASSERT_EQ(RunBody(body), 0);
    EXPECT_EQ(host.Globals().VAR[0], 0);
    EXPECT_TRUE(host.GetMessages().IsEmpty());
    EXPECT_EQ(output.GetBits()[0], 5) << "left as it was";

    // The editor's second input exists but is empty: 1 x 1 and a warning at the calling line.
    host.m_pInput2 = &empty;
    ASSERT_GE(host.Compile(CString(("void main() {\n" + std::string(body) + "\n}").c_str())), 0);
    ASSERT_EQ(host.Run(), 0);
    EXPECT_EQ(host.Globals().VAR[0], 1);
    ASSERT_EQ(Lines(host).size(), 1u);
    EXPECT_EQ(Lines(host)[0], "\x07" "02,00>line 2 : WARNING : No input image exist\n");
    ASSERT_EQ(host.m_WarningLines.GetSize(), 1);
    EXPECT_EQ(host.m_WarningLines[0], 2u);
    EXPECT_EQ(output.GetWidth(), 1);
}

TEST(ByteImage, BlurAndSharpenAreTheImageCoreRoutines)
{
    CByteImage img(9, 7);
    for (UINT i = 0; i < 9 * 7 * 4; i++)
        img.GetBits()[i] = BYTE((i * 37) % 251);
    std::vector<BYTE> expected(img.GetBits(), img.GetBits() + 9 * 7 * 4);

    // A radius of 1 leaves the pixels as they are. Larger values must match GaussianBlurBuffer
    // with the same sigma on both axes over 4 channels, and SharpenBuffer, byte for byte.
    img.Blur(1.0f);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), img.GetBits())) << "radius 1 does nothing";
    img.Blur(2.5f);
    GaussianBlurBuffer(expected.data(), 9, 7, 2.5, 2.5, 4);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), img.GetBits()));
    img.Sharpen(60);
    SharpenBuffer(expected.data(), 9, 7, 4, 60);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), img.GetBits()));

    CByteImage none;
    none.Blur(3);
    none.Sharpen(3);
    none.Fill(1, 2, 3, 4);
    none.Resize(5, 5);
    none.RGB2YUV();
    EXPECT_EQ(none.GetBits(), nullptr) << "operations on an image without pixels do nothing";
}

TEST(ByteImage, SizesPastTheAddressSpaceAreRefusedAndTheImageKept)
{
    // Their byte counts wrap to 0 in 64 bits: 2^31 x 2^31 x 4 and 2^31 x 2^29 x 16.
    CByteImage bytes;
    ASSERT_TRUE(bytes.Create(2, 3));
    // The failed Create keeps the earlier 2 x 3 image. A float image uses 16 bytes per pixel, so
    // its overflowing size leaves it with no pixels.
    EXPECT_FALSE(bytes.Create(0x80000000u, 0x80000000u));
    EXPECT_EQ(bytes.GetWidth(), 2u);
    EXPECT_EQ(bytes.GetHeight(), 3u);
    CFloatImage floats;
    EXPECT_FALSE(floats.Create(0x80000000u, 0x20000000u));
    EXPECT_EQ(floats.GetBits(), nullptr);
}

TEST(FloatImage, AreaResizeStepsInSixtyFourBits)
{
    // 40000 x 65536 passes 2^31: the step must not wrap.
    constexpr UINT kLong = 40000, kShort = 20000;
    std::vector<float> ramp(size_t(kLong) * 4), half(size_t(kShort) * 4, 0.0f);
    for (UINT i = 0; i < kLong; i++)
        for (int c = 0; c < 4; c++)
            ramp[size_t(i) * 4 + c] = float(i);
    // Halving the ramp averages source pixels 2j and 2j + 1 into output j, giving 2j + 0.5; the
    // tolerance grows with j.
    gf::script::AreaResampleLine(ramp.data(), kLong, 4, half.data(), kShort, 4);
    for (UINT j : {0u, 1u, 12345u, kShort - 1})
        EXPECT_NEAR(half[size_t(j) * 4 + 2], 2.0f * j + 0.5f, 1e-3f * j + 1e-3f) << j;

    std::vector<float> doubled(size_t(kLong) * 4, 0.0f);
    // Doubling copies each source pixel into two outputs, so output j equals half[j / 2] exactly.
    gf::script::AreaResampleLine(half.data(), kShort, 4, doubled.data(), kLong, 4);
    for (UINT j : {0u, 1u, 24691u, kLong - 1})
        EXPECT_EQ(doubled[size_t(j) * 4], half[size_t(j / 2) * 4]) << j;
}

TEST(ScriptMath, EdgeCases)
{
    EXPECT_EQ(gf::script::Clamp255(0), 0u);
    EXPECT_EQ(gf::script::Clamp255(0xFFFFFFFFu), 255u);
    EXPECT_EQ(gf::script::FloatToIEEE(1.0f), 0x3F800000u);
    EXPECT_EQ(gf::script::FloatFromIEEE(0x3F800000u), 1.0f);
    EXPECT_EQ(gf::script::Fraction(-2.75f), -0.75f);
    // A NaN result comes from the argument order: Min and Max return NaN when the NaN is in one
    // position and the number when it is in the other. Clamp of NaN gives the lower bound.
    EXPECT_TRUE(std::isnan(gf::script::Min(kNaN, 1)));
    EXPECT_EQ(gf::script::Min(1, kNaN), 1);
    EXPECT_EQ(gf::script::Max(kNaN, 1), 1);
    EXPECT_TRUE(std::isnan(gf::script::Max(1, kNaN)));
    EXPECT_EQ(gf::script::Clamp(kNaN, -1, 1), -1);
}
} // namespace
