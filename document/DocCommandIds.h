#pragma once
// The command ids of the document's handlers are the program's command ids
// (resources/CommandIds.h); the document's code names them doccmd::k… as well.

#include "resources/CommandIds.h"

namespace doccmd = cmd;
