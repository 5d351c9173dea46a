#pragma once
// What every processing object class shares: how it is made and registered, the
// processing template with its messages, the size information kept from the size
// broadcast, and the small bodies several classes use unchanged for their resets,
// push buttons and captions.
//
// An object class derives from CGraphNode, lives in a file of its own and
// registers itself there:
//
//     GF_REGISTER_NODE(NODE_RESIZE, CGraphResize)
//
//     constexpr NodeFrame kResizeFrame{.category = CATEGORY_PROCESSING, .tags = u"scale resize",
//                                      .width = 50};
//     constexpr ParamRow kResizeRows[] = {{u"% of Main Image", TYPE_SLIDER, 50, 10, 100}};
//
//     CGraphResize::CGraphResize() : CGraphNode(u"Resize", u"...", u"resize")
//     {
//         ApplyFrame(*this, kResizeFrame);          // category, tags, sockets, box, flags
//         AddRows(*this, kResizeRows);              // then the rows, in stored order
//     }
//
//     int CGraphResize::Process(CQuickBitmap* input)
//     {
//         if (!BeginProcess(*this, input))          // "Serious Error" / "No Valid Input"
//             return 0;                             // output = copy of the input
//         ... rewrite m_bmpOutput in place ...
//         return 1;
//     }
//
// Random numbers come only from GfRand / GfSrand (platform/base/Rand.h), never
// from the C library: each run evaluates on a new worker thread whose sequence
// starts at seed 1, so an unchanged flow repeats its pattern.
//
// Labels, ranges and enabled states of rows may be rewritten while processing
// (CGraphParameter::SetLabel, SetRange, Enable, RedefineParameter): the
// parameter list makes those safe to read from the UI thread meanwhile. Read
// parameter values before the pixel loops, not inside them.

#include "flow/GraphConstants.h"
#include "flow/GraphNode.h"
#include "flow/NodeRegistry.h"

#include <initializer_list>
#include <span>
#include <utility>

// Registers class Class as the maker of type id Type, from the class's own file.
#define GF_REGISTER_NODE(Type, Class)                                                                        \
    namespace                                                                                                \
    {                                                                                                        \
    const CNodeRegistration                                                                                  \
        GF_NODE_REGISTRATION_NAME(__COUNTER__)(Type, []() -> CGraphNode* { return new Class; });             \
    }
#define GF_NODE_REGISTRATION_NAME(line) GF_NODE_REGISTRATION_JOIN(s_nodeRegistration, line)
#define GF_NODE_REGISTRATION_JOIN(a, b) a##b

// The message texts of the processing template.
inline constexpr const char16_t* kSeriousError = u"Serious Error";
inline constexpr const char16_t* kNoValidInput = u"No Valid Input";
// Two inputs of different sizes reached an object that reads them pixel for pixel.
inline constexpr const char16_t* kSizeMismatch = u"Size Mismatch";

// Steps 1 to 3 of one-input processing: no input gives "Serious Error", an empty
// one "No Valid Input", both with result 0 and the output untouched; otherwise
// the output becomes a copy of the input (pixels and tags) and the result is 1.
// Pass-through processing (the output an unchanged copy) is this alone.
int BeginProcess(CGraphNode& node, const CQuickBitmap* input);
// The same for two inputs (with the size test of CheckInputs); image 1 is copied into
// the output.
int BeginProcessTwo(CGraphNode& node, const CQuickBitmap* input1, const CQuickBitmap* input2,
                    const char16_t* sizeError = kSizeMismatch);
// The tests of the template, then the output sized as the input with its colour
// tags, its pixels left as they are (not copied, not cleared): for objects that
// write every byte of the output from the input.
int BeginProcessUncopied(CGraphNode& node, const CQuickBitmap* input);
// Only the tests of the template, without the copy: for objects that build
// their output from the input in another way (a resample, a new canvas).
int CheckInput(CGraphNode& node, const CQuickBitmap* input);
// Two inputs also fail, with the object's sizeError, when their sizes differ and the
// object takes them only matched (no SetNoSizeMatch): the flow matches them before
// the object runs, and the object never reads past the smaller one. A null sizeError
// is for an object that reads each input by its own size.
int CheckInputs(CGraphNode& node, const CQuickBitmap* input1, const CQuickBitmap* input2,
                const char16_t* sizeError = kSizeMismatch);
// That size test alone: 1 when the sizes agree or the object takes any sizes.
int CheckInputSizes(CGraphNode& node, const CQuickBitmap& input1, const CQuickBitmap& input2,
                    const char16_t* sizeError = kSizeMismatch);

// An image kernel refused what the object gave it (it returned false): the object
// fails with "Serious Error". Returns 0, the result Process then returns.
int KernelRefused(CGraphNode& node);

// The size information an object keeps from the size broadcast. Until the
// first broadcast: scale 1, the whole region, full size 0 x 0.
struct CSizeInfo
{
    double m_dScale = 1.0;
    double m_dLeft = 0, m_dTop = 0, m_dRight = 1, m_dBottom = 1; // fractions of the full image
    int m_nFullWidth = 0, m_nFullHeight = 0;

