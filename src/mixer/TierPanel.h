#pragma once

#include "hosting/PluginScanner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

namespace quillotone
{
    // The rows of one synth-browser column: a plug-in's name, an "AU" badge, and a "?" circle
    // coloured by the verdict of its setup text. Painted immediate-mode; the "?" circles it drew
    // are kept for the clicks. Message thread only; the rows are copies.
    class SynthListBox : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        ~SynthListBox() override;

        std::function<void (const juce::File&)> onSelect;
        std::function<void (const juce::String& name, const juce::String& text)> onHelp;
        std::function<void (const PluginScanner::PluginEntry&)> onRightClick;

        PluginScanner::Entries rows;
        juce::Colour accentColour {0xFF22C55Eu};
        float rowHeight = 28.0f; // before the interface scale
        float nameFontSize = 13.0f;
        int hoveredRow = -1;
        std::map<int, juce::Rectangle<float>> helpIconBounds;

        // The row under a y position of the list, -1 for none.
        int rowAt (float y) const;
        juce::Rectangle<float> rowBounds (int row) const;
        // The "?" colour for a setup text.
        static juce::Colour statusColour (const juce::String& guideText);
        // The caption of a built-in row ("Quillotone" in its name), empty for others.
        static juce::String builtInCaption (const juce::String& name);
        // What "?" passes for a row without a setup text.
        static juce::String fallbackGuide (const juce::String& name);

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
    };

    // One synth-browser column: a header (title, warning, count) over a scrolling SynthListBox.
    class TierPanel : public juce::Component
    {
    public:
        TierPanel();
        ~TierPanel() override;

        void setEntries (const PluginScanner::Entries& entries);

        juce::String title, subtitle;
        juce::Colour accentColour {0xFF22C55Eu};
        SynthListBox list;
        juce::Viewport viewport;

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        // The scroll bar's thumb follows the theme's accent colour.
        void applyScrollBarColours();
        juce::uint32 appliedAccent = 0;
        bool coloursApplied = false;
    };
} // namespace quillotone
