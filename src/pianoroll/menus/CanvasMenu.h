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

    // The Grid Division submenu: automatic (straight or triplet), the automatic grid's density, and
    // the fixed straight (Bar..1/64), triplet (1/8T..1/64T) and dotted (1/4D..1/32D) divisions.
    enum GridMenuId
    {
        gridStraight = 1,      // from other menus: straight or triplet, the division kept
        gridTripletToggle = 2,
        gridAutoTriplet = 59,
        gridAuto = 60,
        gridBar = 61,       // 61..66: Bar, 1/4 .. 1/64 (division index id - 61)
        gridTriplet8 = 73,  // 73..76: 1/8T .. 1/64T (index id - 71)
        gridDotted4 = 81,   // 81..84: 1/4D .. 1/32D (index id - 80)
        gridDensitySparse = 91, // 91..93: sparse, normal, dense
    };

    // The pitch divisions 40..47 offer and the signatures 701..712 offer, in menu order.
    const std::array<int, 8>& pitchDivisionChoices();
    const std::array<std::pair<int, int>, 12>& timeSignatureChoices();

    MenuEntries buildCanvasMenu (MenuTarget&);
    void handleCanvasMenuResult (MenuTarget&, int id);
    void showCanvasMenu (MenuTarget&);

    // The grid division submenu and its results. Every division turns time snapping on; the
    // density is stored in the settings and saved. True when the id was one of the submenu's.
    MenuEntries buildGridDivisionMenu (MenuTarget&);
    bool applyGridMenuChoice (MenuTarget&, int id);

    // A custom pitch division from its prompt: 2..128 are taken, anything else is ignored.
    bool setPitchDivision (MenuTarget&, int divisions);
} // namespace quillotone::menus
