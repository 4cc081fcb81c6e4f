/*
 * Hosts one generator plug-in between message-thread operations and the audio callback, with a
 * spin lock that keeps the instance from being swapped while a block runs. Loading is
 * asynchronous: loadPluginFile requests an instance, and its completion installs it through
 * setGenerator unless the slot has ended or a newer load has begun. A fault caught during a block
 * only sets a flag; collectFault later takes the instance out and leaves a missing entry.
 * writeState saves either a live or a missing generator, and readState loads it again.
 */
#include "hosting/MidiGeneratorSlot.h"

#include "hosting/FaultGuard.h"
#include "hosting/LoadBreadcrumbs.h"
#include "hosting/PluginScan.h"

MidiGeneratorSlot::MidiGeneratorSlot() : alive (std::make_shared<std::atomic<bool>> (true)) {}

MidiGeneratorSlot::~MidiGeneratorSlot()
{
    // Creations still in flight must find the slot gone and discard what they made.
    alive->store (false);
    // Completions hold their own reference to the flag, so it stays readable after the slot is
    // gone.
    alive.reset();
    renderBuffer.setSize (0, 0);
    name.clear();
    file.clear();
    if (!faulted.load())
        editorHeld.release (std::move (generator));
    else
        (void)generator.release(); // a faulted plug-in is never freed
    onPluginChanging = nullptr;
}

void MidiGeneratorSlot::prepare (double rate, int blockSize)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    sampleRate = rate;
    // Raises small sizes, so a block size of 0 still gives a 16-sample buffer.
    maxBlockSize = std::max (16, blockSize);
    renderBuffer.setSize (2, maxBlockSize);
    renderBuffer.clear();
    if (generator != nullptr)
    {
        generator->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
        generator->prepareToPlay (sampleRate, maxBlockSize);
    }
    // Remembered even for an empty slot, so that setGenerator prepares a later instance at once.
    prepared = true;
}

void MidiGeneratorSlot::release()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    // A faulted plug-in gets no release call, but prepared is cleared all the same.
    if (generator != nullptr && !faulted.load())
        generator->releaseResources();
    prepared = false;
}

void MidiGeneratorSlot::setGenerator (std::unique_ptr<juce::AudioPluginInstance> instance,
                                      const juce::String& pluginName, const juce::String& pluginFile)
{
    // Runs before the lock is taken and while the old generator is still installed. The spin lock
    // is not recursive, so a callback that took it would hang if it were called inside.
    if (onPluginChanging)
        onPluginChanging();
    std::unique_ptr<juce::AudioPluginInstance> old;
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        old = std::move (generator);
        generator = std::move (instance);
        faulted.store (false);
        name = pluginName;
        file = pluginFile;
        missing = false;
        missingState = {};
        // Belongs to the previous plug-in. A restore has to set it again after this call.
        lastKnownState = {};
        // Before the first prepare() the instance is only stored; prepare() sets it up later.
        if (generator != nullptr && prepared)
        {
            generator->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
            generator->prepareToPlay (sampleRate, maxBlockSize);
        }
    }
    // Deleted outside the lock, so the audio thread is never kept waiting by a plug-in's teardown.
    editorHeld.release (std::move (old));
}

