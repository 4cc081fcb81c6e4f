/*
 * Connects the strip's controls to their callbacks, shows the mapped parameter names and runs the
 * learn that binds a moved knob to a slot. toggleLearn starts listening on the synth host and the
 * effects chain together, learnTick polls them, and finishLearn binds the result and puts the
 * button back. One timer serves both the running learn and the short messages on the learn button,
 * with the learning flag telling them apart. Slots count from 0, while the box's item ids count
 * from 1.
 */
#include "mixer/SynthControlPanels.h"

#include "hosting/FxChain.h"
#include "hosting/SynthHost.h"
#include "processor/HostParameterMapping.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <cmath>

// The strip's controls, its learn and its slot list. Layout and painting: MappingStripPaint.cpp.

namespace
{
    constexpr const char* fallbackGuide = "No specific MPE guide available for this synth.\n\n"
                                          "General tips:\n"
                                          "- Enable MPE mode in the synth's settings\n"
                                          "- Set MPE pitch bend range to 48 semitones\n"
                                          "- Ensure your DAW passes MPE data to the plugin";
} // namespace

//==================================================================================================
ParamMappingStrip::ParamMappingStrip()
{
    for (auto* c : getControls())
        addAndMakeVisible (c);
    // Added hidden: these stay out of sight until setTarget is given a plug-in name.
    for (auto* b : {&guideButton, &checkButton, &newSynthButton, &detachButton, &resetSizeButton, &spaceLockButton})
        addChildComponent (b);

    // JUCE does not own a look and feel, so the ones set here must be taken off again in the
    // destructor.
    paramChoice.setLookAndFeel (&comboLook);
    paramChoice.setColour (juce::ComboBox::backgroundColourId, juce::Colour (PianoColors::backgroundRaised()));
    paramChoice.setColour (juce::ComboBox::textColourId, juce::Colour (0xFFE2E8F0u));
    paramChoice.setColour (juce::ComboBox::outlineColourId, juce::Colour (PianoColors::backgroundRaisedStrong()));
    paramChoice.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xFFB0BEC5u));
    paramChoice.setTextWhenNothingSelected ("Select Parameter");
    // Id 0 means nothing selected in a JUCE combo box, so slot 0 gets id 1.
    for (int slot = 0; slot < numSlots; ++slot)
        paramChoice.addItem ("Param " + juce::String (slot + 1), slot + 1);
    paramChoice.onChange = [this] { refreshParamNames(); };

    learnButton.setLookAndFeel (&learnLook);
    learnButton.onClick = [this] { toggleLearn(); };
    removeButton.setLookAndFeel (&plainLook);
    removeButton.onClick = [this] { clearSelectedMapping(); };
    helpButton.setLookAndFeel (&plainLook);
    // The callback is looked up at each click, so it may be set after construction, and an empty
    // one makes the click do nothing.
    helpButton.onClick = [this] { if (onAutomationGuide) onAutomationGuide(); };
    guideButton.setLookAndFeel (&tierLooks[3]);
    guideButton.onClick = [this] { showGuide(); };
    checkButton.setLookAndFeel (&plainLook);
    checkButton.setTooltip ("Tests a hidden copy of this synth: is MPE on, does its bend range match Quillotone's, "
                            "does it react to pressure and slide?");
    checkButton.onClick = [this] { if (onMpeCheck) onMpeCheck(); };
    newSynthButton.setLookAndFeel (&newSynthLook);
    newSynthButton.onClick = [this] { if (onSwitchSynth) onSwitchSynth(); };
    detachButton.setLookAndFeel (&plainLook);
    detachButton.onClick = [this] { if (onDetachOrDock) onDetachOrDock(); };
    resetSizeButton.setLookAndFeel (&plainLook);
    resetSizeButton.onClick = [this] { if (onFit) onFit(); };

    spaceLockButton.setLookAndFeel (&spaceLook);
    // The button flips its own state before onClick runs, so toggleSpaceLock reads the new state
    // rather than changing it.
    spaceLockButton.setClickingTogglesState (true);
    spaceLockButton.setTooltip ("Space Lock: spacebar toggles Quillotone playback while the synth window has focus "
                                "(the synth still sees the key)");
    const bool locked = AppSettings::instance().synthSpaceLock;
    spaceLockButton.setToggleState (locked, juce::dontSendNotification);
    spaceLockButton.setButtonText (locked ? "Space: Roll" : "Space: Synth");
    spaceLockButton.onClick = [this] { toggleSpaceLock(); };
}

// The processor pointer is used here, so the processor must still exist, or the pointer be null,
// when the strip is destroyed.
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
    for (auto* c : getControls())
        c->setLookAndFeel (nullptr);
    for (auto* b : {&guideButton, &checkButton, &newSynthButton, &detachButton, &resetSizeButton, &spaceLockButton})
        b->setLookAndFeel (nullptr);
}

