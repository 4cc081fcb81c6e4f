#pragma once

#include "export/PluginOptionsMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class BuiltInSynth;
class BuiltInSampler;
class SoundFontPlayer;
class DrumKit;

// The four built-in instruments' panels the shell pages between, each attached to its engine in
// the processor. A panel draws its frame, its title and what its engine holds now; the
// instruments' own controls grow inside them.
class BuiltInInstrumentPanel : public juce::Component
{
public:
    BuiltInInstrumentPanel (int page, juce::String title);

    int getPage() const noexcept { return page; }
    const juce::String& getTitle() const noexcept { return title; }
    // What the engine holds, one line (the sample's name, "No SoundFont loaded", ...).
    virtual juce::String describeEngine() const = 0;

    // Another instrument chosen from this panel (the editor selects it); back into the synth view
    // from a detached window.
    std::function<void (int page)> onPageChosen;
    std::function<void()> onDockBack;

    juce::Rectangle<int> getDockBackArea() const;
    bool showsDockBack = false; // while the shell floats in its own window

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    const int page;
    const juce::String title;
};

class BuiltInSynthPanel : public BuiltInInstrumentPanel
{
public:
    explicit BuiltInSynthPanel (BuiltInSynth& engine);
    juce::String describeEngine() const override;
    BuiltInSynth& getEngine() noexcept { return engine; }
    // Whether the program sends MIDI out (the editor sets it from "midiOutputEnabled").
    bool midiOutputOn = false;
    std::function<void()> onRouting; // the MIDI routing dialog on its instrument page
    juce::Rectangle<int> getRoutingArea() const;
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // The patch menu (initialise, pads 1:1, master tuning): its button in the header, the entries
    // for the synth's tuning now (none while detached), the menu shown from the button and the
    // handler its answer reaches through a safe pointer. The owner detaches the panel before the
    // synth goes away.
    juce::Rectangle<int> getMenuArea() const;
    BuiltInSynth* getAttachedSynth() const noexcept { return attached; }
    void detachSynth() noexcept { attached = nullptr; }
    std::vector<PluginMenuEntry> buildPatchMenu() const;
    void showPatchMenu();
    void handlePatchMenuResult (int id);
    bool isPatchMenuOpen() const noexcept { return patchMenuOpen; }

private:
    BuiltInSynth& engine;
    BuiltInSynth* attached = nullptr;
    bool patchMenuOpen = false;
};

class BuiltInSamplerPanel : public BuiltInInstrumentPanel
{
public:
    explicit BuiltInSamplerPanel (BuiltInSampler& engine);
    juce::String describeEngine() const override;

private:
    BuiltInSampler& engine;
};

class BuiltInSoundFontPanel : public BuiltInInstrumentPanel
{
public:
    explicit BuiltInSoundFontPanel (SoundFontPlayer& engine);
    juce::String describeEngine() const override;

private:
    SoundFontPlayer& engine;
};

class BuiltInKitPanel : public BuiltInInstrumentPanel
{
public:
    explicit BuiltInKitPanel (DrumKit& engine);
    juce::String describeEngine() const override;

private:
    DrumKit& engine;
};