void MidiGeneratorSlot::loadPluginFile (const juce::String& pluginFile, juce::AudioPluginFormatManager& formats,
                                        std::function<void (bool, juce::String)> done)
{
    const auto found = quillotone::pluginscan::firstDescriptionIn (formats, pluginFile);
    // Here done runs before this function returns, and no load number is taken, so an earlier load
    // still in flight can complete.
    if (!found)
    {
        if (done)
            done (false, "No plugin found in " + pluginFile.fromLastOccurrenceOf ("\\", false, false));
        return;
    }
    // The newest request wins whatever order the creations complete in.
    const auto generation = ++loadGeneration;
    formats.createPluginInstanceAsync (
        *found, sampleRate > 0.0 ? sampleRate : 44100.0, maxBlockSize >= 1 ? maxBlockSize : 512,
        [this, pluginFile, generation, done = std::move (done), flag = alive] (std::unique_ptr<juce::AudioPluginInstance> instance,
                                                                             const juce::String& error)
        {
            // The order matters: the lambda owns the flag, but loadGeneration may be read only
            // once the flag shows that the slot still exists. With loads 1 and 2 in flight, load 1
            // finds the number 2 whenever it completes, and drops its instance without calling
            // done.
            if (!flag->load() || loadGeneration.load() != generation)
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
            instance->setPlayConfigDetails (2, 2, sampleRate, maxBlockSize);
            juce::PluginDescription d;
            // The name shown is the one the instance reports, while the file stays the path that
            // was asked for.
            instance->fillInPluginDescription (d);
            setGenerator (std::move (instance), d.name, pluginFile);
            // A newly loaded generator starts active; readState puts the saved bypass back in its
            // done callback.
            bypassed.store (false);
            if (done)
                done (true, {});
        });
}

void MidiGeneratorSlot::clear()
{
    if (generator == nullptr && name.isEmpty() && !missing)
        return;
    ++loadGeneration; // a load still in flight no longer fills the slot
    // setGenerator calls onPluginChanging itself, so the callback runs once on either branch.
    if (generator != nullptr)
        setGenerator (nullptr, {}, {});
    else
    {
        if (onPluginChanging)
            onPluginChanging();
        name = {};
        file = {};
    }
    missing = false;
    missingState = {};
    ++changeCount;
}

void MidiGeneratorSlot::collectFault()
{
    if (generator == nullptr || !faulted.load())
        return;
    if (onPluginChanging)
        onPluginChanging();
    {
        // Waits for a block in progress. Pointer and flag change under one lock, so the audio
        // thread finds either the flagged instance or an empty slot.
        const juce::SpinLock::ScopedLockType sl (lock);
        faultedInstances.push_back (generator.release());
        faulted.store (false);
    }
    quillotone::faultguard::keepCodeLoaded (faultedInstances.back()->getPluginDescription().fileOrIdentifier);
    quillotone::writeLoadBreadcrumb ("[MIDIGEN-AV] '" + name + "' faulted inside processBlock at " +
                                     quillotone::faultguard::describeAddress (quillotone::faultguard::lastFaultAddress.load()) +
                                     " - taken out, instance kept alive");
    missing = true;
    // The faulted plug-in is not asked for its state. What is kept dates from the last save or
    // restore, or is empty if there was neither since it was installed.
    missingState = lastKnownState;
    ++changeCount;
}

std::unique_ptr<juce::XmlElement> MidiGeneratorSlot::writeState()
{
    auto element = std::make_unique<juce::XmlElement> ("MidiGenerator");
    element->setAttribute ("bypass", bypassed.load() ? 1 : 0);
    const juce::SpinLock::ScopedLockType sl (lock);
    // A live plug-in is asked for its state. One that faulted but is not yet collected is written
    // with lastKnownState, a missing one with missingState, and an empty slot gives an element
    // with only the bypass attribute.
    if (generator != nullptr && !faulted.load())
    {
        element->setAttribute ("file", file);
        element->setAttribute ("name", name);
        juce::MemoryBlock state;
        generator->getStateInformation (state);
        // Kept as well as written, because collectFault falls back on it.
        lastKnownState = state.getSize() > 0 ? state.toBase64Encoding() : juce::String();
        element->setAttribute ("state", lastKnownState);
    }
    else if ((missing || generator != nullptr) && file.isNotEmpty())
    {
        // A missing (or faulted) generator is written back as the sketch had it.
        element->setAttribute ("file", file);
        element->setAttribute ("name", name);
        element->setAttribute ("state", missing ? missingState : lastKnownState);
    }
    return element;
}

