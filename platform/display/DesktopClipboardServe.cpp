// What the program offers on the desktop's clipboard, served to the programs that ask.

#include "platform/display/DesktopClipboardState.h"

#include "platform/imagelib/PictureExchange.h"

#include <X11/Xatom.h>

#include <algorithm>

namespace gf::display
{

void DesktopClipboard::State::Answer(const XSelectionRequestEvent& r)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = x;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.property = None;
    reply.time = r.time;
    // Clients of the old convention name no property: the target is the property then.
    const Atom property = r.property != None ? r.property : r.target;
    const bool ours = offer && r.owner == window && r.selection == clipboard &&
                      (r.time == CurrentTime || r.time >= ownedSince);
    if (ours && r.target == targets)
    {
        const long list[] = {long(targets), long(timestamp), long(png), long(bmp)};
        XChangeProperty(x, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), 4);
        reply.property = property;
    }
    else if (ours && r.target == timestamp)
    {
        const long time = long(ownedSince);
        XChangeProperty(x, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&time), 1);
        reply.property = property;
    }
    else if (ours && (r.target == png || r.target == bmp))
    {
        // The PNG is made at the first request for it, on this thread.
        if (r.target == png && !offer->png)
            offer->png = std::make_shared<const std::vector<BYTE>>(
                gf::imagelib::DibToPngFile(offer->bmp->data() + kBmpHeader, offer->bmp->size() - kBmpHeader));
        // A transfer in steps holds on to its bytes while the offer may change.
        std::shared_ptr<const std::vector<BYTE>> bytes = r.target == png ? offer->png : offer->bmp;
        if (!bytes->empty() && Send(r.requestor, property, r.target, std::move(bytes)))
            reply.property = property;
    }
    XSendEvent(x, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
}

bool DesktopClipboard::State::Send(Window requestor, Atom property, Atom type,
                                   std::shared_ptr<const std::vector<BYTE>> bytes)
{
    if (bytes->size() <= kChunk)
    {
        XChangeProperty(x, requestor, property, type, 8, PropModeReplace, bytes->data(), int(bytes->size()));
        return true;
    }
    // In steps: the requestor deletes the property for each next one.
    XSelectInput(x, requestor, PropertyChangeMask);
    const long size = long(bytes->size());
    XChangeProperty(x, requestor, property, incr, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&size),
                    1);
    transfers.push_back(Transfer{requestor, property, type, std::move(bytes), 0, false, Clock::now()});
    return true;
}

void DesktopClipboard::State::Step(Transfer& t)
{
    const size_t n = std::min(kChunk, t.data->size() - t.sent);
    XChangeProperty(x, t.requestor, t.property, t.type, 8, PropModeReplace, t.data->data() + t.sent, int(n));
    t.sent += n;
    t.finished = n == 0; // the empty step ends the transfer
    t.last = Clock::now();
}
} // namespace gf::display
