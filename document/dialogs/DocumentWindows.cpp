#include "document/dialogs/DocumentWindows.h"

#include "document/dialogs/FurnacePlayer.h"

namespace gf::docdialogs
{
DocumentDialogs MakeDocumentWindows()
{
    DocumentDialogs dialogs;
    dialogs.runEffectPlayer = [](const BYTE* source, int width, int height, int is32, BYTE* result,
                                 int resultWidth, int resultHeight) -> INT_PTR
    {
        CFurnacePlayer player;
        player.SetSourceImage(source, width, height, is32);
        player.SetResultBuffer(result, resultWidth, resultHeight);
        return player.DoModal();
    };
    return dialogs;
}
} // namespace gf::docdialogs
