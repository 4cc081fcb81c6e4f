/*
 * Opens the hosted plug-in's editor, learns which of its parameters was moved, and finds voice,
 * bend range and MPE parameters by name. A learn starts with a snapshot of the values and a
 * listener on the instance; polls then compare live values with the snapshot until one is picked,
 * or a stop picks the best candidate. An index in learnGestureIndex takes precedence over
 * comparing values. The Vital functions match lower-case names and translate between the numbers a
 * parameter displays and its normalised value.
 */
#include "hosting/FaultGuard.h"
#include "hosting/LoadBreadcrumbs.h"
#include "hosting/SynthHost.h"
#include "settings/SafeFiles.h"

#include <cmath>

namespace quillotone
{
    namespace
    {
        // The name tests below look for lower-case words, so a name has to pass through here
        // first.
        juce::String lowerName (juce::AudioProcessorParameter& p)
        {
            return p.getName (128).toLowerCase();
        }

        bool isVoicesName (const juce::String& name)
        {
            // "voices" has to be the whole name, so "unison voices" does not match, while
            // "polyphony" may stand anywhere in it.
            return name.contains ("polyphony") || name == "voices";
        }

        bool isBendRangeName (const juce::String& name)
        {
            return name.contains ("bend") && name.contains ("range");
        }

        bool isMpeSwitchName (const juce::String& name)
        {
            return name.contains ("mpe") && name.contains ("enable");
        }
    } // namespace

    juce::String SynthHost::getPluginName()
    {
        // Held over both the check and the read, so a change made under the same lock cannot fall
        // between them.
        const juce::ScopedLock lock (graph.getCallbackLock());
        return pluginNode != nullptr ? description.name : juce::String();
    }

    // Null has several meanings here: no plug-in, an editor that is already open, a plug-in
    // without one, or a fault during creation.
    juce::AudioProcessorEditor* SynthHost::createPluginEditor()
    {
        auto* instance = getPluginInstance();
        if (instance == nullptr)
            return nullptr;
        // Asking a hosted VST3 whether it has an editor already makes its view, so that is guarded too.
        juce::AudioProcessorEditor* editor = nullptr;
        if (faultguard::call (
                [&]
                {
                    if (instance->getActiveEditor() == nullptr && instance->hasEditor())
                        editor = instance->createEditorIfNeeded();
                }))
            return editor;

        // The instance's memory can no longer be trusted: quarantined like a crash while rendering.
        const auto name = description.name;
        writeLoadBreadcrumb ("[EDITOR-AV] '" + name + "' faulted while creating its editor at " +
                             faultguard::describeAddress (faultguard::lastFaultAddress.load()) +
                             " - unloading, instance kept alive");
        // Raised before unloadPlugin(), so the flag is already set while the unload runs.
        audioFaulted.store (true);
        unloadPlugin();
        // Uses the name copied before the unload, so the callback does not depend on what
        // description holds by now.
        if (onAudioFault)
            onAudioFault (name);
        return nullptr;
    }

    //==============================================================================================
    void SynthHost::detachLearnListener()
    {
        // Removes the listener from the instance it was added to, not from whichever is hosted
        // now. The pointer does not own that instance, so this must run while it still exists; the
        // null afterwards makes a second call do nothing.
        if (learnListenerTarget != nullptr)
            learnListenerTarget->removeListener (&learnListener);
        learnListenerTarget = nullptr;
    }

    void SynthHost::startParameterLearn()
    {
        // Arming comes before the instance check: without a plug-in the snapshot stays empty, and
        // polling returns -1.
        learnArmed = true;
        learnSnapshot.clear();
        learnNoisy.clear();
        learnPollCount = 0;
        auto* instance = getPluginInstance();
        if (instance == nullptr)
            return;
        const auto& parameters = instance->getParameters();
        // Pushed in parameter order, so an index into the learn lists is also the parameter's
        // index.
        for (auto* p : parameters)
            learnSnapshot.push_back (p->getValue());
        learnMovedLastPoll.assign ((size_t)parameters.size(), 0);
        // Reset before the listener is added, so that an index stored from then on is not wiped.
        learnGestureIndex.store (-1);
        detachLearnListener();
        instance->addListener (&learnListener);
        learnListenerTarget = instance;
    }

