/*
 * Turns the state of a control, passed in as plain values, into the one line of text shown for it.
 * Nothing is stored between calls, so the caller has to ask again when the state changes. Button
 * indexes pick from fixed tables whose order is the button order, and an index outside gives an
 * empty line or is limited to the table, depending on the function. Where several states overlap,
 * as for the loop flag, the order of the checks decides which text wins.
 */
#include "pianoroll/mouse/HoverTexts.h"

#include "settings/ToolCatalog.h"

#include <array>
#include <cmath>

namespace quillotone::hovertext
{
    int catalogueIdOfTool (int tool) noexcept
    {
        // Indexed by the roll's tool number, holding the catalogue's: tool 3 (Cut) gives 4, and
        // tool 6 (Perform) gives 2. A new tool needs its entry here, or its line stays empty.
        static constexpr std::array<int, 7> ids {0, 1, 3, 4, 5, 6, 2};
        return tool >= 0 && tool < (int) ids.size() ? ids[(size_t) tool] : -1;
    }

    juce::String toolStripLine (int tool, const ToolCatalog& catalog, const ToolLineInputs& in)
    {
        const int id = catalogueIdOfTool (tool);
        // Past this point the tool is 0 to 6, so the switch's default can only be tool 6.
        if (id < 0)
            return {};
        const auto key = "(" + catalog.getToolKeyLabel (id).toUpperCase() + ") ";
        switch (tool)
        {
            // Only mode 1 puts erase on the right click and moves the menu to a held click; any
            // other value gets the second text.
            case 0:
                return key + (in.rightClickMode == 1
                                  ? "Pencil  |  LClick: Draw  |  DblClick: Pitch pt  |  RClick: Erase  |  Hold RClick: Menu  |  Esc: Stop all notes"
                                  : "Pencil  |  LClick: Draw  |  DblClick: Pitch pt  |  RDrag: Delete  |  RClick: Menu  |  Esc: Stop all notes");
            case 1:
                return key + "Point  |  DblClick: Add pt  |  Shift: XY snap  |  Drag: Highlight  |  Ctrl+RDrag: Select pts  |  "
                       + (in.rightClickPointsMode == 1 ? "RClick: Delete pt  |  Hold RClick: Menu" : "RClick: Menu");
            case 2: return key + "Select  |  Drag: Select  |  Shift: Add  |  Ctrl+A: All  |  Del: Delete";
            case 3: return key + "Cut  |  Drag: Slice  |  Alt: Free  |  Ctrl: delete after  |  Shift: delete before";
            case 4: return key + "Brush  |  Click+Drag: Paint  |  +RClick: Note lock  |  Ctrl+Q: Reduce pts";
            case 5:
                return key + "Stamp [" + in.stampFamily + " > " + in.stampChord + "]  |  " + in.stampAuditionKey
                       + " / Hold Space: Preview active chord  |  Scroll: Chord  |  Ctrl+Scroll: Family  |  Shift+Scroll: Inversion";
            default:
                // The Perform tool may have no catalogue entry, and then no key to name.
                return (catalog.hasTool (id) ? key : juce::String()) + "Perform  |  Play then click+drag to record sliding pitch";
        }
    }

    juce::String curveLaneLine (int button)
    {
        // The order is Pitch, Pan, Slide, Pressure. This is not the expression panel's lane
        // numbering, where 1 is pressure, so the two indexes can't be swapped for each other.
        static const std::array<const char*, 4> lines {"Pitch - note pitch bend curve (semitones)", "MPE (X) - Pan / stereo position",
                                                       "MPE (Y) - Slide / Timbre (CC74)", "MPE (Z) - Pressure / Aftertouch"};
        return button >= 0 && button < 4 ? juce::String (lines[(size_t) button]) : juce::String();
    }

    namespace
    {
        juce::String needsSelection (juce::String line, bool anythingSelected)
        {
            // The line is kept whole and the reminder goes at its end, so the button is still
            // explained when a click has nothing to work on.
            return anythingSelected ? line : line + "  |  (Select notes first)";
        }
    } // namespace

    juce::String quickActionLine (int button, bool anythingSelected)
    {
        // Same button order as the names in gearName: a button added or moved here has to change
        // there too, along with the limits 8 and 7.
        static const std::array<const char*, 8> lines {
            "Ramp  |  Click: ramp the selection  |  Gear: settings",
            "LFO  |  Click: add the last LFO  |  Gear: settings",
            "Strum  |  Click: strum with the last settings  |  Gear: settings",
            "Join  |  Click: join the selected notes  |  Gear: settings",
            "Chop  |  Click: chop with the last settings  |  Gear: settings",
            "Detune  |  Click: detuned unison with the last settings  |  Gear: settings",
            "Arpeggiate  |  Generate arpeggiation from selected notes",
            "Quantize  |  Click: quantize with the last settings  |  Gear: settings"};
        if (button < 0 || button >= 8)
            return {};
        return needsSelection (lines[(size_t) button], anythingSelected);
    }

