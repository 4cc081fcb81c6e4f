/*
 * Runs the slots' plug-ins in series on the audio thread while the message thread loads, clears,
 * swaps and learns them. A load goes from loadSlot through an asynchronous creation to
 * installLoaded, which prepares the instance before a short hold of the chain lock makes it
 * visible to process. When process marks a slot as faulted, the timer finds the mark in
 * collectFaultedSlots and turns the slot into a missing entry. Learn listeners sit on live
 * plug-ins, so detachLearn has to run before a plug-in is taken out or replaced.
 */
#include "hosting/FxChain.h"

#include "hosting/FaultGuard.h"
#include "hosting/LoadBreadcrumbs.h"
#include "hosting/PluginScan.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    FxChain::FxChain() : aliveFlag (std::make_shared<std::atomic<bool>> (true)) {}

    FxChain::~FxChain()
    {
        // Creations still in flight find the chain gone and destroy what they made.
        aliveFlag->store (false);
        // The timer and the learn listeners go before the plug-ins do: stopLearn calls
        // removeListener on the remembered targets, which must still exist at that point.
        stopTimer();
        stopLearn();
        onSlotChanging = nullptr;
        onSlotMissing = nullptr;
        for (auto& s : slots)
            editorHeld.release (std::move (s.plugin));
        // faultedInstances are left alone on purpose: a plug-in that faulted is never run or freed.
    }

    // With an empty name, "C:\Fx\Big.Verb.dll" becomes "Big.Verb.dll" and then "Big.Verb". A text
    // without a separator passes through both cuts whole.
    juce::String FxChain::displayNameFor (const juce::String& name, const juce::String& file)
    {
        if (name.isNotEmpty())
            return name;
        // Split on both separators, so a sketch saved on Windows shows the same name here.
        auto base = file.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
        // Only the last dot counts, and one at position 0 is kept, so ".verb" does not turn into
        // an empty name.
        const int dot = base.lastIndexOfChar ('.');
        if (dot > 0)
            base = base.substring (0, dot);
        return base;
    }

    void FxChain::prepareToPlay (double rate, int size)
    {
        // Comes before the lock because it allocates, and before any block is processed because
        // the guard in process relies on the installed handlers.
        faultguard::prepare();
        lockChain();
        sampleRate = rate;
        // A host size of 8 is raised to 16. This value is also the limit process checks: a longer
        // block gets no effects, only the two gains.
        blockSize = std::max (16, size);
        if (dryBuffer.getNumChannels() != 2 || dryBuffer.getNumSamples() != blockSize)
            dryBuffer.setSize (2, blockSize);
        dryBuffer.clear();
        // Reserves room up front so that adding a usual block's events on the audio thread need
        // not allocate.
        fxMidi.ensureSize (65536);
        for (auto& s : slots)
            if (s.plugin != nullptr)
            {
                s.plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
                s.plugin->prepareToPlay (sampleRate, blockSize);
            }
        // From here on installLoaded prepares a new plug-in itself; one installed earlier was
        // prepared by the loop above.
        prepared = true;
        unlockChain();
    }

    void FxChain::releaseResources()
    {
        // The lock keeps process out of a plug-in while its resources go. A slot marked as faulted
        // is skipped, since its code must not be entered again.
        lockChain();
        for (auto& s : slots)
            if (s.plugin != nullptr && !s.faulted.load())
                s.plugin->releaseResources();
        prepared = false;
        unlockChain();
    }

    // Reads only atomics, so it needs no chain lock.
    bool FxChain::anySlotReceivesMidi() const noexcept
    {
        for (const auto& s : slots)
            if (s.recvMidi.load() && !s.bypass.load())
                return true;
        return false;
    }

    // Works in place: each slot's output is the next slot's input. The generator gain comes before
    // the lock attempt and the master gain after it, so both apply even when the slots are
    // skipped.
    void FxChain::process (juce::AudioBuffer<float>& buffer, juce::AudioPlayHead* playHead,
                           const juce::MidiBuffer* midi) noexcept
    {
        const int n = buffer.getNumSamples();
        if (const float in = generatorGain.load(); in != 1.0f)
            buffer.applyGain (0, n, in);

        if (chainLock.tryLock())
        {
            // The plug-ins see at most the first two channels; further ones get the input and
            // output gains alone.
            const int c = std::min (buffer.getNumChannels(), 2);
            // Both limits matter: the plug-ins were prepared for blockSize samples, and the dry
            // copy has to fit into dryBuffer.
            if (n <= blockSize && n <= dryBuffer.getNumSamples() && c >= 1)
            {
                for (auto& s : slots)
                {
                    auto* plugin = s.plugin.get();
                    if (plugin == nullptr || s.bypass.load() || s.faulted.load())
                        continue;
                    const float m = s.mix.load(), g = s.gain.load();
                    // A mix of 0.999 or more counts as fully wet and saves the dry copy. The copy
                    // must be taken before processBlock, which overwrites the buffer.
                    const bool blend = m < 0.999f;
                    if (blend)
                        for (int i = 0; i < c; ++i)
                            dryBuffer.copyFrom (i, 0, buffer, i, 0, n); // a cleared input stays marked clear

                    plugin->setPlayHead (playHead);
                    // Cleared for each slot, so MIDI that one plug-in leaves behind does not reach
                    // the next. A slot without the MIDI option gets an empty buffer.
                    fxMidi.clear();
                    if (midi != nullptr && s.recvMidi.load())
                        fxMidi.addEvents (*midi, 0, -1, 0);

                    // Refers to the caller's samples without copying them. Asking for the write
                    // pointers also drops the buffer's "cleared" mark, so later gain and mix steps
                    // do not skip what the plug-in wrote.
                    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), c, n);
                    const bool returned = faultguard::call ([&] { plugin->processBlock (view, fxMidi); });
                    if (!returned)
                    {
                        // What it left in the block is not to be heard; the message thread takes it out.
                        s.faulted.store (true);
                        for (int i = 0; i < c; ++i)
                            buffer.clear (i, 0, n);
                        // The slots after it still run, on silence, so their tails go on. Mix and
                        // gain of the faulted slot are left out.
                        continue;
                    }
                    if (blend)
                        for (int i = 0; i < c; ++i)
                        {
                            // With a mix of 0.25 the result is 0.25 of the plug-in's output plus
                            // 0.75 of the dry copy. The slot gain follows and scales both parts.
                            buffer.applyGain (i, 0, n, m);
                            buffer.addFrom (i, 0, dryBuffer, i, 0, n, 1.0f - m);
                        }
                    if (g != 1.0f)
                        for (int i = 0; i < c; ++i)
                            buffer.applyGain (i, 0, n, g);
                }
            }
            chainLock.unlock();
        }

        if (const float out = masterGain.load(); out != 1.0f)
            buffer.applyGain (0, n, out);
    }

    // Reports through done with a message when it fails. A bad index or a file without a plug-in
    // calls done before this function returns, so a caller must have its own state ready
    // beforehand.
    void FxChain::loadSlot (int slot, const juce::String& file, juce::AudioPluginFormatManager& formats,
                            std::function<void (bool, juce::String)> done)
    {
        if (!isSlotIndex (slot))
        {
            if (done)
                done (false, "bad slot");
            return;
        }
        const auto found = pluginscan::firstDescriptionIn (formats, file);
        if (!found)
        {
            if (done)
                done (false, "No plugin found in " + file.fromLastOccurrenceOf ("\\", false, false));
            return;
        }

        // Taken only once a description was found, so a failed lookup does not cancel an earlier
        // load in flight. If two loads get 1 and 2, the completion holding 1 finds 2 stored and
        // gives up, whichever finishes first.
        const auto generation = ++slotGenerations[(size_t)slot];
        // The lambda holds its own reference to the alive flag, which therefore outlives the
        // chain. The flag has to be tested first, because reading slotGenerations already goes
        // through this.
        formats.createPluginInstanceAsync (
            *found, sampleRate > 0.0 ? sampleRate : 44100.0, blockSize >= 1 ? blockSize : 512,
            [this, slot, file, generation, done = std::move (done), alive = aliveFlag] (
                std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error)
            {
                // Overtaken by a newer load of this slot, or the chain is gone: nothing to report.
                if (!alive->load() || slotGenerations[(size_t)slot].load() != generation)
                {
                    instance.reset();
                    return;
                }
                if (instance == nullptr)
                {
                    if (done)
                        done (false, error);
                    return;
                }
                installLoaded (slot, std::move (instance), file);
                if (done)
                    done (true, {});
            });
    }

    // The slow work, configuring for stereo and preparing, happens while the audio thread cannot
    // see the instance yet. The lock then covers just the pointer exchange and the fault mark,
    // which belonged to the old plug-in.
    void FxChain::installLoaded (int slot, std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& file)
    {
        instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        if (prepared)
        {
            instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
            instance->prepareToPlay (sampleRate, blockSize);
        }
        // The listener comes off and onSlotChanging is called while the old plug-in is still in
        // the slot, so both can reach it.
        detachLearn (slot);
        if (onSlotChanging)
            onSlotChanging (slot);
        auto& s = slots[(size_t)slot];
        std::unique_ptr<juce::AudioPluginInstance> old;
        lockChain();
        old = std::move (s.plugin);
        s.plugin = std::move (instance);
        s.faulted.store (false);
        unlockChain();
        // Destroyed after the lock, so the audio thread never waits for a plug-in's teardown.
        editorHeld.release (std::move (old));

        juce::PluginDescription d;
        s.plugin->fillInPluginDescription (d);
        s.name = d.name;
        s.file = file;
        s.missing = false;
        s.restoring = false;
        s.savedState = {};
        s.lastKnownState = {};
        // A fresh plug-in starts with neutral settings. A restore therefore has to apply its saved
        // ones again after this, which it does in the done callback that runs next.
        s.bypass.store (false);
        s.recvMidi.store (false);
        s.mix.store (1.0f);
        s.gain.store (1.0f);
        ++version;
        // The 50 ms timer looks for fault marks. It stops itself when no plug-in is left, so an
        // install has to start it again.
        if (!isTimerRunning())
            startTimer (50);
    }

    // The fault mark goes in the same hold as the instance; otherwise it would stay on the empty
    // slot. The index is not checked here.
    std::unique_ptr<juce::AudioPluginInstance> FxChain::takeOut (int slot)
    {
        auto& s = slots[(size_t)slot];
        lockChain();
        auto old = std::move (s.plugin);
        s.faulted.store (false);
        unlockChain();
        return old;
    }

    // Also cancels a restore that has no plug-in yet. Bypass, mix, gain and the MIDI option keep
    // their values until the next install or restore sets them.
    void FxChain::clearSlot (int slot)
    {
        if (!isSlotIndex (slot))
            return;
        // A load still in flight for this slot is dropped when it completes.
        ++slotGenerations[(size_t)slot];
        detachLearn (slot);
        if (onSlotChanging)
            onSlotChanging (slot);
        editorHeld.release (takeOut (slot));
        auto& s = slots[(size_t)slot];
        s.name = {};
        s.file = {};
        s.savedState = {};
        s.lastKnownState = {};
        s.missing = false;
        s.restoring = false;
        ++version;
    }

    void FxChain::swapSlotsLocked (int a, int b)
    {
        if (!isSlotIndex (a) || !isSlotIndex (b) || a == b)
            return;
        auto& x = slots[(size_t)a];
        auto& y = slots[(size_t)b];
        // Two steps, not one atomic swap: with p at 0.3 and q at 0.8, p takes 0.8 and hands back
        // 0.3 for q. The chain lock keeps process from seeing the moment between them.
        const auto swapAtomic = [] (auto& p, auto& q) { q.store (p.exchange (q.load())); };
        // Strings exchange their pointers only: nothing here allocates while the lock is held.
        lockChain();
        std::swap (x.plugin, y.plugin);
        // A fault belongs to its instance: left behind, the audio thread would run a faulted plug-in
        // again in its new slot and skip the sound one in the old.
        swapAtomic (x.faulted, y.faulted);
        swapAtomic (x.bypass, y.bypass);
        swapAtomic (x.mix, y.mix);
        swapAtomic (x.gain, y.gain);
        x.name.swapWith (y.name);
        x.file.swapWith (y.file);
        x.savedState.swapWith (y.savedState);
        x.lastKnownState.swapWith (y.lastKnownState);
        // A missing entry travels with its name and saved state, or the next save would drop it.
        std::swap (x.missing, y.missing);
        unlockChain();
        ++version;
    }

    // Leaves bypass, mix, gain and MIDI alone, so they are saved with the entry. The arguments may
    // be the slot's own strings, as in collectFaultedSlots, so the entry must not be emptied
    // before they are read.
    void FxChain::makeMissing (int slot, const juce::String& file, const juce::String& name, const juce::String& state)
    {
        auto& s = slots[(size_t)slot];
        s.missing = true;
        s.file = file;
        s.name = name;
        s.savedState = state;
        if (onSlotMissing)
            onSlotMissing (slot, displayNameFor (name, file));
        ++version;
    }

    void FxChain::collectFaultedSlots()
    {
        bool anyPlugin = false;
        for (int i = 0; i < numSlots; ++i)
        {
            auto& s = slots[(size_t)i];
            if (s.plugin != nullptr && s.faulted.load())
            {
                detachLearn (i);
                if (onSlotChanging)
                    onSlotChanging (i);
                lockChain();
                // release() gives up ownership without running the destructor; the list holds
                // plain pointers for the same reason.
                faultedInstances.push_back (s.plugin.release());
                s.faulted.store (false);
                unlockChain();
                faultguard::keepCodeLoaded (faultedInstances.back()->getPluginDescription().fileOrIdentifier);
                writeLoadBreadcrumb ("[FX-AV] '" + s.name + "' in slot " + juce::String (i) + " faulted inside processBlock at " +
                                     faultguard::describeAddress (faultguard::lastFaultAddress.load()) +
                                     " - taken out, instance kept alive");
                // The entry stays, so a save still names the plug-in with its last known state.
                makeMissing (i, s.file, s.name, s.lastKnownState);
            }
            // Evaluated after the removal, so a slot emptied in this pass no longer keeps the
            // timer going.
            anyPlugin = anyPlugin || s.plugin != nullptr;
        }
        if (!anyPlugin)
            stopTimer();
    }

    void FxChain::LearnGesture::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
    {
        if (code == nullptr)
            return;
        int expected = -1;
        // Succeeds only while the code is still -1, so later gestures change nothing until it is
        // taken or reset. Parameter 17 of slot 2 gives 200017.
        code->compare_exchange_strong (expected, slot * 100000 + parameterIndex);
    }

    void FxChain::startLearn()
    {
        learnArmed = true;
        learnPolls = 0;
        learnGestureCode.store (-1);
        for (int i = 0; i < numSlots; ++i)
        {
            // Takes off the listener of an earlier learn, so starting again while armed is fine.
            detachLearn (i);
            auto& snapshot = learnSnapshots[(size_t)i];
            snapshot.clear();
            learnJittery[(size_t)i].clear();
            if (auto* plugin = slots[(size_t)i].plugin.get())
            {
                for (auto* parameter : plugin->getParameters())
                    snapshot.push_back (parameter->getValue());
                learnJittery[(size_t)i].assign (snapshot.size(), false);
                learnGestures[(size_t)i].code = &learnGestureCode;
                learnGestures[(size_t)i].slot = i;
                plugin->addListener (&learnGestures[(size_t)i]);
                // Kept for removing the listener later and for pollLearn to notice that the slot
                // now holds another plug-in.
                learnTargets[(size_t)i] = plugin;
            }
        }
    }

    void FxChain::stopLearn()
    {
        learnArmed = false;
        for (int i = 0; i < numSlots; ++i)
        {
            detachLearn (i);
            learnSnapshots[(size_t)i].clear();
            learnJittery[(size_t)i].clear();
        }
        learnGestureCode.store (-1);
    }

    int FxChain::pollLearn()
    {
        if (!learnArmed)
            return -1;
        const bool listening = learnPolls < 8;
        if (listening)
            ++learnPolls;
        for (int i = 0; i < numSlots; ++i)
        {
            auto* plugin = slots[(size_t)i].plugin.get();
            auto& snapshot = learnSnapshots[(size_t)i];
            auto& jittery = learnJittery[(size_t)i];
            // A slot whose plug-in went or changed since the start keeps no valid snapshot.
            if (plugin == nullptr || plugin != learnTargets[(size_t)i])
                continue;
            const auto& parameters = plugin->getParameters();
            // The parameter count may differ from that at the start; only those present in both
            // are compared.
            const size_t n = std::min (snapshot.size(), (size_t)parameters.size());
            for (size_t p = 0; p < n; ++p)
            {
                const float v = parameters[(int)p]->getValue();
                const float change = std::abs (v - snapshot[p]);
                if (listening)
                {
                    if (change > 0.0005f)
                        jittery[p] = true;
                    // Following the value makes each of the first eight polls compare with the one
                    // before, so a steady drift is seen as movement.
                    snapshot[p] = v;
                }
                else if (jittery[p])
                    snapshot[p] = v;
                else if (change > 0.02f)
                    return i * 100000 + (int)p;
            }
        }
        return -1;
    }

    // Does nothing to a slot without a target, so it may be called repeatedly.
    void FxChain::detachLearn (int slot)
    {
        auto& target = learnTargets[(size_t)slot];
        if (target != nullptr)
            target->removeListener (&learnGestures[(size_t)slot]);
        target = nullptr;
        learnGestures[(size_t)slot].code = nullptr;
    }

    // ---- FxChainTarget ----
    bool FxChain::slotHasPlugin (int slot) const noexcept
    {
        // The index test must come first, as it protects the array access. The plug-in pointer is
        // not atomic, which is why callers hold the slot lock.
        return isSlotIndex (slot) && slots[(size_t)slot].plugin != nullptr && !slots[(size_t)slot].faulted.load();
    }

    bool FxChain::isSlotBypassed (int slot) const noexcept
    {
        return isSlotIndex (slot) && slots[(size_t)slot].bypass.load();
    }

    int FxChain::getSlotParameterCount (int slot) const noexcept
    {
        return slotHasPlugin (slot) ? slots[(size_t)slot].plugin->getParameters().size() : 0;
    }

    void FxChain::setSlotParameter (int slot, int index, float value) noexcept
    {
        if (!slotHasPlugin (slot))
            return;
        const auto& parameters = slots[(size_t)slot].plugin->getParameters();
        // An index outside the list is ignored. setValue sets the parameter without notifying the
        // host, unlike setValueNotifyingHost.
        if (index >= 0 && index < parameters.size())
            parameters[index]->setValue (juce::jlimit (0.0f, 1.0f, value));
    }

    int FxChain::getSlotLatencySamples (int slot) const noexcept
    {
        // Bypass is not considered: a bypassed slot still reports its plug-in's latency.
        return slotHasPlugin (slot) ? slots[(size_t)slot].plugin->getLatencySamples() : 0;
    }

    void FxChain::setSlotMix (int slot, float mix) noexcept
    {
        // Needs no plug-in in the slot.
        if (isSlotIndex (slot))
            slots[(size_t)slot].mix.store (juce::jlimit (0.0f, 1.0f, mix));
    }
} // namespace quillotone
