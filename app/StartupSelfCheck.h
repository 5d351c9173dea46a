#pragma once
// What the program checks of itself once it is up: every interface the lower
// layers leave to be registered from above, and the program folder's data
// files. Nothing found here stops the program (a missing picture is drawn
// grey, a missing help page shows the index); the findings go to the log, so
// that an incomplete build or install is seen at once.
#include "platform/base/String.h"

#include <cstdio>
#include <vector>

class CStartupSelfCheck
{
public:
    // The names of the interfaces still unregistered. The application object
    // registers the message box and the plug-in manager, which count only while
    // one exists; those it registers while it starts (the flow's document, the frame's request
    // receiver, the document's frame, the workspace's surface) count only once a main
    // window exists.
    static std::vector<CString> FindUnregisteredServices();
    // The data files missing from the program folder, as paths relative to it:
    // the fixed files and every built-in kind's picture Modules/<keyword>.png.
    static std::vector<CString> FindMissingDataFiles(const CString& programFolder);
    // Writes one line per finding to `log`; returns the number of findings.
    static int Report(std::FILE* log, const CString& programFolder);
};
