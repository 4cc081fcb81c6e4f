#pragma once

#include "export/PluginOptionsMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class BuiltInSynth;
class BuiltInSampler;
class SoundFontPlayer;
class DrumKit;

// The instrument switcher every built-in panel draws in its top-right corner: three 72 × 24
// segments (SYNTH, SAMPLER, SF LOADER) from (x, y) in design units, the selected one lit (3, the
// kit, lights none). The segment rectangles go into hits when given.
void drawBuiltInPanelHeader (juce::Graphics& g, float x, float y, int selected, const juce::Font& font,
                             std::array<juce::Rectangle<float>, 3>* hits);

// A shared UI font for drawing inside a panel's design transform, which already holds the
// interface scale: the font's height divided by that scale (taken as at least 0.5).
juce::Font makePanelFont (const juce::Font& font);
juce::Font makePanelFont (const juce::Font& font, float uiScale);

// A vertical linear gradient laid down as solid rows of the given height: the same picture at a
// fraction of the software renderer's per-pixel gradient cost over large areas. Clip first for a
// shape other than the rectangle.
void fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom, float rowHeight);

// What the four built-in instruments' panels share: a fixed design space scaled into the
// component (the last paint's scale and offset map the mouse), the background, the instrument
// switcher and a refresh timer that repaints while the panel is visible. Each panel holds a
// non-owning pointer to its processor-owned instrument and, while that is null, paints only the
// background. Message thread only.
class BuiltInInstrumentPanel : public juce::Component, private juce::Timer
{
public:
    BuiltInInstrumentPanel (int page, juce::String title, float designWidth, float designHeight, int refreshMs);
    ~BuiltInInstrumentPanel() override;

    int getPage() const noexcept { return page; }
    const juce::String& getTitle() const noexcept { return title; }
    // What the engine holds, one line (the sample's name, "No SoundFont loaded", ...).
    virtual juce::String describeEngine() const = 0;
    virtual bool hasInstrument() const noexcept = 0;

    // Another instrument picked on the switcher (the editor shows it).
    std::function<void (int page)> onSwitchInstrument;

    // The design space and the last paint's mapping of it.
    float getDesignWidth() const noexcept { return designWidth; }
    float getDesignHeight() const noexcept { return designHeight; }
    float getDesignScale() const noexcept { return designScale; }
    juce::Point<float> getDesignOffset() const noexcept { return designOffset; }
    juce::Point<float> toDesign (juce::Point<float> local) const noexcept;
    juce::Rectangle<int> designToLocal (juce::Rectangle<float> design) const noexcept;
    // The switcher's segments as the last paint drew them (design units).
    const std::array<juce::Rectangle<float>, 3>& getSwitcherBounds() const noexcept { return switcher; }
    // Where the switcher sits (the synth panel's is two units further right).
    virtual juce::Point<float> switcherOrigin() const noexcept { return {698.0f, 9.0f}; }

    // The refresh timer's period, and how many repaints it asked for so far.
    int getRefreshPeriodMs() const noexcept { return refreshMs; }
    int getTimerRepaints() const noexcept { return timerRepaints; }
    void refreshNow() { timerCallback(); }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

protected:
    // The background under the design space, in the component's own units (the design mapping of
    // this paint is already set).
    virtual void paintBackdrop (juce::Graphics&);
    // Everything after the set-up, in design units; the instrument is set.
    virtual void paintContent (juce::Graphics&);
    // A press the switcher did not take (design position).
    virtual void pressContent (juce::Point<float>, const juce::MouseEvent&) {}
    // The title and the engine line, until the panel draws controls of its own.
    void paintTitleAndEngineLine (juce::Graphics&);
    void paintSwitcher (juce::Graphics&);
    virtual bool wantsRefresh() const { return true; }

private:
    void timerCallback() override;

    const int page;
    const juce::String title;
    const float designWidth, designHeight;
    const int refreshMs;
    float designScale = 1.0f;
    juce::Point<float> designOffset;
    std::array<juce::Rectangle<float>, 3> switcher {};
    int timerRepaints = 0;
};

