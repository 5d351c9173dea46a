#pragma once
// Table-driven checks that every object class passes. Usage, in a test file of
// tests/objects/ (the test program links every object library whole):
//
//     #include "ObjectHarness.h"
//     using namespace objtest;
//
//     const ObjectEntry kMyObjects[] = {
//         {.type = NODE_RESIZE, .name = u"Resize", .description = u"...", .keyword = u"resize",
//          .tags = u"scale resize", .width = 50, .height = 50,
//          .rows = {{u"% of Main Image", TYPE_SLIDER, 50, 10, 100, 0}, ...}},
//     };
//     TEST(MyObjects, PassTheHarness) { CheckObjects(kMyObjects); }
//
// The objects of the object libraries are described once, in
// tests/data/objects/descriptions.txt (ObjectCatalogueTest compares the factory with
// it): their entries give the type id and what the harness needs to run them, and no
// name. An entry with a name (an object described elsewhere, such as a plug-in's) is
// also checked against its own fields.
// Fields left out take the defaults below (1 input, 1 output, category 0, box
// colour 0x483D38, text colour 0x828282, no flags, a successful run).
// CheckObjects runs, for each entry and traced by its type id:
//   ExpectIdentity        made by type id through the factory (not a Bridge Pin,
//                         optionally of the class isClass accepts); for an entry
//                         with a name: name, texts, sockets, category, box,
//                         colours, flags and every row (label, type, value, min,
//                         max, special) as in the table;
//   ExpectTemplateFailures (objects with inputs, unless .templateFailures is
//                         false): no input gives 0 and "Serious Error", an empty
//                         one 0 and "No Valid Input", the output untouched;
//   ExpectRunsInFlow      Main Image -> object -> Output at full size (an object
//                         without inputs feeds the Output alone, a two-input object
//                         gets the Main Image on both inputs): with .runs the
//                         object and the Output end valid with status 0, without it
//                         the object ends without a valid output;
//   ExpectRecordRoundTrip the flow body with the object, every row moved off its
//                         default where the row allows, saved, read into a new
//                         flow and saved again gives the same bytes; the reloaded
//                         object has the type and the row values.
// Each can also be called alone. MakeObject (MakeObjectAs<Class>) gives a fresh
// object of a type id; DrawOnCanvas draws one as the workspace would.

#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "flow/GraphNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Tables leave out the fields that keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace objtest
{
// Construction flags an entry may expect.
enum : unsigned
{
    kUpdateImmediately = 1u << 0,
    kLongProcess = 1u << 1,
    kHighMemory = 1u << 2,
    kKeepOutput = 1u << 3,
    kNoSizeMatch = 1u << 4,
    kSkipFinal = 1u << 5,
    kHelperObject = 1u << 6,
    kDummy = 1u << 7,
    kBindingValues = 1u << 8,
    kHideTitle = 1u << 9,
    kHistogramOfInput = 1u << 10,
    kPassThrough = 1u << 11,
};

struct RowEntry
{
    std::u16string label;
    int type = TYPE_SLIDER;
    double value = 0, min = 0, max = 0, special = 0;
};

struct ObjectEntry
{
    int type = -1;
    std::u16string name, description, keyword, tags;
    int inputs = 1, outputs = 1;
    int category = CATEGORY_PROCESSING;
    int width = 100, height = 50;
    COLORREF box = 0x483D38, text = 0x828282;
    unsigned flags = 0;
    std::vector<RowEntry> rows;
    // Whether processing the harness's main image succeeds.
    bool runs = true;
    // Whether a missing or empty input fails with the template's messages.
    bool templateFailures = true;
    // When set, tells whether the object made is of the expected class.
    bool (*isClass)(const CGraphNode*) = nullptr;
};

template <class T> bool IsA(const CGraphNode* node)
{
    return dynamic_cast<const T*>(node) != nullptr;
}

// A new object of a type id made by the factory with its creation call, owned
// by the caller.
CGraphNode* MakeObject(int type);
// The same as the class T that the type id makes.
template <class T> std::unique_ptr<T> MakeObjectAs(int type)
{
    return std::unique_ptr<T>(static_cast<T*>(MakeObject(type)));
}

void ExpectIdentity(const ObjectEntry& entry);
void ExpectTemplateFailures(const ObjectEntry& entry);
void ExpectRunsInFlow(const ObjectEntry& entry);
void ExpectRecordRoundTrip(const ObjectEntry& entry);
void CheckObjects(std::span<const ObjectEntry> entries);

// A w x h main image with a diagonal ramp in B, G, R and alpha 255, set into
// the flow's Main Image object.
void SetTestMainImage(CGraphMaster& flow, int w, int h);
// The flow body as the project file stores it, and read back into a flow.
std::vector<BYTE> StoreBody(CGraphMaster& flow);
void LoadBody(CGraphMaster& flow, const std::vector<BYTE>& bytes);
// Draws the object into a 200 x 200 memory canvas, as the workspace would.
void DrawOnCanvas(CGraphNode& node);
// Starts a run of the flow (final: full size, else preview) and waits for its
// end, handling the worker's messages meanwhile.
void RunAndWait(CGraphMaster& flow, bool final);
} // namespace objtest