    // Callers must have checked that an instance exists and that index is within its parameter
    // list.
    int SynthHost::finishLearn (int index, juce::String& learnedName)
    {
        learnedName = getPluginInstance()->getParameters()[index]->getName (128);
        learnArmed = false;
        learnSnapshot.clear();
        learnNoisy.clear();
        learnMovedLastPoll.clear();
        detachLearnListener();
        return index;
    }

    int SynthHost::pollParameterLearn (juce::String& learnedName)
    {
        auto* instance = getPluginInstance();
        if (!learnArmed || instance == nullptr || learnSnapshot.empty())
            return -1;
        const auto& parameters = instance->getParameters();
        // The plug-in may now report a different number of parameters than at the start, so only
        // indices valid in both lists are compared.
        const size_t n = juce::jmin (learnSnapshot.size(), (size_t)parameters.size());
        if (learnNoisy.size() != n)
            learnNoisy.assign (n, false);
        if (learnMovedLastPoll.size() != n)
            learnMovedLastPoll.resize (n, 0);

        // The exchange takes the index and clears it in one step, so it is used once. It is
        // honoured even during the settling polls below.
        const int g = learnGestureIndex.exchange (-1);
        if (g >= 0 && g < parameters.size())
            return finishLearn (g, learnedName);

        // The first eight polls find parameters that move by themselves, such as modulated ones. A
        // value change picks nothing yet.
        if (learnPollCount < 8)
        {
            ++learnPollCount;
            for (size_t i = 0; i < n; ++i)
            {
                const float v = parameters[(int)i]->getValue();
                const bool moved = std::abs (v - learnSnapshot[i]) > 0.0005f;
                // Two moving polls in a row mark a parameter as noisy: 0.50, 0.51, 0.52 does, a
                // single jump from 0.50 to 0.80 does not.
                if (moved && learnMovedLastPoll[i] != 0)
                    learnNoisy[i] = true;
                learnMovedLastPoll[i] = moved ? 1 : 0;
                // The baseline follows the value while settling, so a jump made now is absorbed
                // and not found later.
                learnSnapshot[i] = v;
            }
            return -1;
        }
        for (size_t i = 0; i < n; ++i)
        {
            const float v = parameters[(int)i]->getValue();
            const float change = std::abs (v - learnSnapshot[i]);
            if (learnNoisy[i])
            {
                // A noisy parameter must jump by more than 0.2 between two polls, since its
                // baseline moves along each time.
                if (change > 0.2f)
                    return finishLearn ((int)i, learnedName);
                // Quiet parameters keep their old baseline, so slow moves add up: 0.50, 0.51, 0.53
                // is picked at the third value, 0.03 away.
                learnSnapshot[i] = v;
            }
            else if (change > 0.02f)
                return finishLearn ((int)i, learnedName);
        }
        return -1;
    }

    // Ends the learn and returns the index, or -1 with learnedName left as it was.
    int SynthHost::stopParameterLearn (juce::String& learnedName)
    {
        learnArmed = false;
        detachLearnListener();
        auto* instance = getPluginInstance();
        const auto clearLists = [this]
        {
            // Called only once the lists have been used, because the search below still reads the
            // snapshot and the noisy flags.
            learnSnapshot.clear();
            learnNoisy.clear();
            learnMovedLastPoll.clear();
        };
        if (instance == nullptr || learnSnapshot.empty())
        {
            clearLists();
            learnGestureIndex.store (-1);
            return -1;
        }
        const auto& parameters = instance->getParameters();
        const int g = learnGestureIndex.exchange (-1);
        if (g >= 0 && g < parameters.size())
        {
            learnedName = parameters[g]->getName (128);
            clearLists();
            return g;
        }
        int best = -1;
        float largest = 0.0f;
        const size_t n = juce::jmin (learnSnapshot.size(), (size_t)parameters.size());
        for (size_t i = 0; i < n; ++i)
        {
            // Noisy parameters are left out entirely here. The size check covers a stop before the
            // first poll, when learnNoisy is still empty.
            if (i < learnNoisy.size() && learnNoisy[i])
                continue;
            const float change = std::abs (parameters[(int)i]->getValue() - learnSnapshot[i]);
            // The first quiet parameter is taken even with no change, and ties keep the lower
            // index.
            if (best < 0 || change > largest)
            {
                best = (int)i;
                largest = change;
            }
        }
        clearLists();
        // Far finer than the 0.02 used while polling: a move of 0.01 is passed over there but
        // found here.
        if (best < 0 || largest <= 0.001f)
            return -1;
        learnedName = parameters[best]->getName (128);
        return best;
    }

