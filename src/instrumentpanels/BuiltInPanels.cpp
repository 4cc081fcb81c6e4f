/*
 * Runs the shared frame of the instrument panels and the small parts in which they differ. A paint
 * first fixes the design-to-component mapping, then fills the backdrop, and goes on to the content
 * once an instrument is attached. The mapping and the switcher rectangles it stores are what
 * mouseDown() later reads, so a press is judged against the picture last drawn. A timer asks
 * wantsRefresh() before requesting a new frame, while the setters and the patch menu request one
 * directly.
 */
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

#include <algorithm>

void drawBuiltInPanelHeader (juce::Graphics& g, float x, float y, int selected, const juce::Font& font,
                             std::array<juce::Rectangle<float>, 3>* hits)
{
    static const char* labels[] = {"SYNTH", "SAMPLER", "SF LOADER", "KIT"};
    g.setFont (font);
    for (int k = 0; k < 3; ++k)
    {
        const juce::Rectangle<float> r (x + 72.0f * (float) k, y, 72.0f, 24.0f);
        // Stored in design units, the space mouseDown() converts the press into before testing it.
        if (hits != nullptr)
            (*hits)[(size_t) k] = r;
        // The three segments make one pill: only the outer ends are rounded.
        juce::Path shape;
        shape.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), 6.0f, 6.0f, k == 0, k == 2, k == 0, k == 2);
        const bool on = k == selected;
        g.setColour (juce::Colour (on ? 0x2E22C55Eu : 0x10FFFFFFu));
        g.fillPath (shape);
        g.setColour (juce::Colour (on ? 0xD922C55Eu : 0x24FFFFFFu));
        g.strokePath (shape, juce::PathStrokeType (1.0f));
        g.setColour (on ? juce::Colours::white : juce::Colour (0xFF8FA0B5u));
        g.drawText (labels[k], r, juce::Justification::centred, true);
    }
}

juce::Font makePanelFont (const juce::Font& font)
{
    return makePanelFont (font, currentUiScaleFactor());
}

juce::Font makePanelFont (const juce::Font& font, float uiScale)
{
    juce::Font f (font);
    // A height of 22 at scale 2 becomes 11, which the design transform enlarges again. At scale
    // 0.25 the divisor stays 0.5, giving 44.
    f.setHeight (font.getHeight() / std::max (0.5f, uiScale));
    return f;
}

void fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom, float rowHeight)
{
    const float h = area.getHeight();
    // A row height of zero would never advance the loop below, and a zero area height would divide
    // by zero.
    if (h <= 0.0f || rowHeight <= 0.0f)
        return;
    for (float y = 0.0f; y < h; y += rowHeight)
    {
        // The last row is cut to what remains, and each row takes the colour at its own middle.
        // With a height of 10 and rows of 4, the rows are 4, 4 and 2 high, sampled at 0.2, 0.6 and
        // 0.9.
        const float row = std::min (rowHeight, h - y);
        g.setColour (top.interpolatedWith (bottom, (y + row / 2.0f) / h));
        g.fillRect (area.getX(), area.getY() + y, area.getWidth(), row);
    }
}

//==================================================================================================
BuiltInInstrumentPanel::BuiltInInstrumentPanel (int p, juce::String t, float w, float h, int ms)
    : page (p), title (std::move (t)), designWidth (w), designHeight (h), refreshMs (ms)
{
    startTimer (refreshMs);
}

BuiltInInstrumentPanel::~BuiltInInstrumentPanel()
{
    stopTimer();
}

void BuiltInInstrumentPanel::timerCallback()
{
    if (isVisible() && wantsRefresh())
    {
        // Counts the timer path alone, refreshNow() included; repaints requested by the setters
        // are not in it.
        ++timerRepaints;
        repaint();
    }
}

