#include "hosting/MidiGeneratorSlot.h"

MidiGeneratorSlot::MidiGeneratorSlot() : alive (std::make_shared<std::atomic<bool>> (true)) {}

MidiGeneratorSlot::~MidiGeneratorSlot()
{
    // Creations still in flight must find the slot gone and discard what they made.
    alive->store (false);
    alive.reset();
    renderBuffer.setSize (0, 0);
    name.clear();
    file.clear();
    generator.reset();
    onChange = nullptr;
}

void MidiGeneratorSlot::prepare (double rate, int blockSize)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    sampleRate = rate;
    maxBlockSize = std::max (16, blockSize);
    renderBuffer.setSize (2, maxBlockSize);
    renderBuffer.clear();
    if (generator != nullptr)
    {
        generator->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
        generator->prepareToPlay (sampleRate, maxBlockSize);
    }
    prepared = true;
}

void MidiGeneratorSlot::release()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    if (generator != nullptr)
        generator->releaseResources();
    prepared = false;
}

void MidiGeneratorSlot::setGenerator (std::unique_ptr<juce::AudioPluginInstance> instance,
                                      const juce::String& pluginName, const juce::String& pluginFile)
{
    if (onChange)
        onChange();
    std::unique_ptr<juce::AudioPluginInstance> old;
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        old = std::move (generator);
        generator = std::move (instance);
        name = pluginName;
        file = pluginFile;
        if (generator != nullptr && prepared)
        {
            generator->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
            generator->prepareToPlay (sampleRate, maxBlockSize);
        }
    }
    // Deleted outside the lock, so the audio thread is never kept waiting by a plug-in's teardown.
    old.reset();
}

namespace fxchain
{
    void processMidiGenerator (MidiGeneratorSlot& slot, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead,
                               int numSamples) noexcept
    {
        if (slot.bypassed.load())
            return;
        if (!slot.lock.tryEnter())
            return;
        // The buffer's real size, not only the block size, bounds the view: a slot that was never
        // prepared has no buffer at all.
        const int capacity = std::min (slot.maxBlockSize, slot.renderBuffer.getNumSamples());
        if (slot.generator != nullptr && numSamples >= 1 && numSamples <= capacity &&
            slot.renderBuffer.getNumChannels() >= 2)
        {
            juce::AudioBuffer<float> view (slot.renderBuffer.getArrayOfWritePointers(), 2, numSamples);
            view.clear();
            slot.generator->setPlayHead (playHead);
            slot.generator->processBlock (view, midi);
            slot.lastRenderMs.store (juce::Time::getMillisecondCounter());
        }
        slot.lock.exit();
    }

    int fxRowCount (const std::array<bool, 4>& filled) noexcept
    {
        int last = -1;
        for (int i = 0; i < 4; ++i)
            if (filled[(size_t)i])
                last = i;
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
