#pragma once

// The export modal of the built program as the window tests drive it: where an editor here draws
// its controls, and a look at the program's window until a click's effect shows.

#include "StandaloneRig.h"
#include "pianoroll/panels/ExportModal.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace standalone
{
    // The screen points of the modal's controls as the editor here draws them, each (tab, control)
    // with the modal open on that tab; (-1, -1) for a control it does not draw. The modal is closed
    // again on the MIDI tab afterwards.
    inline std::vector<juce::Point<int>> exportModalControls (QuillotoneAudioProcessorEditor& editor, const ScreenMap& map,
                                                              std::initializer_list<std::pair<int, int>> tabAndControl)
    {
        auto& roll = editor.getPianoRoll();
        auto& panels = roll.getPanels();
        std::vector<juce::Point<int>> points;
        panels.exportModalOpen = true;
        for (const auto& [tab, sub] : tabAndControl)
        {
            panels.exportModalTab = tab;
            settle (editor);
            const auto r = quillotone::exportmodal::controlRect (roll.getHitZones(), sub);
            points.push_back (r.isEmpty() ? juce::Point<int> (-1, -1)
                                          : map.contentOrigin + editor.getLocalPoint (&roll, r.getCentre()).roundToInt());
        }
        panels.exportModalOpen = false;
        panels.exportModalTab = 0;
        settle (editor);
        return points;
    }

    // The program's window captured until more than a few pixels of a band around a screen point
    // differ from `before` (what the last click left), so the next click meets what it drew.
    // The window is also taken again until it holds still: the program puts a paint on the screen a
    // rectangle at a time, so a look between two of them shows half a change, and the next click's
    // `before` must be the whole of it.
    inline juce::Image captureChangedAround (RunningProgram& run, juce::Point<int> screen, const juce::Image& before, int width = 24)
    {
        const auto area = juce::Rectangle<int> (width, 12).withCentre (screen - run.bounds.getPosition());
        juce::Image last;
        return run.captureUntil ([&] (const juce::Image& shot) {
            const bool settled = changedPixels (shot, before, area) > 12 && last.isValid() && testenv::samePixels (shot, last);
            last = shot.createCopy();
            return settled;
        });
    }
} // namespace standalone