void MidiGeneratorSlot::readState (const juce::XmlElement& element, juce::AudioPluginFormatManager& formats,
                                   std::function<void()> restored)
{
    // An absent or non-numeric attribute reads as 0, so the generator is not bypassed.
    const bool savedBypass = std::atoi (element.getStringAttribute ("bypass").toRawUTF8()) != 0;
    bypassed.store (savedBypass);
    // Clearing also takes a new load number, so a load begun earlier cannot land on top of the
    // restored slot.
    if (name.isNotEmpty() || generator != nullptr || missing)
        clear();
    const auto path = element.getStringAttribute ("file");
    const auto savedName = element.getStringAttribute ("name");
    const auto state = element.getStringAttribute ("state");
    // No file means that the slot was saved empty: only the bypass is taken over and restored is
    // not called.
    if (path.isEmpty())
        return;
    const auto keepMissing = [this, path, savedName, state]
    {
        missing = true;
        file = path;
        name = savedName;
        missingState = state;
    };
    // A path that does not exist here keeps its name and state for the next save, and no load is
    // started.
    if (!juce::File::isAbsolutePath (path) || !juce::File (path).exists())
    {
        keepMissing();
        return;
    }
    loadPluginFile (path, formats,
                    [this, state, savedBypass, restored, keepMissing] (bool ok, const juce::String&)
                    {
                        if (!ok)
                        {
                            keepMissing();
                            return;
                        }
                        juce::MemoryBlock block;
                        if (state.isNotEmpty() && block.fromBase64Encoding (state) && block.getSize() > 0)
                        {
                            // setGenerator has let go of the lock by the time done runs, so taking
                            // it here does not deadlock. It keeps the audio thread out while the
                            // state goes in.
                            const juce::SpinLock::ScopedLockType sl (lock);
                            generator->setStateInformation (block.getData(), (int)block.getSize());
                        }
                        // Refilled because setGenerator emptied it; a fault before the first save
                        // then still leaves the restored state to keep.
                        lastKnownState = state;
                        bypassed.store (savedBypass); // the load's completion cleared it
                        ++changeCount;
                        if (restored)
                            restored();
                    });
}

namespace fxchain
{
    void processMidiGenerator (MidiGeneratorSlot& slot, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead,
                               int numSamples) noexcept
    {
        if (slot.bypassed.load())
            return;
        // Never waits: when a message-thread operation holds the lock, this block's MIDI passes
        // through unchanged.
        if (!slot.lock.tryEnter())
            return;
        // The buffer's real size, not only the block size, bounds the view: a slot that was never
        // prepared has no buffer at all.
        const int capacity = std::min (slot.maxBlockSize, slot.renderBuffer.getNumSamples());
        if (slot.generator != nullptr && !slot.faulted.load() && numSamples >= 1 && numSamples <= capacity &&
            slot.renderBuffer.getNumChannels() >= 2)
        {
            // Refers to the render buffer's own memory, so nothing is allocated here. The audio
            // the generator writes is not read afterwards; its effect is on the MIDI buffer.
            juce::AudioBuffer<float> view (slot.renderBuffer.getArrayOfWritePointers(), 2, numSamples);
            view.clear();
            auto* generator = slot.generator.get();
            generator->setPlayHead (playHead);
            if (quillotone::faultguard::call ([&] { generator->processBlock (view, midi); }))
                slot.lastActivityTime.store (juce::Time::getMillisecondCounter());
            else
                slot.faulted.store (true); // skipped from now on; the message thread takes it out
        }
        // No scope guard releases the lock, so a return added between tryEnter and this line would
        // leave it held and shut the slot for good.
        slot.lock.exit();
    }

    int fxRowCount (const std::array<bool, 4>& filled) noexcept
    {
        int last = -1;
        for (int i = 0; i < 4; ++i)
            if (filled[(size_t)i])
                last = i;
        // Gaps count as rows: slots 0 and 2 filled gives last = 2 and 4 rows. None filled gives -1
        // + 2 = 1, and slot 3 filled gives 5, cut to 4.
        return juce::jlimit (1, 4, last + 2);
    }
} // namespace fxchain

bool hasActiveSlot (const std::array<std::uint8_t, 16>& activeFlags) noexcept
{
    for (auto f : activeFlags)
        if (f != 0)
            return true;
    return false;
}
