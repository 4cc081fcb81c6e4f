#include "mixer/HostedPluginEditor.h"

#include <cmath>

#include "editor/styles/PlatformWindowing.h"
#include "editor/styles/StyleDrawing.h"
#include "editor/styles/StyleFonts.h"
#include "editor/styles/UiScale.h"
#include "mixer/PluginWindowHooks.h"
#include "settings/ThemeColours.h"

HostedPluginEditor::HostedPluginEditor()
{
    setOpaque (true);
}

HostedPluginEditor::~HostedPluginEditor()
{
    clearPluginEditor();
}

int HostedPluginEditor::stripHeight()
{
    return (int) (36.0f * currentUiScaleFactor());
}

juce::Rectangle<int> HostedPluginEditor::getSynthButtonArea() const
{
    const float s = currentUiScaleFactor();
    return {getWidth() - (int) (140.0f * s) - 8, 5, (int) (140.0f * s), stripHeight() - 10};
}

juce::Rectangle<int> HostedPluginEditor::getGearButtonArea() const
{
    const auto synth = getSynthButtonArea();
    return {synth.getX() - synth.getHeight() - 6, synth.getY(), synth.getHeight(), synth.getHeight()};
}

juce::Rectangle<int> HostedPluginEditor::getBuiltInButtonArea() const
{
    const float s = currentUiScaleFactor();
    const auto gear = getGearButtonArea();
    const int w = (int) (96.0f * s);
    return {gear.getX() - w - 6, gear.getY(), w, gear.getHeight()};
}

void HostedPluginEditor::setFloating (bool shouldFloat)
{
    if (floating == shouldFloat)
        return;
    floating = shouldFloat;
    if (!floating)
        lowered = false;
    registerHookedWindow(); // the window the plug-in's editor now sits in
    resized();
    repaint();
}

void HostedPluginEditor::liftFloatWindow()
{
    if (!lowered || juce::Component::getCurrentlyModalComponent() != nullptr || holdZOrder)
        return;
    PlatformWindowing::get().bringToFrontTopmost (*this);
    lowered = false;
}

void HostedPluginEditor::registerHookedWindow()
{
    auto* window = pluginEditor != nullptr ? PlatformWindowing::get().nativeWindowOf (*pluginEditor) : nullptr;
    if (window == hookedWindow)
        return;
    releaseHookedWindow();
    hookedWindow = window;
    installPluginWindowHooks (hookedWindow);
}

void HostedPluginEditor::releaseHookedWindow()
{
    removePluginWindowHooks (hookedWindow);
    hookedWindow = nullptr;
}

void HostedPluginEditor::startQuickScan (bool forced)
{
    scanning = true;
    repaint();
    if (onQuickScan)
        onQuickScan (forced);
}

void HostedPluginEditor::refreshSynthBrowser()
{
    scanning = false;
    repaint();
}

void HostedPluginEditor::setChromeVisible (bool visible)
{
    if (chromeVisible == visible)
        return;
    chromeVisible = visible;
    repaint();
}

void HostedPluginEditor::setStripFlag (bool on)
{
    if (stripFlag == on)
        return;
    stripFlag = on;
    if (onStripFlag)
        onStripFlag (on);
    resized();
}

void HostedPluginEditor::setPluginEditor (std::unique_ptr<juce::AudioProcessorEditor> editor, const juce::String& name)
{
    clearPluginEditor();
    pluginEditor = std::move (editor);
    pluginName = name;
    loading = false;
    chromeVisible = true;
    if (pluginEditor != nullptr)
    {
        addAndMakeVisible (*pluginEditor);
        pluginEditor->setVisible (!hiddenForModal);
        registerHookedWindow();
        resized();
    }
    repaint();
}

void HostedPluginEditor::clearPluginEditor()
{
    releaseHookedWindow();
    if (pluginEditor != nullptr)
        removeChildComponent (pluginEditor.get());
    pluginEditor = nullptr;
}

void HostedPluginEditor::hideForModal()
{
    hiddenForModal = true;
    if (pluginEditor != nullptr)
        pluginEditor->setVisible (false);
}