// Levels 0, 1 and 2 run green, amber, red. Every other level, such as -1, gets the grey.
juce::uint32 ParamMappingStrip::tierColour (int tier) noexcept
{
    switch (tier)
    {
        case 0: return 0xFF4ADE80u;
        case 1: return 0xFFF59E0Bu;
        case 2: return 0xFFEF4444u;
        default: return 0xFF64748Bu;
    }
}

// An empty name hides the controls. The detached flag is read here but not changed, so it must
// hold its new value before the call for the caption and the size button to follow it.
void ParamMappingStrip::setTarget (const juce::String& name, const juce::String& guide, int level)
{
    pluginName = name;
    guideText = guide;
    guideLevel = level;
    // Levels outside 0 to 2 share the look at index 3, which also keeps a negative level from
    // indexing the array.
    guideButton.setLookAndFeel (&tierLooks[(size_t) (level >= 0 && level <= 2 ? level : 3)]);
    const bool named = pluginName.isNotEmpty();
    for (juce::Component* c : {(juce::Component*) &guideButton, (juce::Component*) &checkButton, (juce::Component*) &newSynthButton,
                               (juce::Component*) &detachButton, (juce::Component*) &paramChoice, (juce::Component*) &learnButton,
                               (juce::Component*) &removeButton, (juce::Component*) &helpButton})
        c->setVisible (named);
    spaceLockButton.setVisible (named);
    resetSizeButton.setVisible (named && !detached);
    detachButton.setButtonText (detached ? "Re-dock" : "Detach");
    resized();
    repaint();
    // The listener gets the level as it was passed in, not the index used for the look.
    if (onTierChanged)
        onTierChanged (level);
}

// JUCE does not lay a parent out again when a child is shown or hidden, so the strip asks for it.
void ParamMappingStrip::visibilityChanged()
{
    if (auto* parent = getParentComponent())
        parent->resized();
}

void ParamMappingStrip::showGuide()
{
    if (onMpeGuide)
        onMpeGuide (pluginName, guideText.isNotEmpty() ? guideText : juce::String (fallbackGuide));
}

void ParamMappingStrip::toggleSpaceLock()
{
    const bool on = spaceLockButton.getToggleState();
    auto& settings = AppSettings::instance();
    settings.synthSpaceLock = on;
    settings.save();
    spaceLockButton.setButtonText (on ? "Space: Roll" : "Space: Synth");
}

// Rebuilds the box's captions and the list of mapped names. The list holds mapped slots only, so a
// position in it is not a slot number: with slots 0 and 4 mapped it has two entries, and the
// second carries slot 4. An empty function gives every slot its plain caption.
void ParamMappingStrip::refreshParamNames (const std::function<juce::String (int)>& mappedName)
{
    paramNames.clear();
    // Read before the texts change: the box counts an item as chosen only while it shows its text.
    const int selected = paramChoice.getSelectedId();
    for (int slot = 0; slot < numSlots; ++slot)
    {
        auto name = mappedName ? mappedName (slot) : juce::String();
        if (name.isNotEmpty())
            paramNames.emplace_back (slot, name);
        paramChoice.changeItemText (slot + 1, name.isNotEmpty() ? name : "Param " + juce::String (slot + 1));
    }
    // The box shows an item's text as it was when chosen: choosing it again shows the new one.
    if (selected > 0)
    {
        // Both calls are silent, because the box's onChange refreshes the names and would lead
        // back here.
        paramChoice.setSelectedId (0, juce::dontSendNotification);
        paramChoice.setSelectedId (selected, juce::dontSendNotification);
    }
    paramChoice.repaint();
    repaint();
}

// Without a processor the captions stay as they are.
void ParamMappingStrip::refreshParamNames()
{
    if (processor == nullptr)
        return;
    auto* p = processor;
    refreshParamNames ([p] (int slot) { return p->getMappedParameterName (slot); });
}

void ParamMappingStrip::setLearnLook (bool active)
{
    learnButton.setLookAndFeel (active ? &learningLook : &learnLook);
}

// A slot out of range clears the box. The change is silent, so it does not refresh the names; a
// caller with new names refreshes first.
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
    // With no slot chosen nothing is unmapped and the call is just a refresh.
    if (slot >= 0 && slot < numSlots)
        processor->unmapParameter (slot);
    refreshParamNames();
}

float ParamMappingStrip::learnPulse() const noexcept
{
    // Swings between 0.05 and 0.55 and starts at 0.3 when the phase is 0. The -1 lies outside that
    // range and means no learn is running.
    return learning ? std::sin (glowPhase) * 0.25f + 0.3f : -1.0f;
}

