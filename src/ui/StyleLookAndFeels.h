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

    // The program's tooltip look: a text is split into lines, each a title (Jura SemiBold 12, white),
    // a key line ("Drag: moves", slate key and light value) or an amber "TIP:" line set off by a
    // rule. Word-wrapped, sized with the same text layout it draws with, placed beside the pointer
    // away from the nearer edges and never leaving the parent area.
    class TipLnF : public juce::LookAndFeel_V4
    {
    public:
        enum class LineKind
        {
            title,
            key,
            tip
        };
        // "TIP:" in any case; else a colon at index 13 or less, not starting with "TIP"; else a title.
        static LineKind lineKind (const juce::String& line);
        static juce::AttributedString formatTipLine (const juce::String& line, LineKind kind);
        // The height of the line's text laid out at the width.
        static int laidOutHeight (const juce::String& line, float width);

        juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                               juce::Rectangle<int> parentArea) override;
        void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    };
} // namespace VoiceStyle