    juce::String gearName (int button)
    {
        static const std::array<const char*, 8> names {"Ramp", "LFO", "Strum", "Join", "Chop", "Detune", "Arp", "Quantize"};
        // Limited rather than refused, unlike quickActionLine: -1 gives "Ramp" and 9 gives
        // "Quantize", so the result is never empty.
        return names[(size_t) juce::jlimit (0, 7, button)];
    }

    juce::String flipLine (int flip, bool anythingSelected)
    {
        // Any flip other than 1 reads as horizontal.
        return needsSelection (flip == 1 ? "Flip Vertical  |  Mirror pitch (up/down)" : "Flip Horizontal  |  Reverse note order",
                               anythingSelected);
    }

    juce::String toolbarToggleLine (bool collapsed)
    {
        return collapsed ? "Expand toolbar  |  Show RAMP / LFO / STRUM / JOIN / CHOP / UNISON" : "Collapse toolbar  |  Hide action buttons";
    }

    juce::String loopFlagLine (bool hostLoopInCharge, bool bounded, bool explicitLength, bool unbounded)
    {
        // Checked first because the host's loop overrides whatever the roll's own flag says.
        if (hostLoopInCharge)
            return "Loop  |  Your DAW's loop is in charge while it plays";
        // The separator is a middle dot written as two UTF-8 bytes, so these texts go through
        // fromUTF8; the plain juce::String constructor expects ASCII.
        if (!bounded)
            return juce::String::fromUTF8 ("Loop  |  Click the flag = loop to the last bar  \xc2\xb7  Drag it right = set the end");
        // Both flags are needed for the "off" text: an explicit end is remembered while the loop
        // is off. Without an explicit length the next check answers, whatever unbounded says.
        if (explicitLength && unbounded)
            return juce::String::fromUTF8 ("Loop (off)  |  Click = on  \xc2\xb7  Drag = move the end");
        if (!explicitLength)
            return juce::String::fromUTF8 ("Loop end (follows the last note)  |  Click = off  \xc2\xb7  Drag = pin it");
        return juce::String::fromUTF8 ("Loop end  |  Click = off  \xc2\xb7  Drag = move  \xc2\xb7  Right-click = menu");
    }

    juce::String rulerSoundLine (bool on)
    {
        // The first literal is made a juce::String so that + joins texts; two bare literals can't
        // be added.
        return juce::String ("Hear the ruler: ") + (on ? "ON" : "OFF")
               + "  |  Click: toggle  |  Drag the ruler to hear what's under it  |  Alt+Right-drag the grid: hear any moment";
    }

    juce::String expressionTabLine (bool expanded)
    {
        return expanded ? "Expression  |  Click to collapse the panel" : "Expression  |  Click to expand the panel";
    }

    juce::String cueLine (int oneBasedNumber) { return "Cue " + juce::String (oneBasedNumber) + "  |  Click to select, drag to move start point"; }

    juce::String grooveLine (bool active, double swing)
    {
        if (!active)
            return "Groove  |  swing, accent and feel  (Shift+G)";
        // Rounded, not cut: 0.29 * 100 is slightly below 29 in floating point, and a plain cast
        // would show 28%.
        return "Groove  |  swing " + juce::String ((int) std::round (swing * 100.0)) + "%  -  click to change or remove";
    }

    juce::String tuningLine (bool snapOnWithTuning, const juce::String& tuningName)
    {
        // The name is inserted as it is given, and only while snapping with a tuning is on.
        return snapOnWithTuning ? "Tuning  |  " + tuningName + "  -  click to change"
                                : juce::String ("Tuning  |  just intonation, scales and reference pitch  -  click to open");
    }

    juce::String snappingLine (bool anySnapOn)
    {
        return anySnapOn ? "Snapping  (On)  |  Click to configure" : "Snapping  (Off)  |  Click to configure";
    }

    juce::String scaleLine (bool highlight, bool lock)
    {
        // Lock is named only together with highlight; otherwise the text depends on highlight
        // alone.
        if (highlight && lock)
            return "Scale Lock  (On)  |  Click to configure";
        return highlight ? "Scale Highlight  (On)  |  Click to configure" : "Scale Highlight  (Off)  |  Click to configure";
    }

    juce::String spaceModeLine (bool spaceDrivesHost)
    {
        // Both modes are always explained; the one in force comes first.
        return spaceDrivesHost ? "DAW: Space triggers DAW transport (host-dependent)  |  PLUGIN: Space plays in-plugin preview"
                               : "PLUGIN: Space plays in-plugin preview  |  DAW: Space triggers DAW transport (host-dependent)";
    }

    juce::String playbackGearLine (bool autoMode)
    {
        // The same gear opens different settings per mode: start bar and loop count in auto mode,
        // MIDI note cues otherwise.
        return autoMode ? "Playback Settings  |  Configure start bar and loop count" : "Configure Triggers  |  Set up MIDI note cues for trigger mode";
    }

    juce::String gridLine (const juce::String& timeSnapLabel) { return "Grid settings  |  Current: " + timeSnapLabel; }
} // namespace quillotone::hovertext
