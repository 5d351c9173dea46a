/*
 * Defines the Main Image node, registered under NODE_MAINIMAGE by a factory that returns a new
 * instance; it has no inputs and one output, and sits in the processing category.
 */
#include "objects/compose/GraphMainImage.h"
#include "flow/GraphConstants.h"
#include "flow/NodeRegistry.h"

namespace
{
const CNodeRegistration s_registration(NODE_MAINIMAGE, []() -> CGraphNode* { return new CGraphMainImage; });
} // namespace

CGraphMainImage::CGraphMainImage()
    : CGraphNode(
          u"Main Image",
          u"This is a required object. It can be either a file or an empty canvas.<br>Double-Clicking on the "
          u"item will open file browser. If you need more images in your project, drag them either from the "
          u"Quick folder access on the bottom or drag Image object from \"Building Blocks\".",
          u"input")
{
    SetNumInputs(0);
    SetNumOutputs(1);
    SetCategory(CATEGORY_PROCESSING);
}
