#pragma once
// CCmdTarget: what commands are routed to, windows and documents alike. It
// carries a message map (the macros of Wnd.h) whose command entries (CmdUI.h)
// OnCmdMsg runs.

#include "platform/base/Types.h"

struct GfMessageMap;

class CCmdTarget
{
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;

    // Commands and command updates through the message map's command entries
    // (CmdUI.h): code CN_COMMAND runs the handler of id (extra non-null only asks
    // whether there is one), CN_UPDATE_COMMAND_UI lets the update handler set the
    // CCmdUI in extra, a WM_NOTIFY code (MAKELONG(code, WM_NOTIFY)) runs the
    // notification handler with extra a GfNotifyInfo. TRUE when an entry took it.
    // A frame overrides it to offer commands to its views first, a view to offer
    // them to its document after itself.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra);

    // An empty map: the end of every chain of maps.
    static const GfMessageMap* StaticMessageMap();

protected:
    virtual const GfMessageMap* GetMessageMap() const;
};
