#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// How notes leave the program: MPE with its bend range, a multi-channel range, or one channel with
// a pitch wheel.
class OutputModePill : public juce::Component
{
public:
    OutputModePill();

    bool singleChannel = false;
    int bendRange = 48, masterRange = 2;
    bool multiChannel = false;
    int firstChannel = 1, lastChannel = 8;
    std::function<void()> onClick;
    bool compact = false;

    juce::String getLabel() const;
    juce::String getCompactLabel() const { return juce::String (bendRange) + "st"; }
    juce::Colour modeColour() const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
};

// The click area over the callout's close box beside the pill.
class PillCalloutHit : public juce::Component
{
public:
    juce::Rectangle<float> dismissArea; // in this component's coordinates
    std::function<void()> onDismiss;

    bool hitsDismiss (juce::Point<float> p) const { return dismissArea.expanded (3.0f).contains (p); }
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
};

// The fading message card over the roll's bottom edge: hover hints and the roll's messages.
class StatusBar : public juce::Component
{
public:
    StatusBar();

    void setMessage (const juce::String& prefix, const juce::String& text, const juce::Image& image = {});
    void clearMessage();
    void animate(); // once per editor tick
    bool isChordCard() const;

    const juce::String& getShownText() const noexcept { return shownText; }
    float getFade() const noexcept { return fade; }
    juce::Rectangle<float> getCardBounds() const noexcept { return cardBounds; }

    float centreX = -1.0f;
    bool chordHover = false;
    float getWidestChord() const noexcept { return widestChord; }

    // A chord readout's two lines: the chords, and the pieces that begin with "Key".
    struct ChordLines
    {
        juce::String chord, key;
    };
    static ChordLines splitChordText (const juce::String& text);

    void paint (juce::Graphics&) override;

private:
    juce::String shownPrefix, shownText;
    juce::Image shownImage;
    juce::Rectangle<float> cardBounds;
    float glow = 0.0f, fade = 0.0f;
    juce::String wantedText, wantedPrefix;
    juce::Image wantedImage;
    float widestChord = 0.0f;
};

#include "editor/header/HeaderScope.h"