void HostedPluginEditor::showAfterModal()
{
    if (!hiddenForModal)
        return;
    hiddenForModal = false;
    if (pluginEditor != nullptr)
        pluginEditor->setVisible (true);
}

void HostedPluginEditor::setLoading (bool on, const juce::String& text)
{
    loading = on;
    loadingText = text;
    repaint();
}

void HostedPluginEditor::resized()
{
    if (pluginEditor != nullptr)
        pluginEditor->setTopLeftPosition (8, stripHeight() + 8);
}

void HostedPluginEditor::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    g.fillAll (juce::Colour (PianoColors::panelDeep()));
    const auto strip = getLocalBounds().removeFromTop (stripHeight());
    g.setColour (juce::Colour (PianoColors::panelShade()));
    g.fillRect (strip);
    g.setColour (juce::Colour (PianoColors::buttonOutlineColour (0xFF475569u)));
    g.fillRect (strip.withTop (strip.getBottom() - 1));
    g.setColour (juce::Colour (PianoColors::textPrimary()));
    g.setFont (sairaBoldFont (15.0f));
    g.drawText (pluginName.isEmpty() ? juce::String ("No plugin loaded") : pluginName,
                strip.withTrimmedLeft ((int) (12.0f * s)).withTrimmedRight (getSynthButtonArea().getWidth() + 16),
                juce::Justification::centredLeft, true);
    if (chromeVisible)
    {
        const auto button = getSynthButtonArea().toFloat();
        VoiceStyle::drawButtonBox (g, button, false, false, juce::Colours::transparentBlack);
        g.setColour (juce::Colour (PianoColors::accent()));
        g.setFont (juraSemiBoldFont (11.0f));
        g.drawText ("Choose synth", button, juce::Justification::centred, false);
        // The gear: the scan paths and the display mode.
        const auto gear = getGearButtonArea().toFloat();
        VoiceStyle::drawButtonBox (g, gear, false, false, juce::Colours::transparentBlack);
        g.setColour (juce::Colour (PianoColors::textSecondary()));
        const auto c = gear.getCentre();
        const float r = gear.getHeight() * 0.26f;
        g.drawEllipse (c.x - r, c.y - r, r * 2.0f, r * 2.0f, 1.6f * s);
        for (int i = 0; i < 8; ++i)
        {
            const float a = juce::MathConstants<float>::twoPi * (float) i / 8.0f;
            g.drawLine (c.x + std::cos (a) * r, c.y + std::sin (a) * r, c.x + std::cos (a) * r * 1.45f,
                        c.y + std::sin (a) * r * 1.45f, 1.6f * s);
        }
        if (pluginName.isNotEmpty())
        {
            const auto back = getBuiltInButtonArea().toFloat();
            VoiceStyle::drawButtonBox (g, back, false, false, juce::Colours::transparentBlack);
            g.setColour (juce::Colour (PianoColors::textSecondary()));
            g.setFont (juraSemiBoldFont (11.0f));
            g.drawText ("Built-in synth", back, juce::Justification::centred, false);
        }
    }

    const auto body = getLocalBounds().withTrimmedTop (stripHeight());
    g.setColour (juce::Colour (PianoColors::textSecondary()));
    g.setFont (juraMediumFont (13.0f));
    if (loading)
        g.drawText (loadingText.isEmpty() ? juce::String ("Loading...") : loadingText, body, juce::Justification::centred, true);
    else if (pluginEditor == nullptr && scanning)
        g.drawText ("Scanning...", body, juce::Justification::centred, true);
    else if (pluginEditor == nullptr)
        g.drawText (pluginName.isEmpty() ? "Choose a synth to play your notes" : pluginName + " has no editor", body,
                    juce::Justification::centred, true);
}

void HostedPluginEditor::mouseUp (const juce::MouseEvent& e)
{
    if (!chromeVisible)
        return;
    const auto at = e.getPosition();
    if (getSynthButtonArea().contains (at) && onSynthButton)
        onSynthButton();
    else if (getGearButtonArea().contains (at) && onGear)
        onGear();
    else if (pluginName.isNotEmpty() && getBuiltInButtonArea().contains (at) && onBackToBuiltIn)
        onBackToBuiltIn();
}