juce::Point<float> BuiltInInstrumentPanel::toDesign (juce::Point<float> local) const noexcept
{
    // Inverse of the mapping in paint(): at scale 0.5 and offset (10, 0), local (60, 20) is design
    // (100, 40). The lower bound keeps the division finite for a zero scale.
    return (local - designOffset) / std::max (designScale, 0.001f);
}

juce::Rectangle<int> BuiltInInstrumentPanel::designToLocal (juce::Rectangle<float> r) const noexcept
{
    // Rounds outwards, so the result covers the whole scaled area: at scale 0.75 without offset,
    // (924, 10, 22, 22) spans 693 to 709.5 across and becomes 17 pixels wide.
    return (r * designScale + designOffset).getSmallestIntegerContainer();
}

void BuiltInInstrumentPanel::paint (juce::Graphics& g)
{
    if (getWidth() < 100)
        return;
    // The tighter direction sets the scale; spare width is split evenly and spare height stays at
    // the bottom. A 1920 x 756 component with a 960 x 756 design gets scale 1 and an x offset of
    // 480.
    designScale = std::min ((float) getWidth() / designWidth, (float) getHeight() / designHeight);
    designOffset = {((float) getWidth() - designWidth * designScale) / 2.0f, 0.0f};
    paintBackdrop (g);
    // Added after the backdrop, which works in component units; from here on drawing is in design
    // units.
    g.addTransform (juce::AffineTransform::scale (designScale).translated (designOffset));
    if (!hasInstrument())
        return;
    paintContent (g);
}

void BuiltInInstrumentPanel::paintBackdrop (juce::Graphics& g)
{
    fillVerticalGradient (g, getLocalBounds().toFloat(), juce::Colour (0xFF0C1120u), juce::Colour (0xFF090D18u), 4.0f);
}

void BuiltInInstrumentPanel::paintContent (juce::Graphics& g)
{
    paintTitleAndEngineLine (g);
    paintSwitcher (g);
}

void BuiltInInstrumentPanel::paintSwitcher (juce::Graphics& g)
{
    const auto at = switcherOrigin();
    drawBuiltInPanelHeader (g, at.x, at.y, page, makePanelFont (sairaSemiBoldFont (11.0f)), &switcher);
}

void BuiltInInstrumentPanel::paintTitleAndEngineLine (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xFFE2E8F0u));
    g.setFont (makePanelFont (sairaSemiBoldFont (15.0f)));
    g.drawText (title, juce::Rectangle<float> (16.0f, 4.0f, 360.0f, 20.0f), juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xFF8FA0B5u));
    g.setFont (makePanelFont (juraMediumFont (11.0f)));
    g.drawText (describeEngine(), juce::Rectangle<float> (16.0f, 24.0f, 520.0f, 16.0f), juce::Justification::centredLeft, true);
}

void BuiltInInstrumentPanel::mouseDown (const juce::MouseEvent& e)
{
    if (!hasInstrument())
        return;
    const auto at = toDesign (e.position);
    for (int k = 0; k < 3; ++k)
        if (switcher[(size_t) k].contains (at))
        {
            // The panel's own segment takes the press and does nothing.
            if (k != page && onSwitchInstrument)
                onSwitchInstrument (k);
            // Ends the press here even on the panel's own segment, so pressContent() never sees
            // it.
            return;
        }
    pressContent (at, e);
}

//==================================================================================================
BuiltInSynthPanel::BuiltInSynthPanel() : BuiltInInstrumentPanel (0, "Quillotone Synth", 960.0f, 756.0f, 33)
{
    setWantsKeyboardFocus (true);
    // Room for 72 handles up front, so filling the list up to that size does not reallocate.
    ringHandles.reserve ((size_t) maxKnobs * 3);
}

void BuiltInSynthPanel::setSynth (BuiltInSynth* s)
{
    synth = s;
    // Needed when the synth is removed: wantsRefresh() is false without one, so the timer would
    // leave the old picture standing.
    repaint();
}

