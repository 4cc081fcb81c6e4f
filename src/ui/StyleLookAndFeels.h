#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The process-wide default look-and-feel: the framework's typeface choice, but never a null
// typeface (the embedded Jura Medium stands in).
class SafeFontLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    // What the override returns for a candidate face.
    static juce::Typeface::Ptr orEmbedded (juce::Typeface::Ptr candidate);
};

// Makes the one SafeFontLookAndFeel the default and tells every desktop window; true when it
// changed the default (a second call does nothing).
bool installSafeFontLookAndFeel();
SafeFontLookAndFeel& safeFontLookAndFeel();

namespace VoiceStyle
{
    // Toggle buttons drawn as a chain link (the voice panel's link toggles).
    class LinkLnF : public juce::LookAndFeel_V4
    {
    public:
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    };

    // Tooltips in the voice panels' dark chamfered box.
    class TipLnF : public juce::LookAndFeel_V4
    {
    public:
        juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                               juce::Rectangle<int> parentArea) override;
        void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    };
} // namespace VoiceStyle
