#pragma once

#include "pianoroll/menus/RollMenus.h"

#include <array>
#include <utility>

// The empty-canvas menu (also the roll settings menu of the top bar): Tune Points, MPE defaults,
// computer-keyboard input, point visibility, groove, grid division, time signature, ghost notes
// and the pitch division. One builder and one handler; 0 and unknown ids change nothing.
// Message thread.
namespace quillotone::menus
{
    enum CanvasMenuId
    {
        canvasKeyboard = 14,
        canvasUnghostAll = 19,
        canvasMpeDefaults = 21,
        canvasPoints = 23,
        canvasTunePoints = 24,
        canvasGroove = 27,
        canvasDeleteGhosts = 28,
        canvasPitch12 = 40, // 40..47: the divisions of pitchDivisions()
        canvasPitchCustom = 49,
        canvasCameraPath = 720, // the Camera tool: draw the view's path, or back to the Pencil
        canvasFollowHost = 700, // 701..712: the signatures of timeSignatures()
    };

    // The pitch divisions 40..47 offer and the signatures 701..712 offer, in menu order.
    const std::array<int, 8>& pitchDivisionChoices();
    const std::array<std::pair<int, int>, 12>& timeSignatureChoices();

    MenuEntries buildCanvasMenu (MenuTarget&);
    void handleCanvasMenuResult (MenuTarget&, int id);
    void showCanvasMenu (MenuTarget&);

    // The grid division submenu when no other part installs one: the straight divisions of the
    // note tools' snapping grid (ids 62..66: 1/4 to 1/64). True when the id was one of them.
    MenuEntries buildGridDivisionMenu (MenuTarget&);
    bool applyGridMenuChoice (MenuTarget&, int id);

    // A custom pitch division from its prompt: 2..128 are taken, anything else is ignored.
    bool setPitchDivision (MenuTarget&, int divisions);
} // namespace quillotone::menus