juce::String BuiltInSynthPanel::describeEngine() const
{
    if (synth == nullptr)
        return {};
    return "Level " + juce::String (synth->getLevelDb(), 1) + " dB, octave " + juce::String (synth->getOctave());
}

std::vector<PluginMenuEntry> BuiltInSynthPanel::buildPatchMenu() const
{
    if (synth == nullptr)
        return {};
    return synthpanelmenu::buildMenu (synth->getTuning());
}

void BuiltInSynthPanel::showPatchMenu()
{
    if (synth == nullptr)
        return;
    // The menu answers after this method has returned, and the panel may be deleted by then; the
    // safe pointer turns null in that case.
    juce::Component::SafePointer<BuiltInSynthPanel> safe (this);
    patchMenuOpen = true;
    synthpanelmenu::toPopupMenu (buildPatchMenu())
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (
                            localAreaToGlobal (getMenuArea())),
                        [safe] (int id) {
                            if (safe == nullptr)
                                return;
                            // Cleared before the result is examined, so dismissing the menu resets
                            // it too.
                            safe->patchMenuOpen = false;
                            safe->handlePatchMenuResult (id);
                        });
}

void BuiltInSynthPanel::handlePatchMenuResult (int id)
{
    // An id of 0 means the menu was dismissed. The synth is read now, not when the menu opened, so
    // a setSynth() in between decides which one is passed on.
    if (id != 0 && synthpanelmenu::handle (synth, id))
        repaint();
}

bool BuiltInSynthPanel::wantsRefresh() const
{
    // Hover ids start at 0, with -1 for none.
    return synth != nullptr && (synth->currentEnvelopeStage() != 0 || hoverControlId >= 0);
}

void BuiltInSynthPanel::pressContent (juce::Point<float> at, const juce::MouseEvent&)
{
    // The header targets do not overlap: this button spans 560 to 684, the switcher 700 to 916 and
    // the gear 924 to 946.
    if (routingDesignBounds().contains (at))
    {
        if (onRouting)
            onRouting();
    }
    else if (settingsButtonBounds().contains (at))
        showPatchMenu();
}

//==================================================================================================
BuiltInSamplerPanel::BuiltInSamplerPanel() : BuiltInInstrumentPanel (1, "Quillotone Sampler", 960.0f, 600.0f, 50) {}

void BuiltInSamplerPanel::setSampler (BuiltInSampler* s)
{
    sampler = s;
    repaint();
}

juce::String BuiltInSamplerPanel::describeEngine() const
{
    if (sampler == nullptr)
        return {};
    return sampler->isLoaded() ? "Sample: " + sampler->getSampleName() : juce::String ("No sample loaded");
}

BuiltInSoundFontPanel::BuiltInSoundFontPanel() : BuiltInInstrumentPanel (2, "Quillotone SF Loader", 960.0f, 600.0f, 66) {}

void BuiltInSoundFontPanel::setPlayer (SoundFontPlayer* p)
{
    player = p;
    repaint();
}

juce::String BuiltInSoundFontPanel::describeEngine() const
{
    if (player == nullptr)
        return {};
    return player->isLoaded() ? "SoundFont: " + player->getFontName() : juce::String ("No SoundFont loaded");
}

BuiltInKitPanel::BuiltInKitPanel() : BuiltInInstrumentPanel (3, "Quillotone Kit", 960.0f, 600.0f, 33) {}

void BuiltInKitPanel::setKit (DrumKit* k)
{
    kit = k;
    repaint();
}

juce::String BuiltInKitPanel::describeEngine() const
{
    if (kit == nullptr)
        return {};
    const int loaded = kit->countLoadedSamples(), missing = kit->countMissingSamples();
    // With 12 loaded and 2 missing this reads "12 pads loaded, 2 missing"; with none missing the
    // second part is dropped.
    return juce::String (loaded) + " pads loaded" + (missing > 0 ? ", " + juce::String (missing) + " missing" : juce::String());
}
