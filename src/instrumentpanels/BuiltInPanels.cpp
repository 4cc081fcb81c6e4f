#include "instrumentpanels/BuiltInPanels.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "instruments/sampler/BuiltInSampler.h"
#include "instruments/sampler/DrumKit.h"
#include "instruments/sf2/SoundFontPlayer.h"
#include "instruments/synth/BuiltInSynth.h"
#include "instrumentpanels/SynthPanelMenu.h"
#include "settings/ThemeColours.h"

BuiltInInstrumentPanel::BuiltInInstrumentPanel (int p, juce::String t) : page (p), title (std::move (t)) {}

juce::Rectangle<int> BuiltInInstrumentPanel::getDockBackArea() const
{
    const float s = currentUiScaleFactor();
    return {getWidth() - (int) (110.0f * s) - 12, (int) (10.0f * s), (int) (110.0f * s), (int) (24.0f * s)};
}

void BuiltInInstrumentPanel::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const auto frame = getLocalBounds().toFloat().reduced (4.0f * s);
    g.setColour (juce::Colour (PianoColors::panelShade()));
    g.fillRoundedRectangle (frame, 6.0f * s);
    g.setColour (juce::Colour (PianoColors::buttonOutlineColour (0xFF475569u)));
    g.drawRoundedRectangle (frame, 6.0f * s, 1.0f);
    g.setColour (juce::Colour (PianoColors::textPrimary()));
    g.setFont (sairaBoldFont (15.0f));
    const auto titleArea = frame.reduced (12.0f * s, 0.0f).withHeight (34.0f * s);
    g.drawText (title, titleArea, juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (PianoColors::textSecondary()));
    g.setFont (juraMediumFont (13.0f));
    g.drawText (describeEngine(), titleArea.translated (0.0f, 30.0f * s), juce::Justification::centredLeft, true);
    if (showsDockBack)
    {
        const auto dock = getDockBackArea().toFloat();
        VoiceStyle::drawButtonBox (g, dock, false, false, juce::Colours::transparentBlack);
        g.setColour (juce::Colour (PianoColors::accent()));
        g.setFont (juraSemiBoldFont (11.0f));
        g.drawText ("Dock back", dock, juce::Justification::centred, false);
    }
}

void BuiltInInstrumentPanel::mouseUp (const juce::MouseEvent& e)
{
    if (showsDockBack && getDockBackArea().contains (e.getPosition()) && onDockBack)
        onDockBack();
}

//==================================================================================================
BuiltInSynthPanel::BuiltInSynthPanel (BuiltInSynth& e) : BuiltInInstrumentPanel (0, "Quillotone Synth"), engine (e), attached (&e) {}

juce::String BuiltInSynthPanel::describeEngine() const
{
    return "Level " + juce::String (engine.getLevelDb(), 1) + " dB, octave " + juce::String (engine.getOctave());
}

juce::Rectangle<int> BuiltInSynthPanel::getRoutingArea() const
{
    const float s = currentUiScaleFactor();
    return {(int) (16.0f * s), getHeight() - (int) (40.0f * s), (int) (150.0f * s), (int) (26.0f * s)};
}

juce::Rectangle<int> BuiltInSynthPanel::getMenuArea() const
{
    // In the header's right end, left of the dock-back button when that shows.
    const float s = currentUiScaleFactor();
    const int w = (int) (72.0f * s), h = (int) (24.0f * s);
    const int right = showsDockBack ? getDockBackArea().getX() - (int) (8.0f * s) : getWidth() - 12;
    return {right - w, (int) (10.0f * s), w, h};
}

std::vector<PluginMenuEntry> BuiltInSynthPanel::buildPatchMenu() const
{
    if (attached == nullptr)
        return {};
    return synthpanelmenu::buildMenu (attached->getTuning());
}

void BuiltInSynthPanel::showPatchMenu()
{
    if (attached == nullptr)
        return;
    juce::Component::SafePointer<BuiltInSynthPanel> safe (this);
    patchMenuOpen = true;
    synthpanelmenu::toPopupMenu (buildPatchMenu())
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (
                            localAreaToGlobal (getMenuArea())),
                        [safe] (int id) {
                            if (safe == nullptr)
                                return;
                            safe->patchMenuOpen = false;
                            safe->handlePatchMenuResult (id);
                        });
}

void BuiltInSynthPanel::handlePatchMenuResult (int id)
{
    if (id != 0 && synthpanelmenu::handle (attached, id))
        repaint();
}

void BuiltInSynthPanel::paint (juce::Graphics& g)
{
    BuiltInInstrumentPanel::paint (g);
    if (attached != nullptr)
    {
        const auto menuArea = getMenuArea().toFloat();
        VoiceStyle::drawButtonBox (g, menuArea, patchMenuOpen, false, juce::Colours::transparentBlack);
        g.setColour (juce::Colour (PianoColors::textPrimary()));
        g.setFont (juraSemiBoldFont (11.0f));
        g.drawText ("PATCH", menuArea, juce::Justification::centred, false);
    }
    const auto area = getRoutingArea().toFloat();
    VoiceStyle::drawButtonBox (g, area, midiOutputOn, false, juce::Colours::transparentBlack);
    g.setColour (juce::Colour (midiOutputOn ? PianoColors::accent() : PianoColors::textSecondary()));
    g.setFont (juraSemiBoldFont (11.0f));
    g.drawText (midiOutputOn ? "MIDI OUT on" : "MIDI OUT off", area, juce::Justification::centred, false);
}

void BuiltInSynthPanel::mouseUp (const juce::MouseEvent& e)
{
    if (getRoutingArea().contains (e.getPosition()) && onRouting)
        return onRouting();
    if (attached != nullptr && getMenuArea().contains (e.getPosition()))
        return showPatchMenu();
    BuiltInInstrumentPanel::mouseUp (e);
}

//==================================================================================================
BuiltInSamplerPanel::BuiltInSamplerPanel (BuiltInSampler& e) : BuiltInInstrumentPanel (1, "Quillotone Sampler"), engine (e) {}

juce::String BuiltInSamplerPanel::describeEngine() const
{
    return engine.isLoaded() ? "Sample: " + engine.getSampleName() : juce::String ("No sample loaded");
}

BuiltInSoundFontPanel::BuiltInSoundFontPanel (SoundFontPlayer& e) : BuiltInInstrumentPanel (2, "Quillotone SF Loader"), engine (e) {}

juce::String BuiltInSoundFontPanel::describeEngine() const
{
    return engine.isLoaded() ? "SoundFont: " + engine.getFontName() : juce::String ("No SoundFont loaded");
}

BuiltInKitPanel::BuiltInKitPanel (DrumKit& e) : BuiltInInstrumentPanel (3, "Quillotone Kit"), engine (e) {}

juce::String BuiltInKitPanel::describeEngine() const
{
    const int loaded = engine.countLoadedSamples(), missing = engine.countMissingSamples();
    return juce::String (loaded) + " pads loaded" + (missing > 0 ? ", " + juce::String (missing) + " missing" : juce::String());
}
