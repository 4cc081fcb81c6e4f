#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The header's small controls, each painted by hand. The editor owns them, writes their flags
// (then repaints) and fills their callbacks; a control never reads the processor.

// When a control acts on the mouse, one row per kind of control.
enum class HeaderClickRule
{
    pressAny,             // press with any button: onClick
    pressAnyNoRepaint,    // the same, no repaint on press or release
    releaseInside,        // release inside: onClick
    releaseInsideEnabled, // release inside while enabled: onClick (undo and redo)
    rightPressElseRelease,// right press: onRightClick; other release inside: onClick (synth tab)
    releaseInsideSplit,   // release inside: right button onRightClick, else onClick
    none
};

class HeaderControl : public juce::Component, public juce::SettableTooltipClient
{
public:
    HeaderControl (HeaderClickRule rule, bool repaintsOnHover, const juce::String& tooltip);

    std::function<void()> onClick, onRightClick;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    HeaderClickRule getClickRule() const noexcept { return rule; }

    // Hovered as painting sees it; tests may pin it (0 or 1) instead of moving a mouse.
    int hoverForTests = -1;
    bool hovered() const { return hoverForTests >= 0 ? hoverForTests == 1 : isMouseOver (false); }

protected:
    // The hover state painting uses; undo and redo count as hovered only while enabled.
    virtual bool isHoveredForFrame() const { return hovered(); }
    virtual bool clickEnabled() const { return true; }

    // The chamfered frame shared by the header buttons, with its outline variants.
    struct FrameOutline
    {
        juce::uint32 colour = 0; // 0: the theme's outline colour
        float thickness = 0.8f;
    };
    void paintFrame (juce::Graphics& g, FrameOutline outline) const;
    float glyphScale (float factor) const; // pixels per grid unit of a glyph drawn at factor

private:
    static void call (const std::function<void()>& f)
    {
        if (f)
            f();
    }
    HeaderClickRule rule;
    bool repaintsOnHover;
};

// Strokes a path drawn on the 24-unit grid, scaled to size and centred in the bounds.
void strokeGridIcon (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> bounds, float size, juce::Colour colour);
// The same, clipped to the left or the right half of the bounds.
void strokeGridIconHalf (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> bounds, float size,
                         juce::Colour colour, bool leftHalf);
// The frame as the header buttons paint it, for a size (also used by the editor's tests).
void paintHeaderFrame (juce::Graphics& g, int width, int height, bool hovered, juce::uint32 outlineColour, float thickness);

class FileButton : public HeaderControl
{
public:
    FileButton();
    juce::String label {"FILE"};
    void paint (juce::Graphics&) override;
};

class UndoRedoButton : public HeaderControl
{
public:
    UndoRedoButton();
    bool isRedo = false, enabled = true;
    void paint (juce::Graphics&) override;

protected:
    bool isHoveredForFrame() const override { return enabled && hovered(); }
    bool clickEnabled() const override { return enabled; }
};

class SynthTabButton : public HeaderControl
{
public:
    SynthTabButton();
    juce::String label {"SYNTH"};
    // The name of the other view, followed by the menu mark.
    void setLabel (const juce::String& text);
    juce::String shownText() const;
    void paint (juce::Graphics&) override;
};

class MicButton : public HeaderControl
{
public:
    MicButton();
    bool voiceOn = false, listening = false;
    void paint (juce::Graphics&) override;
};

class LoopButton : public HeaderControl
{
public:
    LoopButton();
    bool loopOn = false, selectionLoopable = false, dimmed = false;
    void paint (juce::Graphics&) override;
};

class RecordButton : public HeaderControl
{
public:
    RecordButton();
    bool armed = false, recording = false;
    float pulsePhase = 0.0f;
    bool lastHover = false;
    void paint (juce::Graphics&) override;
};

class PlayButton : public HeaderControl
{
public:
    PlayButton();
    bool playing = false;
    void paint (juce::Graphics&) override;
};

class SoundButton : public HeaderControl
{
public:
    SoundButton();
    bool outputOn = true, lit = false;
    void paint (juce::Graphics&) override;
};

class FollowButton : public HeaderControl
{
public:
    FollowButton();
    int active = 0; // the editor's follow mode, 0 off
    void paint (juce::Graphics&) override;
};

class RevealButton : public HeaderControl
{
public:
    RevealButton();
    bool active = false;
    void paint (juce::Graphics&) override;
};

class MetronomeButton : public HeaderControl
{
public:
    MetronomeButton();
    bool on = false;
    double lastTickMs = -1.0e9; // on juce::Time::getMillisecondCounterHiRes, the beat queue's clock
    bool accentTick = false;
    // The paint time's clock; tests put in their own.
    double (*clock)() = nullptr;
    // The beat flash's share of the accent's alpha at a time: a pure function of the last tick.
    float flashAlpha (double nowMs) const;
    static const juce::Path& glyph();
    void paint (juce::Graphics&) override;
};

class MixerNavButton : public HeaderControl
{
public:
    MixerNavButton();
    std::function<bool()> isActive;
    void paint (juce::Graphics&) override;
};

class PlaylistNavButton : public HeaderControl
{
public:
    PlaylistNavButton();
    std::function<bool()> isActive;
    void paint (juce::Graphics&) override;
};

class SettingsButton : public HeaderControl
{
public:
    SettingsButton();
    static const juce::Path& gearPath();
    void paint (juce::Graphics&) override;
};

class FullscreenButton : public HeaderControl
{
public:
    FullscreenButton();
    std::function<bool()> isFullscreen;
    void mouseEnter (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
};

#include "editor/header/BpmDisplay.h"
