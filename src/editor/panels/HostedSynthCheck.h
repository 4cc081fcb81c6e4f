#pragma once

#include "model/NoteSequence.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace quillotone
{
    // The most notes of the list sounding at once: a note of positive length sounds from its start
    // up to (not including) its end, so one that ends where another starts does not overlap it.
    int maxPolyphony (const NoteSequence::NoteList& notes);

    // The same for a sequence, counted again only when the sequence's published version moved.
    class MaxPolyphonyCache
    {
    public:
        int get (NoteSequence& sequence);

    private:
        std::uint64_t seenVersion = ~std::uint64_t{0};
        int value = 0;
    };

    // The window size that shows a hosted plug-in's editor of pw x ph beside the editor's other
    // parts: a high-density display counts a large editor in its logical pixels; never below
    // (900, 400) x scale, never beyond the display's user area.
    struct HostedFitInput
    {
        int editorW = 0, editorH = 0, panelW = 0, panelH = 0;
        int pluginW = 0, pluginH = 0;
        double displayScale = 1.0;
        float uiScale = 1.0f;
        int headerRowHeight = 28;
        int userAreaW = 100000, userAreaH = 100000;
    };
    // Empty (0 x 0) when the plug-in's editor has no size.
    juce::Rectangle<int> fitWindowToHostedEditor (const HostedFitInput& in);

    // The MPE guide of a synth and how well the synth is known: 0 ready, 1 some guide, 2 no MPE,
    // 3 unknown. The scanner's entry of the same name, else the longest entry name inside the
    // synth's name, else the remote and then the built-in guide for the lower-cased name, else a
    // sentence that asks the synth's documentation.
    struct SynthGuide
    {
        juce::String text;
        int level = 3;
    };
    SynthGuide synthGuideFor (const juce::String& name, const std::vector<std::pair<juce::String, juce::String>>& entries,
                              const std::map<juce::String, juce::String>& remoteGuides,
                              const std::map<juce::String, juce::String>& builtInGuides);
} // namespace quillotone
