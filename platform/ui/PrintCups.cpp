// The printing system's side of printing: its printers, their margins, and the
// hand-over of a finished PDF. Every call blocks; jobs call SubmitJob off the
// window thread (PrintJob.cpp).

#include "platform/ui/Print.h"

#include <cups/cups.h>

#include <memory>

namespace
{
// Owns the destination array that cupsGetDests2 fills and frees it with cupsFreeDests when the
// scope ends; copying is deleted so the array is freed exactly once.
struct DestList
{
    cups_dest_t* dests = nullptr;
    int count = 0;
    DestList() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests); }
    ~DestList() { cupsFreeDests(count, dests); }
    DestList(const DestList&) = delete;
    DestList& operator=(const DestList&) = delete;
};

// Reads the text of the last CUPS call on this thread and falls back to a fixed phrase when that
// text is null or empty.
std::u16string LastError()
{
    const char* text = cupsLastErrorString();
    return gf::Utf8ToUtf16(text && *text ? text : "unknown error");
}

// The printing system's own answer when no server could be reached at all.
bool ServerUnreachable(ipp_status_t status)
{
    return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
}
} // namespace

namespace gf::print
{
Destinations ListDestinations()
{
    Destinations out;
    DestList list;
    // The status has to be read right after the DestList constructor so that it belongs to
    // cupsGetDests2. An empty list counts as "no printing system" only together with an
    // unreachable status; an empty list with any other status still sets answered, with no
    // printers.
    const ipp_status_t status = cupsLastError();
    if (list.count == 0 && ServerUnreachable(status))
    {
        out.why = u"No printing system (CUPS) answered, so only Print to File is offered.";
        return out;
    }
    out.answered = true;
    for (int i = 0; i < list.count; ++i)
    {
        const cups_dest_t& d = list.dests[i];
        if (d.instance) // instances are option sets of a printer listed already
            continue;
        // defaultIndex indexes names, not dests, because instances are skipped; e.g. dests [a,
        // a/x, b (default)] gives names [a, b] and defaultIndex 1.
        if (d.is_default)
            out.defaultIndex = static_cast<int>(out.names.size());
        out.names.push_back(Utf8ToUtf16(d.name));
    }
    if (out.names.empty())
        out.why = u"The printing system (CUPS) has no printer set up. Only Print to File is offered.";
    return out;
}

// On success fills margins as left, top, right, bottom in millimetres and returns true; on any
// failure it writes nothing, so the caller's values stay.
bool PrinterMargins(const std::u16string& printer, const char* media, double margins[4])
{
    if (printer.empty() || !media)
        return false;
    // cupsGetNamedDest allocates one destination, which is released with cupsFreeDests(1, dest)
    // after the media lookup.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, Utf16ToUtf8(printer).c_str(), nullptr);
    if (!dest)
        return false;
    bool found = false;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest))
    {
        cups_size_t size{};
        if (cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, media, CUPS_MEDIA_FLAGS_DEFAULT, &size))
        {
            // Hundredths of millimetres.
            margins[0] = size.left / 100.0;
            // e.g. a size.top of 423 becomes 4.23 mm.
            margins[1] = size.top / 100.0;
            margins[2] = size.right / 100.0;
            margins[3] = size.bottom / 100.0;
            found = true;
        }
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return found;
}

std::u16string SubmitJob(const std::u16string& printer, const std::string& pdfPath, const std::u16string& title,
                         int copies, const char* media, bool)
{
    std::string name = Utf16ToUtf8(printer);
    // An empty printer name means the CUPS default destination; its name is copied out before that
    // destination is freed.
    if (name.empty())
    {
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        if (!dest)
            return u"There is no default printer.";
        name = dest->name;
        cupsFreeDests(1, dest);
    }
    cups_option_t* options = nullptr;
    int count = 0;
    // A count below 1 is sent as 1 (0 or -3 gives "1"); cupsAddOption returns the new option
    // count, which is then passed to the print call and to the free.
    count = cupsAddOption("copies", std::to_string(copies < 1 ? 1 : copies).c_str(), count, &options);
    if (media)
        count = cupsAddOption("media", media, count, &options);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.c_str(), pdfPath.c_str(), Utf16ToUtf8(title).c_str(),
                                   count, options);
    cupsFreeOptions(count, options);
    // cupsPrintFile2 returns the new job id, or 0 on failure; an empty string tells the caller the
    // job was taken.
    if (job > 0)
        return {};
    return u"The printer \"" + Utf8ToUtf16(name) + u"\" did not take the job: " + LastError();
}
} // namespace gf::print
