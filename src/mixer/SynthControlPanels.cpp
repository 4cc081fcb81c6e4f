#include "mixer/SynthControlPanels.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <cmath>

namespace
{
    void paintPanelFrame (juce::Graphics& g, juce::Component& c, const juce::String& title, float pulse)
    {
        const auto r = c.getLocalBounds().toFloat().reduced (0.5f);
        const auto shape = chamferedPanelPath (r, 4.0f, 7.0f);
        g.setColour (juce::Colour (0xF00D1118u));
        g.fillPath (shape);
        g.setColour (pulse >= 0.0f ? juce::Colour (0xFF22C55Eu).withAlpha (juce::jlimit (0.0f, 1.0f, pulse))
                                   : juce::Colour (0xFF3A3A48u));
        g.strokePath (shape, juce::PathStrokeType (1.0f));
        g.setColour (juce::Colour (0xFFCBD5E1u));
        g.setFont (juraSemiBoldFont (10.0f));
        g.drawText (title, juce::Rectangle<int> (8, 0, c.getWidth() - 16, 22), juce::Justification::centredLeft, true);
    }
} // namespace

//==================================================================================================
ParamMappingStrip::ParamMappingStrip()
{
    for (auto* c : getControls())
        addAndMakeVisible (c);
    addChildComponent (checkButton);
    checkButton.setTooltip ("Tests a hidden copy of this synth: is MPE on, does its bend range match Quillotone's, "
                            "does it react to pressure and slide?");
    checkButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF94A3B8u));
    checkButton.onClick = [this]
    {
        if (onMpeCheck)
            onMpeCheck();
    };
    valueSlider.setRange (0.0, 127.0, 1.0);
    valueSlider.onValueChange = [this]
    {
        value = (int) valueSlider.getValue();
        if (onValue)
            onValue (value);
    };
}

void ParamMappingStrip::setTarget (const juce::String& name, const juce::String& guide, int level)
{
    pluginName = name;
    guideText = guide;
    guideLevel = juce::jlimit (0, 3, level);
    checkButton.setVisible (pluginName.isNotEmpty());
    resized();
    repaint();
}

void ParamMappingStrip::refreshParamNames (const std::function<juce::String (int)>& mappedName)
{
    paramNames.clear();
    paramChoice.clear (juce::dontSendNotification);
    for (int slot = 0; slot < numSlots; ++slot)
    {
        auto name = mappedName ? mappedName (slot) : juce::String();
        if (name.isEmpty())
            continue;
        paramNames.emplace_back (slot, name);
        paramChoice.addItem (name, slot + 1);
    }
    repaint();
}

std::array<juce::Component*, ParamMappingStrip::numControls> ParamMappingStrip::getControls() noexcept
{
    return { &paramChoice, &learnButton, &valueSlider, &removeButton };
}

void ParamMappingStrip::paint (juce::Graphics& g)
{
    paintPanelFrame (g, *this, pluginName.isEmpty() ? juce::String ("Parameters") : pluginName, -1.0f);
}

void ParamMappingStrip::resized()
{
    // The controls that still live here sit in one row under the title.
    // "Check MPE" follows the synth's name in the title line.
    const int titleWidth = (int) std::ceil (juraSemiBoldFont (10.0f).getStringWidthFloat (pluginName));
    const int checkWidth = (int) std::ceil (juraSemiBoldFont (10.0f).getStringWidthFloat ("Check MPE")) + 20;
    checkButton.setBounds (juce::jmin (8 + titleWidth + 10, juce::jmax (0, getWidth() - checkWidth - 6)), 2, checkWidth, 18);
    auto row = getLocalBounds().reduced (6).withTrimmedTop (18);
    for (auto* c : getControls())
        if (c->getParentComponent() == this)
            c->setBounds (row.removeFromLeft (std::max (40, row.getWidth() / 4)).reduced (2));
}

//==================================================================================================
void AutomationSidePanel::setControl (int slot, juce::Component* control)
{
    if (slot < 0 || slot >= numControls)
        return;
    controls[(size_t) slot] = control;
    if (control != nullptr)
        addAndMakeVisible (control);
}

void AutomationSidePanel::clearControls()
{
    for (auto& c : controls)
        c = nullptr;
}

juce::Component* AutomationSidePanel::getControl (int slot) const noexcept
{
    return slot >= 0 && slot < numControls ? controls[(size_t) slot].getComponent() : nullptr;
}

void AutomationSidePanel::layout()
{
    auto area = getLocalBounds().reduced (6).withTrimmedTop (22);
    for (auto& c : controls)
        if (c != nullptr && c->getParentComponent() == this)
            c->setBounds (area.removeFromTop (28).reduced (0, 2));
    repaint();
}

void AutomationSidePanel::paint (juce::Graphics& g)
{
    paintPanelFrame (g, *this, "AUTOMATION", pulse ? pulse() : -1.0f);
}