    // The full store: 0 and nothing kept when any of the four sizes is 0; else
    // keeps the full size, the region and the scale and returns 1.
    int Store(int refWidth, int refHeight, int imageWidth, int imageHeight, double left, double top,
              double right, double bottom, double scale);
    // The scale-only store: the same test, then only the scale is kept.
    int StoreScale(int refWidth, int refHeight, int imageWidth, int imageHeight, double left, double top,
                   double right, double bottom, double scale);
    // Region (0, 0, 1, 1) at scale 1, compared exactly: what a full-size run sends.
    bool IsWholeView() const;
};

// The overrides of OnSizeInfo that keep a CSizeInfo member m_Size.
#define GF_FULL_SIZE_INFO_STORE                                                                              \
    int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1,       \
                   double r2, double r3, double scale) override                                              \
    {                                                                                                        \
        return m_Size.Store(refWidth, refHeight, imageWidth, imageHeight, r0, r1, r2, r3, scale);            \
    }
#define GF_SCALE_ONLY_STORE                                                                                  \
    int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1,       \
                   double r2, double r3, double scale) override                                              \
    {                                                                                                        \
        return m_Size.StoreScale(refWidth, refHeight, imageWidth, imageHeight, r0, r1, r2, r3, scale);       \
    }

// The construction flags an object may declare in its frame: each turns on the
// CGraphNode member that the setter of the same name sets (StoreIcon: m_bStoreIcon,
// HistogramOfInput: m_bHistogramOfInput, PassThrough: the pass-through flag).
enum class NodeFlag : unsigned
{
    None = 0,
    UpdateImmediately = 1u << 0,
    LongProcess = 1u << 1,
    HighMemory = 1u << 2,
    KeepOutput = 1u << 3,
    NoSizeMatch = 1u << 4,
    WritesOverInput = 1u << 5,
    SkipFinal = 1u << 6,
    HelperObject = 1u << 7,
    Dummy = 1u << 8,
    BindingValues = 1u << 9,
    HideTitle = 1u << 10,
    HistogramOfInput = 1u << 11,
    PassThrough = 1u << 12,
    StoreIcon = 1u << 13,
};
constexpr NodeFlag operator|(NodeFlag a, NodeFlag b)
{
    return static_cast<NodeFlag>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasFlag(NodeFlag set, NodeFlag flag)
{
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

// What an object's constructor sets before its rows: category, search tags, sockets,
// box size and colours (COLORREF, 0x00BBGGRR), flags. Each object keeps one constant
// frame beside its rows and applies it first in its constructor (ApplyFrame). The
// category is always given; every other field left out keeps the CGraphNode default.
struct NodeFrame
{
    BYTE category;
    const char16_t* tags = u"";
    int inputs = 1, outputs = 1;
    int width = 100, height = 50;
    COLORREF box = 0x483D38, text = 0x828282;
    NodeFlag flags = NodeFlag::None;
};

// Sets the frame's fields on the object and turns on its flags (flags not named are
// left as they are).
void ApplyFrame(CGraphNode& node, const NodeFrame& frame);

// One parameter row as an object declares it. Each object keeps one constant table
// of its rows, in stored order, with a named index for each row; the constructor
// adds the rows from it (AddRows) and ResetParams takes its defaults from it
// (ResetToDefaults), so that every default is written once.
struct ParamRow
{
    const char16_t* label;
    int type;
    double value, min, max;
    double special = 0;
};

// Adds the rows of the table, in its order.
void AddRows(CGraphNode& node, std::span<const ParamRow> rows);
// Puts the named rows back to their defaults in the table; rows not named keep their
// values.
void ResetToDefaults(CGraphNode& node, std::span<const ParamRow> rows, std::initializer_list<int> which);

// Resets to given values: each (row, value) pair through SetParamValue; rows not
// named keep their values. For a reset that does not bring back the declared default.
void ResetRows(CGraphNode& node, std::initializer_list<std::pair<int, double>> rows);
// The reset-row-0, reset-rows-0-and-1 and reset-row-1 bodies.
inline void ResetRow0(CGraphNode& node)
{
    ResetRows(node, {{0, 0}});
}
inline void ResetRows0And1(CGraphNode& node)
{
    ResetRows(node, {{0, 0}, {1, 0}});
}
inline void ResetRow1(CGraphNode& node)
{
    ResetRows(node, {{1, 0}});
}

// Push-button bodies: ResetParams on any button, or only on a button of
// resetRow; both return 1.
int ResetOnAnyButton(CGraphNode& node);
int ResetOnButtonRow(CGraphNode& node, int row, int resetRow);

// The standard face captioned with a short title: the display name becomes
// title for the drawing; with restore it is put back afterwards.
void DrawWithTitle(CGraphNode& node, LPCTSTR title, LPCTSTR restore, CDC* dc, int sx, int sy, int selectedId,
                   float zoom);
