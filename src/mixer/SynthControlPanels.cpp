#include "mixer/SynthControlPanels.h"

#include "hosting/FxChain.h"
#include "hosting/SynthHost.h"
#include "processor/HostParameterMapping.h"
#include "processor/QuillotoneAudioProcessor.h"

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
    learnButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF38BDF8u));
    learnButton.onClick = [this] { toggleLearn(); };
    removeButton.onClick = [this] { clearSelectedMapping(); };
    paramChoice.setTextWhenNothingSelected ("Select Parameter");
    paramChoice.onChange = [this] { refreshFromProcessor(); };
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

ParamMappingStrip::~ParamMappingStrip()
{
    stopTimer();
    // A learn cut short binds nothing and leaves no listener on the plug-ins.
    if (learning && processor != nullptr)
    {
        juce::String ignored;
        processor->getSynthHost().stopParameterLearn (ignored);
        processor->getFxChain().stopLearn();
    }
}

void ParamMappingStrip::refreshParamNames (const std::function<juce::String (int)>& mappedName)
{
    paramNames.clear();
    const int selected = paramChoice.getSelectedId();
    paramChoice.clear (juce::dontSendNotification);
    for (int slot = 0; slot < numSlots; ++slot)
    {
        auto name = mappedName ? mappedName (slot) : juce::String();
        if (name.isNotEmpty())
            paramNames.emplace_back (slot, name);
        paramChoice.addItem (name.isNotEmpty() ? name : "Param " + juce::String (slot + 1), slot + 1);
    }
    if (selected > 0)
        paramChoice.setSelectedId (selected, juce::dontSendNotification);
    paramChoice.repaint();
    repaint();
}

void ParamMappingStrip::refreshFromProcessor()
{
    if (processor == nullptr)
        return;
    auto* p = processor;
    refreshParamNames ([p] (int slot) { return p->getMappedParameterName (slot); });
}

void ParamMappingStrip::selectSlot (int slot)
{
    if (slot >= 0 && slot < numSlots)
        paramChoice.setSelectedId (slot + 1, juce::dontSendNotification);
    else
        paramChoice.setSelectedId (0, juce::dontSendNotification);
}

void ParamMappingStrip::clearSelectedMapping()
{
    if (processor == nullptr)
        return;
    const int slot = getSelectedSlot();
    if (slot >= 0 && slot < numSlots)
        processor->unmapParameter (slot);
    refreshFromProcessor();
}

float ParamMappingStrip::learnPulse() const noexcept
{
    return learning ? std::sin (glowPhase) * 0.25f + 0.3f : 0.0f;
}

void ParamMappingStrip::showMessage (const juce::String& caption, int ticks)
{
    learnButton.setButtonText (caption);
    messageTicks = ticks;
    startTimer (33);
}

void ParamMappingStrip::toggleLearn()
{
    if (processor == nullptr)
        return;
    if (learning)
    {
        finishLearn (false, -1, {}, -1, false);
        return;
    }
    auto& host = processor->getSynthHost();
    auto& fx = processor->getFxChain();
    bool anyFx = false;
    for (int slot = 0; slot < quillotone::FxChain::numSlots; ++slot)
        anyFx = anyFx || fx.getSlot (slot).plugin != nullptr;
    if (host.getPluginInstance() == nullptr && !anyFx)
    {
        showMessage ("Load a synth first", loadMessageTicks);
        return;
    }
    host.startParameterLearn();
    fx.startLearn();
    learning = true;
    learnTicks = 0;
    messageTicks = 0;
    glowPhase = 0.0f;
    learnButton.setButtonText ("Move a knob");
    learnButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF22C55Eu));
    startTimer (33);
    repaint();
}

void ParamMappingStrip::learnTick()
{
    glowPhase += 0.12f;
    if (glowPhase > juce::MathConstants<float>::twoPi)
        glowPhase -= juce::MathConstants<float>::twoPi;
    if (learning && processor != nullptr)
    {
        auto& host = processor->getSynthHost();
        auto& fx = processor->getFxChain();
        // The synth first: its gesture, else its moved values.
        if (host.isLearning())
        {
            juce::String name;
            const int c = host.pollParameterLearn (name);
            if (c >= 0)
            {
                fx.stopLearn();
                finishLearn (true, c, name.substring (0, 128), quillotone::hostedOrBuiltInOwner, false);
                return;
            }
        }
        if (fx.isLearning())
        {
            // A gesture's code names a slot and a parameter that must still be there.
            const auto valid = [&fx] (int code)
            {
                if (code < 0)
                    return false;
                const int slot = code / 100000, index = code % 100000;
                auto* plugin = slot < quillotone::FxChain::numSlots ? fx.getSlot (slot).plugin.get() : nullptr;
                return plugin != nullptr && index < plugin->getParameters().size();
            };
            int code = fx.takeLearnGesture();
            if (!valid (code))
                code = fx.pollLearn();
            if (valid (code))
            {
                const int slot = code / 100000, index = code % 100000;
                const auto label = "FX" + juce::String (slot + 1) + ": "
                                   + fx.getSlot (slot).plugin->getParameters()[index]->getName (128);
                fx.stopLearn();
                juce::String ignored;
                host.stopParameterLearn (ignored);
                finishLearn (true, index, label, slot, false);
                return;
            }
        }
        if (learnTicks % 30 == 0)
            learnButton.setButtonText ("Move a knob  " + juce::String (12 - learnTicks / 30) + "s");
        ++learnTicks;
        if (learnTicks > learnTickLimit)
        {
            finishLearn (false, -1, {}, -1, true);
            return;
        }
    }
    else if (!learning && messageTicks > 0)
    {
        if (--messageTicks == 0)
        {
            learnButton.setButtonText ("Learn");
            stopTimer();
        }
    }
    repaint();
}

void ParamMappingStrip::finishLearn (bool found, int index, const juce::String& label, int kind, bool timedOut)
{
    stopTimer();
    learning = false;
    juce::String name = label;
    if (!found && processor != nullptr)
    {
        // The synth's best candidate at the end: a gesture, else its largest move.
        juce::String fallback;
        const int r = processor->getSynthHost().stopParameterLearn (fallback);
        processor->getFxChain().stopLearn();
        if (timedOut && r >= 0)
        {
            found = true;
            index = r;
            name = fallback.substring (0, 128);
            kind = quillotone::hostedOrBuiltInOwner;
        }
    }
    if (found && index >= 0 && processor != nullptr)
    {
        int slot = getSelectedSlot();
        if (slot < 0 || slot >= numSlots)
        {
            slot = 0;
            for (int s = 0; s < numSlots; ++s)
                if (auto* p = processor->getMappableParameter (s); p != nullptr && !p->isMapped())
                {
                    slot = s;
                    break;
                }
        }
        processor->mapParameter (slot, index, name, kind);
        refreshFromProcessor();
        selectSlot (slot);
    }
    learnButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF38BDF8u));
    learnButton.setButtonText ("Learn");
    messageTicks = 0;
    if (found)
        showMessage ("Bound: " + name, boundMessageTicks);
    else if (timedOut)
        showMessage ("No knob move seen", missMessageTicks);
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