struct SynthParams;

// The built-in synthesizer's panel: five sections (oscillator, unison, envelope, filter,
// modulation) painted in one pass from the live synth in a 960 x 756 design space, with no child
// components. Every paint reads one copy of the synth's parameters and the voices' read-outs; the
// panel keeps no setting of its own, only the geometry the last paint drew (knob centres, ring
// handles, grips, cards, the filter controls, the release handle) for the mouse to use.
class BuiltInSynthPanel : public BuiltInInstrumentPanel
{
public:
    BuiltInSynthPanel();
    juce::String describeEngine() const override;
    bool hasInstrument() const noexcept override { return synth != nullptr; }
    void setSynth (BuiltInSynth* s);
    juce::Point<float> switcherOrigin() const noexcept override { return {700.0f, 9.0f}; }

    // Whether the program sends MIDI out (the editor sets it from "midiOutputEnabled").
    bool midiOutputOn = false;
    std::function<void()> onRouting; // the MIDI routing dialog on its instrument page
    // The MIDI OUT button, in the header left of the switcher (design units, and in the panel's own
    // coordinates).
    static juce::Rectangle<float> routingDesignBounds() noexcept { return {560.0f, 10.0f, 124.0f, 22.0f}; }
    juce::Rectangle<int> getRoutingArea() const { return designToLocal (routingDesignBounds()); }

    // The gear's patch menu (initialise, pads 1:1, master tuning): its button (design units, and in
    // the panel's coordinates), the entries for the synth's tuning now (none without a synth), the
    // menu shown from the button and the handler its answer reaches through a safe pointer.
    static juce::Rectangle<float> settingsButtonBounds() noexcept { return {924.0f, 10.0f, 22.0f, 22.0f}; }
    juce::Rectangle<int> getMenuArea() const { return designToLocal (settingsButtonBounds()); }
    BuiltInSynth* getAttachedSynth() const noexcept { return synth; }
    void detachSynth() noexcept { setSynth (nullptr); }
    std::vector<PluginMenuEntry> buildPatchMenu() const;
    void showPatchMenu();
    void handlePatchMenuResult (int id);
    bool isPatchMenuOpen() const noexcept { return patchMenuOpen; }

    void mouseMove (const juce::MouseEvent&) override;

    // What the last paint drew (design units), for the gestures.
    struct RingHandle
    {
        juce::Point<float> position;
        int route = -1, source = -1;
    };
    static constexpr int maxKnobs = 24;
    std::array<juce::Point<float>, maxKnobs> knobCentres {};
    int knobCount = 0;
    std::vector<RingHandle> ringHandles;
    std::array<juce::Rectangle<float>, 4> macroGrips {};
    juce::Rectangle<float> velocityCardBounds, pressureCardBounds, slideCardBounds, panCardBounds;
    juce::Rectangle<float> velocityGrip, pressureGrip, slideGrip;
    juce::Rectangle<float> filterToggleBounds, filterTypeBounds, releaseSegmentBounds;
    juce::Point<float> releaseHandlePos {-100.0f, -100.0f};
    juce::Rectangle<float> tooltipBounds; // empty while no tooltip shows
    const std::array<juce::Rectangle<float>, 3>& headerTabBounds() const noexcept { return getSwitcherBounds(); }

