/*
 * Keeps the cursor that other code asks for and shows it on the display's thread. NoteCursor only
 * stores the wanted handle and visibility in atomics. ShowWantedCursor, run by the pump, reads
 * them and calls SDL only when visibility or the handle has changed. ScreenCursor turns a handle
 * into an SDL cursor once and caches it in g_screen->cursors.
 */
#include "platform/display/Display.h"
#include "platform/display/ScreenState.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/base/String.h"
#include "platform/base/UserFeedback.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/Input.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Sound.h"
#include "platform/ui/Window.h"

#include <SDL.h>

#include <atomic>
#include <utility>

namespace gf::display
{
namespace
{
// The cursor SetCursor asked for, shown by the next pump on the display's thread.
std::atomic<HCURSOR> g_wantCursor{nullptr};
// A null wanted cursor hides the pointer whatever this flag says.
std::atomic<bool> g_cursorVisible{true};
} // namespace

void NoteCursor(HCURSOR cursor, bool visible)
{
    g_wantCursor = cursor;
    g_cursorVisible = visible;
}

namespace
{
// The SDL cursor of a standard shape or a picture, made once.
SDL_Cursor* ScreenCursor(HCURSOR cursor)
{
    // Null results are cached too, so a handle SDL could not make is not tried again on every
    // pump.
    auto it = g_screen->cursors.find(cursor);
    if (it != g_screen->cursors.end())
        return it->second;
    SDL_Cursor* made = nullptr;
    static const std::pair<UINT, SDL_SystemCursor> shapes[] = {
        {32512, SDL_SYSTEM_CURSOR_ARROW},    {32513, SDL_SYSTEM_CURSOR_IBEAM},    {32514, SDL_SYSTEM_CURSOR_WAIT},
        {32515, SDL_SYSTEM_CURSOR_CROSSHAIR}, {32516, SDL_SYSTEM_CURSOR_ARROW},   {32642, SDL_SYSTEM_CURSOR_SIZENWSE},
        {32643, SDL_SYSTEM_CURSOR_SIZENESW}, {32644, SDL_SYSTEM_CURSOR_SIZEWE},  {32645, SDL_SYSTEM_CURSOR_SIZENS},
        {32646, SDL_SYSTEM_CURSOR_SIZEALL},  {32648, SDL_SYSTEM_CURSOR_NO},      {32649, SDL_SYSTEM_CURSOR_HAND},
        {32650, SDL_SYSTEM_CURSOR_WAITARROW}, {32651, SDL_SYSTEM_CURSOR_ARROW},
    };
    // A standard id missing from the table leaves made null.
    if (const UINT id = gf::ui::StandardCursorId(cursor))
    {
        for (const auto& [idc, shape] : shapes)
            if (idc == id)
                made = SDL_CreateSystemCursor(shape);
    }
    else if (gf::ui::CursorImage image; gf::ui::CursorPicture(cursor, &image))
    {
        // The surface borrows the image's pixels, with a pitch of four bytes a pixel: 32 pixels
        // wide gives 128.
        SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (pic)
        {
            made = SDL_CreateColorCursor(pic, image.hotSpot.x, image.hotSpot.y);
            SDL_FreeSurface(pic);
        }
    }
    g_screen->cursors[cursor] = made;
    return made;
}
} // namespace

void ShowWantedCursor()
{
    const HCURSOR want = g_wantCursor;
    // For example, a true flag with a null handle still hides the pointer.
    const bool visible = g_cursorVisible && want;
    if (visible != g_screen->cursorShown)
    {
        g_screen->cursorShown = visible;
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
    // A null handle leaves shownCursor as it was, so showing the same handle again later needs no
    // SDL call.
    if (want == g_screen->shownCursor || !want)
        return;
    // This is recorded before the lookup, so a handle that yields no cursor is not looked up again
    // until another is wanted.
    g_screen->shownCursor = want;
    if (SDL_Cursor* c = ScreenCursor(want))
        SDL_SetCursor(c);
}
} // namespace gf::display
