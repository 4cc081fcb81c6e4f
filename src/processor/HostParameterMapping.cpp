/*
 * Routes values from the host's parameter slots to whatever each slot is mapped to: an FX slot's
 * mix, a parameter of an FX plugin, a parameter of the hosted synth, or a control of the built-in
 * synth. The owner number picks the FX slot or the instrument, and the target number picks the
 * control inside it. Built-in synth values that arrive off the message thread wait in one atomic
 * cell per target until applyPendingSynthValues collects them. The same class adds up plugin
 * latency and passes it to the host when the total changes.
 */
#include "processor/HostParameterMapping.h"

#include "instruments/synth/BuiltInSynth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace quillotone
{
    namespace
    {
        // Indexed by target number. Targets 13 to 17 have no name here, yet the value conversion
        // and the setter switch below handle them.
        constexpr const char* targetNames[numBuiltInSynthTargets] = {
            "Cutoff", "Resonance", "Attack",  "Decay",   "Sustain",   "Release",     "Detune",
            "Level",  "Macro 1",   "Macro 2", "Macro 3", "Macro 4",   "Glide",       "",
            "",       "",          "",        "",        "Vel Range", "Vel > Cutoff"};

        // Each row is slot, then target. The two agree up to 12; slots 13 and 14 then skip the
        // unnamed targets and take 18 and 19.
        constexpr DefaultMappingRow defaultRows[] = {{0, 0},   {1, 1},   {2, 2},   {3, 3},   {4, 4},
                                                     {5, 5},   {6, 6},   {7, 7},   {8, 8},   {9, 9},
                                                     {10, 10}, {11, 11}, {12, 12}, {13, 18}, {14, 19}};

    } // namespace

    juce::String builtInSynthTargetName (int target)
    {
        return target >= 0 && target < numBuiltInSynthTargets ? juce::String (targetNames[target]) : juce::String();
    }

    // Turns a slot value of 0 to 1 into the control's own unit. Squared curves give the short
    // times finer steps: 0.5 becomes 8 for targets 2, 3 and 5, but 0.5 for glide. Targets without
    // a case pass through unchanged.
    double builtInSynthTargetValue (int target, double v) noexcept
    {
        switch (target)
        {
            case 0:
                // Halfway gives about 632 Hz, the geometric middle of the range.
                return 20.0 * std::pow (1000.0, v); // 20 Hz .. 20 kHz, even per octave
            case 2:
            case 3:
            case 5:
                return v * v * 32.0;
            case 6:
                return v * 100.0;
            case 7:
                // Runs from -60 dB at 0 to +6 dB at 1.
                return v * 66.0 - 60.0;
            case 12:
                return v * v * 2.0;
            case 13:
                // Bipolar: 0 gives -4, 0.5 gives no modulation and 1 gives +4.
                return (2.0 * v - 1.0) * 4.0;
            case 14:
            case 15:
            case 17:
                return v * v * 4.0;
            case 19:
                return v * 3.0;
            default:
                return v;
        }
    }

    // Converts the value and calls the matching setter; an unknown target does nothing. The
    // setters take the synthesizer's writer lock, so the audio thread must go through the pending
    // cells instead.
    void applyBuiltInSynthTarget (BuiltInSynth& s, int target, double v)
    {
        const double x = builtInSynthTargetValue (target, v);
        switch (target)
        {
            case 0:
                s.setFilterCutoff (x);
                break;
            case 1:
                s.setFilterResonance (x);
                break;
            case 2:
                s.setAttack (x);
                break;
            case 3:
                s.setDecay (x);
                break;
            case 4:
                s.setSustain (x);
                break;
            case 5:
                s.setRelease (x);
                break;
            case 6:
                s.setDetune (x, 0);
                break;
            case 7:
                s.setLevelDb ((float)x);
                break;
            case 8:
            case 9:
            case 10:
            case 11:
                // Targets 8 to 11 become macro indices 0 to 3.
                s.setMacro (target - 8, x);
                break;
            case 12:
                s.setGlide (x);
                break;
            case 13:
                s.setFilterEnvAmount (x);
                break;
            case 14:
                s.setFilterEnvAttack (x);
                break;
            case 15:
                s.setFilterEnvDecay (x);
                break;
            case 16:
                s.setFilterEnvSustain (x);
                break;
            case 17:
                s.setFilterEnvRelease (x);
                break;
            case 18:
                s.setVelocityAmount (x);
                break;
            case 19:
                s.setVelocityToCutoff (x);
                break;
            default:
                break;
        }
    }

    std::span<const DefaultMappingRow> defaultMappingTable() noexcept
    {
        return defaultRows;
    }

    HostParameterMapping::HostParameterMapping (std::span<MappableParameter* const> s, MappingHost& h) : host (h)
    {
        for (size_t i = 0; i < slots.size() && i < s.size(); ++i)
            slots[i] = s[i];
        // NaN marks an empty cell, since every real value, 0 included, must stay distinguishable
        // from nothing waiting.
        for (auto& v : pendingSynthValues)
            v.store (std::numeric_limits<float>::quiet_NaN());
        // JUCE timers need a message manager, so none is started in a program that runs without
        // one.
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            pendingSynthTimer.startTimerHz (30);
    }

    namespace
    {
        // Lock-free (MessageManager::isThisTheMessageThread takes a mutex, which the audio thread must not).
        bool onMessageThread() noexcept
        {
            auto* mm = juce::MessageManager::getInstanceWithoutCreating();
            return mm != nullptr && mm->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
        }
    } // namespace

    void HostParameterMapping::applyPendingSynthValues()
    {
        // The flag is cleared before the cells are read. A writer stores its value first and the
        // flag second, so a value arriving during the sweep is either taken now or raises the flag
        // for the next one.
        if (!synthValuesPending.exchange (false))
            return;
        auto* s = synth.load();
        for (int target = 0; target < numBuiltInSynthTargets; ++target)
        {
            // Taking the value and emptying the cell is one atomic step. Of several values written
            // between sweeps only the last is left, and with no synth present the value is
            // discarded.
            const float v = pendingSynthValues[(size_t)target].exchange (std::numeric_limits<float>::quiet_NaN());
            if (s != nullptr && !std::isnan (v))
                applyBuiltInSynthTarget (*s, target, v);
        }
    }

    MappableParameter* HostParameterMapping::getMappableParameter (int slot) const noexcept
    {
        return slot >= 0 && slot < numMappableParameters ? slots[(size_t)slot] : nullptr;
    }

    void HostParameterMapping::announce (MappableParameter& p)
    {
        // The host re-reads the value and the changed name.
        p.sendValueChangedMessageToListeners (static_cast<juce::AudioProcessorParameter&> (p).getValue());
        host.announceParameterInfoChanged();
    }

    void HostParameterMapping::mapParameter (int slot, int target, const juce::String& name, int owner)
    {
        if (auto* p = getMappableParameter (slot))
        {
            // The mapping is changed before the announcement, so a host that asks for the name at
            // once gets the new one.
            p->setMapping (target, name, owner);
            announce (*p);
        }
    }

    void HostParameterMapping::unmapParameter (int slot)
    {
        if (auto* p = getMappableParameter (slot))
        {
            // Target -1 means free: applyParameterValue ignores such a slot and mapFxMix may claim
            // it.
            p->setMapping (-1, {}, hostedOrBuiltInOwner);
            announce (*p);
        }
    }

    void HostParameterMapping::clearParamMappings()
    {
        for (auto* p : slots)
            if (p != nullptr && p->getTarget() >= 0)
                p->setMapping (-1, {}, hostedOrBuiltInOwner);

        for (const auto& row : defaultRows)
        {
            auto* p = getMappableParameter (row.slot);
            // An FX-mix mapping survives a reset; the default row then gives way rather than drop it.
            if (p == nullptr || p->getTarget() == fxMixTarget)
                continue;
            p->setMapping (row.target, builtInSynthTargetName (row.target), hostedOrBuiltInOwner);
            announce (*p);
        }
    }

    // Returns the slot that carries this FX slot's mix. An existing mapping is reused with its old
    // label; otherwise the first free slot is taken, and -1 means none was free.
    int HostParameterMapping::mapFxMix (int fxSlot, const juce::String& name)
    {
        for (auto* p : slots)
            if (p != nullptr && p->getTarget() == fxMixTarget && p->getTargetKind() == fxSlot)
                return p->getSlotIndex();

        for (auto* p : slots)
        {
            if (p == nullptr || p->getTarget() != -1)
                continue;
            // An empty name falls back to the one-based number: fxSlot 1 gives "FX 2 Mix".
            const auto label = (name.isNotEmpty() ? name : "FX " + juce::String (fxSlot + 1)) + " Mix";
            p->setMapping (fxMixTarget, label, fxSlot);
            announce (*p);
            return p->getSlotIndex();
        }
        return -1;
    }

    void HostParameterMapping::applyParameterValue (int slot, float v) noexcept
    {
        auto* p = getMappableParameter (slot);
        if (p == nullptr)
            return;
        const int target = p->getTarget();
        const int owner = p->getTargetKind();
        if (target == -1)
            return;

        // An owner within the chain's range is an FX slot index.
        if (owner >= 0 && owner < FxChainTarget::numSlots)
        {
            auto* fx = fxChain.load();
            if (fx == nullptr)
                return;
            if (target == fxMixTarget)
            {
                // The mix is set without the slot lock, so unlike a plugin parameter it is not
                // dropped while the chain runs.
                fx->setSlotMix (owner, std::clamp (v, 0.0f, 1.0f));
                return;
            }
            if (target < 0)
                return;
            auto& lock = fx->getSlotLock();
            if (!lock.tryLock())
                return; // the audio thread is running the chain: this value is dropped
            // Checked under the lock, because a mapping can outlive the plugin it was made for and
            // its index may no longer exist.
            if (fx->slotHasPlugin (owner) && target < fx->getSlotParameterCount (owner))
                fx->setSlotParameter (owner, target, v);
            lock.unlock();
            return;
        }

        if (owner != hostedOrBuiltInOwner || target < 0)
            return;
        // A hosted synth takes precedence: target 5 is then its parameter 5, and the built-in
        // synth's release is left alone even if that index is out of range.
        if (auto* hosted = hostedSynth.load())
        {
            if (target < hosted->getParameterCount())
                hosted->setParameter (target, v);
            return;
        }
        if (host.getRequestedInstrumentKind() != 0 && target < numBuiltInSynthTargets)
            if (auto* s = synth.load())
            {
                auto& pending = pendingSynthValues[(size_t)target];
                if (onMessageThread())
                {
                    // A value still waiting from another thread is older than this one.
                    pending.store (std::numeric_limits<float>::quiet_NaN());
                    applyBuiltInSynthTarget (*s, target, v);
                }
                else
                {
                    // The setters take the synthesizer's writer lock: never on the audio thread.
                    pending.store (v);
                    // Raised after the value is stored, so a sweep that sees the flag also finds
                    // the value.
                    synthValuesPending.store (true);
                }
            }
    }

    // Call with the slot lock held, as both callers do. Empty and bypassed slots add nothing and
    // negative figures count as 0: 64, a bypassed 128 and 32 give 96.
    std::uint32_t HostParameterMapping::sumChainLatency (FxChainTarget& fx) const noexcept
    {
        std::uint32_t sum = 0;
        for (int i = 0; i < FxChainTarget::numSlots; ++i)
            if (fx.slotHasPlugin (i) && !fx.isSlotBypassed (i))
                sum += (std::uint32_t)std::max (fx.getSlotLatencySamples (i), 0);
        return sum;
    }

    void HostParameterMapping::updateFxChainLatency()
    {
        if (auto* fx = fxChain.load())
        {
            auto& lock = fx->getSlotLock();
            // Waits for the lock, unlike reportLatency, so the new sum is certain to be taken. It
            // is released before reportLatency tries the same lock.
            lock.lockSpinningThenYielding();
            chainLatency.store (sumChainLatency (*fx));
            lock.unlock();
        }
        else
        {
            chainLatency.store (0);
        }
        reportLatency();
    }

    void HostParameterMapping::reportLatency()
    {
        if (auto* fx = fxChain.load())
        {
            auto& lock = fx->getSlotLock();
            // If the lock is busy, the last stored sum is used instead of waiting.
            if (lock.tryLock())
            {
                chainLatency.store (sumChainLatency (*fx));
                lock.unlock();
            }
        }
        else
        {
            chainLatency.store (0);
        }

        std::uint32_t total = chainLatency.load();
        if (includeHostedLatency.load())
            if (auto* hosted = hostedSynth.load())
                total += (std::uint32_t)std::max (hosted->getLatencySamples(), 0);

        if (total == lastReportedTotal)
            return;
        lastReportedTotal = total;
        // Spares the host a call when it already reports this number.
        if ((int)total != host.getReportedLatencySamples())
            host.setReportedLatencySamples ((int)total);
    }
} // namespace quillotone