    double SynthHost::parameterTextNumber (juce::AudioProcessorParameter& parameter, float normalised)
    {
        // Asks for the text at a given position, so the parameter itself need not be moved.
        return safefiles::decimalOf (parameter.getText (normalised, 32).trim());
    }

    //==============================================================================================
    bool SynthHost::isVitalHosted() const
    {
        return pluginNode != nullptr && description.name.toLowerCase().contains ("vital");
    }

    void SynthHost::readVitalStatus (VitalStatus& out)
    {
        out = {};
        if (!isVitalHosted())
            return;
        // Text that does not start with a digit counts as not found, so a later parameter with a
        // matching name can still fill the slot. The maximum is the larger of the two end texts,
        // which also covers a scale that runs downwards.
        const auto readNumber = [] (juce::AudioProcessorParameter& p, auto& value, auto& maximum) -> bool
        {
            const auto text = p.getCurrentValueAsText().trim();
            if (text.isEmpty() || !juce::CharacterFunctions::isDigit (text[0]))
                return false;
            using T = std::decay_t<decltype (value)>;
            value = (T)safefiles::decimalOf (text);
            maximum = (T)juce::jmax (safefiles::decimalOf (p.getText (0.0f, 32).trim()), safefiles::decimalOf (p.getText (1.0f, 32).trim()));
            return true;
        };
        for (auto* p : getPluginInstance()->getParameters())
        {
            const auto name = lowerName (*p);
            if (!out.mpeFound && isMpeSwitchName (name))
            {
                out.mpeFound = true;
                out.mpeEnabled = p->getValue() >= 0.5f;
            }
            else if (!out.voicesFound && isVoicesName (name))
                out.voicesFound = readNumber (*p, out.voices, out.voicesMax);
            else if (!out.bendRangeFound && isBendRangeName (name))
                out.bendRangeFound = readNumber (*p, out.bendRange, out.bendRangeMax);
        }
    }

    // Target is in displayed units. The plug-in's own text conversion is tried first and checked
    // by reading the text back; if it is off by more than 0.5, a bisection searches instead.
    bool SynthHost::setNormalisedForNumber (juce::AudioProcessorParameter& p, double target)
    {
        const auto at = [&] (float v) { return parameterTextNumber (p, v); };
        float v = p.getValueForText (juce::String ((int)std::lround (target)));
        if (std::abs (at (v) - target) > 0.5)
        {
            float lo = 0.0f, hi = 1.0f;
            const bool rising = at (1.0f) >= at (0.0f);
            for (int i = 0; i < 30; ++i)
            {
                const float mid = (lo + hi) * 0.5f;
                // Comparing with rising serves both directions. With target 8 and 16 shown at the
                // middle, a rising scale moves hi down and a falling one moves lo up.
                if ((target > at (mid)) == rising)
                    lo = mid;
                else
                    hi = mid;
            }
            v = std::abs (at (hi) - target) < std::abs (at (lo) - target) ? hi : lo;
        }
        // A target out of reach, such as 48 where the text ends at 32, returns false before
        // anything is set.
        if (std::abs (at (v) - target) > 0.5)
            return false;
        p.setValueNotifyingHost (v);
        return true;
    }

    bool SynthHost::setVitalVoices (int voices)
    {
        if (!isVitalHosted())
            return false;
        // The first matching name decides, even when the number cannot be set on it.
        for (auto* p : getPluginInstance()->getParameters())
            if (isVoicesName (lowerName (*p)))
                return setNormalisedForNumber (*p, voices);
        return false;
    }

    bool SynthHost::configureVitalMpe (int bendRange)
    {
        if (!isVitalHosted())
            return false;
        bool switched = false, rangeSet = false, rangeSeen = false;
        for (auto* p : getPluginInstance()->getParameters())
        {
            const auto name = lowerName (*p);
            if (!switched && isMpeSwitchName (name))
            {
                p->setValueNotifyingHost (1.0f);
                switched = true;
            }
            else if (!rangeSeen && isBendRangeName (name))
            {
                // Set whether or not the write succeeds, so later matches are not tried.
                rangeSeen = true;
                rangeSet = setNormalisedForNumber (*p, bendRange);
            }
        }
        // Reports the bend range only; a missing MPE switch does not show in the result.
        return rangeSet;
    }
} // namespace quillotone