// Shows a caption for a number of timer ticks, about 30 to the second. learnTick counts them down
// only while no learn is running, then restores the button and stops the timer.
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
        // A second click cancels: with found and timedOut both false, finishLearn binds nothing
        // and shows no message.
        finishLearn (false, -1, {}, -1, false);
        return;
    }
    auto& host = processor->getSynthHost();
    auto& fx = processor->getFxChain();
    // One loaded plug-in is enough, be it the synth or an effect in any slot.
    bool anyFx = false;
    for (int slot = 0; slot < quillotone::FxChain::numSlots; ++slot)
        anyFx = anyFx || fx.getSlot (slot).plugin != nullptr;
    if (host.getPluginInstance() == nullptr && !anyFx)
    {
        showMessage ("Load a synth first", loadMessageTicks);
        return;
    }
    // Both sides listen at once, since the knob may be moved in either.
    host.startParameterLearn();
    fx.startLearn();
    learning = true;
    learnTicks = 0;
    // Drops the countdown of a message still showing, as the timer now serves the learn.
    messageTicks = 0;
    glowPhase = 0.0f;
    learnButton.setButtonText ("Move a knob");
    setLearnLook (true);
    startTimer (33);
    repaint();
}

void ParamMappingStrip::learnTick()
{
    // A step of 0.12 makes one pulse last about 52 ticks, roughly 1.7 seconds. Wrapping keeps the
    // phase small, so the float does not lose precision.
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
                // finishLearn stops the listeners only when nothing was found, so a find has to
                // stop the effects here.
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
                // The code packs both numbers: 200007 is slot 2, parameter 7. A slot past the end
                // yields a null plug-in instead of a read outside the chain.
                const int slot = code / 100000, index = code % 100000;
                auto* plugin = slot < quillotone::FxChain::numSlots ? fx.getSlot (slot).plugin.get() : nullptr;
                return plugin != nullptr && index < plugin->getParameters().size();
            };
            int code = fx.takeLearnGesture();
            // A finished gesture wins over values that merely moved. One that no longer names a
            // live parameter is dropped, and the poll gets its turn in the same tick.
            if (!valid (code))
                code = fx.pollLearn();
            if (valid (code))
            {
                const int slot = code / 100000, index = code % 100000;
                // The label counts slots from 1, so slot 2 reads "FX3: " and then the parameter's
                // name.
                const auto label = "FX" + juce::String (slot + 1) + ": "
                                   + fx.getSlot (slot).plugin->getParameters()[index]->getName (128);
                fx.stopLearn();
                juce::String ignored;
                host.stopParameterLearn (ignored);
                // The owner passed on is the effect's slot number, where the synth's branch passes
                // hostedOrBuiltInOwner. The index alone would not tell the two apart.
                finishLearn (true, index, label, slot, false);
                return;
            }
        }
        // The caption changes every 30 ticks, about once a second: tick 0 shows 12s, tick 30 shows
        // 11s and tick 90 shows 9s.
        if (learnTicks % 30 == 0)
            learnButton.setButtonText ("Move a knob  " + juce::String (12 - learnTicks / 30) + "s");
        ++learnTicks;
        if (learnTicks > learnTickLimit)
        {
            // Passing timedOut as true lets finishLearn still take the synth's best candidate.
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

// Ends a learn in one of three ways: found, cancelled or timed out. The timer stops first, and
// showMessage starts it again if there is something to say.
void ParamMappingStrip::finishLearn (bool found, int index, const juce::String& label, int kind, bool timedOut)
{
    stopTimer();
    learning = false;
    juce::String name = label;
    if (!found && processor != nullptr)
    {
        // The synth's best candidate at the end: a gesture, else its largest move.
        juce::String fallback;
        // This runs on a cancel as well, to end the listening, but the candidate it returns is
        // used only after a timeout. The effects are stopped without being asked for one.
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
        // A slot chosen in the box is used even if it is already mapped. Otherwise the first
        // unmapped slot is taken: with 0 and 1 mapped that is slot 2, and with every slot mapped
        // it stays slot 0.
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
        // The names come before the selection because the box copies an item's text when it is
        // chosen; the other way round it could show the old caption.
        refreshParamNames();
        selectSlot (slot);
    }
    setLearnLook (false);
    learnButton.setButtonText ("Learn");
    // Must come before showMessage, which sets the count anew. After a cancel it stays 0 and the
    // button simply reads Learn.
    messageTicks = 0;
    if (found)
        showMessage ("Bound: " + name, boundMessageTicks);
    else if (timedOut)
        showMessage ("No knob move seen", missMessageTicks);
    repaint();
}

// The constructor and destructor both walk this list. Its length must match numControls: a missing
// entry would be a null pointer, which the destructor would dereference.
std::array<juce::Component*, ParamMappingStrip::numControls> ParamMappingStrip::getControls() noexcept
{
    return { &paramChoice, &learnButton, &helpButton, &removeButton };
}
