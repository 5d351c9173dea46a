#pragma once
// What the test plug-in (testplugin.so) shares with the tests: settings read
// when its object is made, and a record of what the program handed it. The
// tests reach the block through the library's export TestPlugin_Control.

#include "PluginInterface.h"

struct TestPluginControl
{
    // Settings.
    int flags;          // GetFlags
    int width;          // GetWidth
    int drawMode;       // GetDrawMode
    int createNull;     // Create_Plugin returns null
    int throwInProcess; // Process and Process2 throw
    int retypeChecked;  // the second parameter is a slider instead of a check box
    int mouseResult;    // what the mouse and button operations return
    double mouseValue;  // written into record 1 by them
    const char* title;  // GetTitle (null: "Invert")

    // Record.
    int idCalls; // GetPluginID, as discovery and attaching call it
    int created;
    int released;
    int processCalls;
    int processSize[2];
    int process2Calls;
    PluginParameter seenAtProcess[PLUGIN_PARAMETER_COUNT];
    int sizeCalls;
    double sizeArgs[9];
    int drawCalls;
    int drawArgs[6];
    float drawZoom;
    int mouseDownCalls, mouseMoveCalls, mouseUpCalls;
    int mouseArgs[4];
    int buttonCalls;
    int buttonArgs[2];
    int changedCalls;
    int changedIndex;

    // Called at the start of Process on the processing thread (null: none).
    void (*onProcess)(void* arg);
    void* onProcessArg;
};

typedef TestPluginControl* (*TestPluginControlExport)(void);