    // The gestures' state the paint reads (set by the mouse handlers).
    juce::Point<float> mousePos;
    int activeKnob = -1;
    int draggedRingRoute = -1;
    int modDragSource = -1;
    juce::Point<float> modDragPos;
    int hoveredSource = -1;
    bool draggingReleaseCurve = false;
    int hoverControlId = -1;
    juce::uint32 hoverStartMs = 0;
    static constexpr juce::uint32 tooltipDelayMs = 450;
    // The tooltip's clock; tests set their own.
    std::function<juce::uint32()> millisecondCounter = [] { return juce::Time::getMillisecondCounter(); };

protected:
    void paintBackdrop (juce::Graphics&) override;
    void paintContent (juce::Graphics&) override;
    void pressContent (juce::Point<float>, const juce::MouseEvent&) override;
    // Only while a note sounds (its envelope stage moves) or a control is hovered (its tooltip
    // comes due): an idle panel costs no painting.
    bool wantsRefresh() const override;

private:
    using SectionPainter = std::function<float (juce::Graphics&, float contentY, float width)>;
    // The paint is one pass run in two layers: the faces (backdrop, section bodies, titles, boxes,
    // card frames, knob faces and tracks), which move only with the size or the scale and are kept
    // as an image, and the live layer (every value, voice, hover and recorded rectangle), drawn on
    // it each frame.
    enum class Layer
    {
        faces,
        live
    };
    bool drawingFaces() const noexcept { return layer == Layer::faces; }
    void renderFaces (int pixelWidth, int pixelHeight, float uiScale);
    void paintSections (juce::Graphics&, const SynthParams&);
    void paintGear (juce::Graphics&);
    void paintRoutingButton (juce::Graphics&);
    void drawSection (juce::Graphics&, const juce::String& title, juce::Rectangle<float> bounds, juce::Colour accent,
                      const SynthParams& p, const SectionPainter& content);
    void drawDisplayBox (juce::Graphics&, juce::Rectangle<float> box);
    float paintOscillatorSection (juce::Graphics&, const SynthParams&, float contentY, float w);
    void paintWaveAndPhase (juce::Graphics&, const SynthParams&, juce::Rectangle<float> display);
    float paintUnisonSection (juce::Graphics&, const SynthParams&, float contentY, float w);
    void paintUnisonPicture (juce::Graphics&, const SynthParams&, juce::Rectangle<float> display);
    float paintEnvelopeSection (juce::Graphics&, const SynthParams&, float contentY, float w);
    float paintFilterSection (juce::Graphics&, const SynthParams&, float contentY, float w);
    float paintModulationSection (juce::Graphics&, const SynthParams&, float contentY, float w);
    void drawEnvelopePicture (juce::Graphics&, const SynthParams&, juce::Rectangle<float> area);
    void drawKnob (juce::Graphics&, const SynthParams&, float cx, float top, const juce::String& caption,
                   const juce::String& text, double position);
    void drawKnobRow (juce::Graphics&, const SynthParams&, int firstKnob, int count, float x, float w, float spacing, float top);
    void drawGrip (juce::Graphics&, juce::Rectangle<float> grip, bool lit, juce::Colour litFill);
    void paintFooter (juce::Graphics&, const SynthParams&);
    void paintModulationOverlay (juce::Graphics&, const SynthParams&);
    void paintTooltip (juce::Graphics&);

    BuiltInSynth* synth = nullptr;
    bool patchMenuOpen = false;
    juce::Colour knobColour {0xFF22C55Eu};
    Layer layer = Layer::live;
    juce::Image faces;          // the faces layer in device pixels, at facesSize and facesUiScale
    juce::Image facesArgb;      // the same with full alpha, made for targets with an alpha channel
    juce::Point<int> facesSize; // the component's size it was drawn for
    float facesUiScale = 0.0f;
};

class BuiltInSamplerPanel : public BuiltInInstrumentPanel
{
public:
    BuiltInSamplerPanel();
    juce::String describeEngine() const override;
    bool hasInstrument() const noexcept override { return sampler != nullptr; }
    void setSampler (BuiltInSampler* s);

private:
    BuiltInSampler* sampler = nullptr;
};

class BuiltInSoundFontPanel : public BuiltInInstrumentPanel
{
public:
    BuiltInSoundFontPanel();
    juce::String describeEngine() const override;
    bool hasInstrument() const noexcept override { return player != nullptr; }
    void setPlayer (SoundFontPlayer* p);

private:
    SoundFontPlayer* player = nullptr;
};

class BuiltInKitPanel : public BuiltInInstrumentPanel
{
public:
    BuiltInKitPanel();
    juce::String describeEngine() const override;
    bool hasInstrument() const noexcept override { return kit != nullptr; }
    void setKit (DrumKit* k);

private:
    DrumKit* kit = nullptr;
};
