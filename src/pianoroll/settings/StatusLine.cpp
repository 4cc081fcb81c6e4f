/*
 * Chooses one line of text and its icon by testing the input's states in order of priority and
 * returning at the first that applies. toolHint is the fallback and assembles its text from small
 * helpers that ask the catalogue for labels. Nothing is kept between calls, so the result depends
 * only on the input and the catalogue.
 */
#include "pianoroll/settings/StatusLine.h"

#include "pianoroll/core/ToolNumbers.h"
#include "settings/ToolCatalog.h"

namespace quillotone
{
    namespace
    {
        // The same catalogue id as holdErase in ShortcutRows.cpp; change both together.
        constexpr int holdToEraseId = 21;
        constexpr int pointSelectionBindingId = 0; // the modifier that box-selects pitch points

        // "(" and the tool's key, upper-cased; the closing parenthesis starts the text that follows.
        juce::String keyOpen (const ToolCatalog& catalog, int toolMode)
        {
            // The tool mode is converted first, because the catalogue numbers its tools
            // differently. For a key labelled V this gives "(V", and the Pencil text goes on with
            // ") Pencil".
            return "(" + catalog.getToolKeyLabel (tools::catalogIdForToolMode (toolMode));
        }

        juce::String holdSuffix (const ToolCatalog& catalog)
        {
            // Without such a binding the suffix is empty, separator included, so the hint simply
            // ends earlier. The Pencil, Point and Select hints use it.
            if (!catalog.hasBinding (holdToEraseId))
                return {};
            return "  |  Hold " + catalog.getToolKeyLabel (holdToEraseId) + "+Drag: Erase";
        }

        juce::String pointSelectionModifier (const ToolCatalog& catalog)
        {
            // Reads the same binding as the shortcut list and likewise turns "?" into empty text.
            const auto label = getBindingModifierLabel (catalog.getBinding (pointSelectionBindingId));
            return label == "?" ? juce::String() : label;
        }

        // Each known mode returns its own number as the icon. Text that depends on a setting is
        // chosen by a conditional in parentheses, which are needed because + binds more tightly
        // than ?: does.
        StatusLine toolHint (const StatusLineInput& in, const ToolCatalog& catalog)
        {
            switch (in.toolMode)
            {
                case 0:
                    // Right-click mode 1 announces erasing on a click; any other value announces
                    // erasing on a drag.
                    return {keyOpen (catalog, 0)
                                + (in.rightClickMode == 1
                                       ? ") Pencil  |  LClick: Draw  |  Shift+Drag: Set length  |  Shift+Click: Place pts  |  RClick: Erase  |  "
                                       : ") Pencil  |  LClick: Draw  |  Shift+Drag: Set length  |  Shift+Click: Place pts  |  RDrag: Erase  |  ")
                                + pointSelectionModifier (catalog) + "+RDrag: Select pts  |  Esc: Stop all notes"
                                + holdSuffix (catalog),
                            0};
                case 1:
                    return {keyOpen (catalog, 1)
                                + ") Point  |  DblClick: Add pt  |  Shift: XY snap  |  Drag: Highlight  |  Ctrl+RDrag: Select pts  |  "
                                + (in.rightClickPointsMode == 1 ? "RClick: Delete pt  |  Hold RClick: Menu" : "RClick: Menu")
                                + holdSuffix (catalog),
                            1};
                case 2:
                    return {keyOpen (catalog, 2) + ") Select  |  Drag: Select  |  Shift: Add  |  Ctrl+A: All  |  Del: Delete"
                                + holdSuffix (catalog),
                            2};
                case 3:
                    return {keyOpen (catalog, 3)
                                + ") Cut  |  Drag: Slice  |  Alt: Free  |  Ctrl: delete after  |  Shift: delete before",
                            3};
                case 4:
                    return {keyOpen (catalog, 4)
                                + ") Brush  |  Click+Drag: Paint pitch curve  |  +RClick: Lock to note  |  Ctrl+Q: Simplify",
                            4};
                case 5:
                    return {keyOpen (catalog, 5) + ") Stamp  |  Click: Place  |  " + in.stampAuditionKey
                                + " / Hold Space: Preview active chord  |  Scroll: Type [" + in.stampFamilyName + " > "
                                + in.stampChordName + "]  |  Shift: Inv"
                                + (in.rightClickMode == 1 ? "  |  Hold RClick: Menu" : ""),
                            5};
                case 6:
                {
                    juce::String text;
                    if (in.performRecording)
                    {
                        text = "REC  |  Release to place note  |  +RClick: Lock to note  |  Esc: Cancel";
                        // The cast drops the fraction, so 0.756 shows as 75%. Axis 0 has no wheel
                        // value to show.
                        if (in.scrollAxis != 0)
                            text << "  |  Wheel: " << (int)(in.scrollValue * 100.0) << "%";
                    }
                    else
                    {
                        text = "Perform  |  Press Play, then click+drag to record sliding pitch";
                        // Indexed directly by the axis number, hence the empty entry for 0. The
                        // range check below keeps other values from reading outside the array.
                        static const char* const axes[] = {"", "  |  Scroll: Pressure", "  |  Scroll: Slide",
                                                           "  |  Scroll: Pan"};
                        if (in.scrollAxis >= 1 && in.scrollAxis <= 3)
                            text << axes[in.scrollAxis];
                    }
                    return {text, 6};
                }
                case 7:
                    return {"Camera  |  Click: Add pt  |  Drag: Move  |  RClick: Delete", 7};
                default:
                    // Fixed text for a mode outside 0..7, shown with the Pencil icon and without
                    // asking the catalogue.
                    return {"(V) Pencil  |  LClick: Draw  |  DblClick note: Pitch pt  |  Shift+Click: Place pts  |  Space: Play  |  Esc: Stop all notes",
                            0};
            }
        }
    } // namespace

    // The order of the tests is the priority, so moving one changes which message hides another.
    StatusLine composeStatusLine (const StatusLineInput& in, const ToolCatalog& catalog)
    {
        if (in.holdEraseActive)
        {
            // Used twice in the line. With a label of E it begins "Eraser (E held)" and ends
            // "Release E: Back to tool".
            const auto k = catalog.getToolKeyLabel (holdToEraseId);
            return {"Eraser (" + k + " held)  |  "
                        + (in.holdEraseHover ? "Hover: Erase  |  Drag: Erase" : "Click: Delete note  |  Drag: Erase")
                        + "  |  Release " + k + ": Back to tool",
                    statusIconNone};
        }
        if (in.hoverOverride.isNotEmpty())
            return {in.hoverOverride, statusIconNone};
        if (in.contextHint.isNotEmpty())
        {
            // A context hint shows icon 0 unless the export button is hovered or the tool is Point
            // or Brush. The export button wins over the tool.
            int icon = 0;
            if (in.exportButtonHovered)
                icon = statusIconExport;
            else if (in.toolMode == 1 || in.toolMode == 4)
                icon = in.toolMode;
            return {in.contextHint, icon};
        }
        if (in.midiInputHeld)
        {
            // Trigger mode is reported whether or not recording is on. Outside it, the notice
            // appears only while not recording; held notes during a recording fall through to the
            // tool hint.
            if (in.triggerMode)
                return {"MIDI in - TRIGGER mode: notes launch cues. Switch to AUTO to play and record them.", statusIconNone};
            if (!in.recording)
                return {"MIDI in - press the transport RECORD dot to capture what you play.", statusIconNone};
        }
        return toolHint (in, catalog);
    }
} // namespace quillotone
