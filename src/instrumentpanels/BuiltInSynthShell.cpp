#include "instrumentpanels/BuiltInSynthShell.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/ThemeColours.h"

juce::String BuiltInSynthShell::pageTitle (int p)
{
    static const char* titles[] = {"Synth", "Sampler", "SoundFont", "Kit"};
    return titles[juce::jlimit (0, pageCount - 1, p)];
}

BuiltInSynthShell::BuiltInSynthShell()
{
    setOpaque (true);
}

void BuiltInSynthShell::setPanels (std::array<juce::Component*, pageCount> pagePanels)
{
    for (auto* old : panels)
        if (old != nullptr)
            removeChildComponent (old);
    panels = pagePanels;
    for (auto* panel : panels)
        if (panel != nullptr)
            addChildComponent (panel);
    showPage (page);
    setVisible (false);
}

void BuiltInSynthShell::showPage (int p)
{
    page = juce::jlimit (0, pageCount - 1, p);
    for (int i = 0; i < pageCount; ++i)
        if (auto* panel = panels[(size_t) i])
            panel->setVisible (i == page);
    setVisible (true);
    resized();
    repaint();
}

void BuiltInSynthShell::setDetached (bool isDetached)
{
    detached = isDetached;
    showPage (page);
}

juce::Rectangle<int> BuiltInSynthShell::getPanelArea() const
{
    const float s = currentUiScaleFactor();
    return getLocalBounds().reduced ((int) (16.0f * s), 0).withTrimmedTop ((int) (84.0f * s)).withTrimmedBottom ((int) (16.0f * s));
}

void BuiltInSynthShell::resized()
{
    for (auto* panel : panels)
        if (panel != nullptr)
            panel->setBounds (getPanelArea());
}

juce::Rectangle<int> BuiltInSynthShell::getTabArea (int p) const
{
    const float s = currentUiScaleFactor();
    const int w = (int) (96.0f * s), h = (int) (26.0f * s), gap = (int) (6.0f * s);
    return {(int) (16.0f * s) + p * (w + gap), (int) (48.0f * s), w, h};
}

void BuiltInSynthShell::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    g.fillAll (juce::Colour (PianoColors::panelDeep()));
    const auto frame = getLocalBounds().toFloat().reduced (8.0f * s);
    g.setColour (juce::Colour (PianoColors::buttonOutlineColour (0xFF475569u)));
    g.drawRoundedRectangle (frame, 6.0f * s, 1.0f);
    g.setColour (juce::Colour (PianoColors::accent()));
    g.setFont (sairaBoldFont (15.0f));
    g.drawText ("BUILT-IN " + pageTitle (page).toUpperCase(), frame.reduced (8.0f * s, 0.0f).withHeight (32.0f * s).translated (0.0f, 4.0f * s),
                juce::Justification::centredLeft, false);
    g.setFont (juraSemiBoldFont (11.0f));
    for (int p = 0; p < pageCount; ++p)
    {
        const auto tab = getTabArea (p).toFloat();
        VoiceStyle::drawButtonBox (g, tab, p == page, false, juce::Colours::transparentBlack);
        g.setColour (juce::Colour (p == page ? PianoColors::accent() : PianoColors::textSecondary()));
        g.drawText (pageTitle (p), tab, juce::Justification::centred, false);
    }
}

void BuiltInSynthShell::mouseUp (const juce::MouseEvent& e)
{
    for (int p = 0; p < pageCount; ++p)
        if (getTabArea (p).contains (e.getPosition()))
        {
            pageChosen = true;
            showPage (p);
            if (onPageChosen)
                onPageChosen (p);
            return;
        }
}
