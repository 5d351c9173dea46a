#pragma once
// The document's windows as the document calls them (DocumentDialogs of
// document/DocumentSeams.h): each entry makes its window, gives it the document's
// data and runs it modally. The program registers the table at start-up; tests
// that drive the windows through the document register the same table.

#include "document/DocumentSeams.h"

namespace gf::docdialogs
{
DocumentDialogs MakeDocumentWindows();
}
