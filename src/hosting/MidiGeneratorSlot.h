#pragma once

#include "hosting/EditorHeldInstances.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The FX chain's MIDI generator slot: a hosted plug-in that may rewrite the block's MIDI before the
// play engine runs. The audio thread only ever tries the slot's lock once per block; message-thread
// operations (load, unload, prepare, release) wait for it.
struct MidiGeneratorSlot
{
    MidiGeneratorSlot();
    ~MidiGeneratorSlot();
    MidiGeneratorSlot (const MidiGeneratorSlot&) = delete;
    MidiGeneratorSlot& operator= (const MidiGeneratorSlot&) = delete;

    std::function<void()> onPluginChanging; // called before the generator is unloaded or replaced
    std::atomic<bool> bypassed{false};
    std::atomic<juce::uint32> lastActivityTime{0}; // millisecond counter of the last block it ran
    // Incremented when the generator is cleared and when a restore has finished.
    std::atomic<int> changeCount{0};
    juce::SpinLock lock;
    std::unique_ptr<juce::AudioPluginInstance> generator;
    juce::String name, file;
    juce::AudioBuffer<float> renderBuffer;
    double sampleRate = 44100.0;
    int maxBlockSize = 512;
    bool prepared = false;
    // Shared with asynchronous plug-in creations, which discard their instance once it is false.
    std::shared_ptr<std::atomic<bool>> alive;
    // Every load takes a new number; a completion that finds a newer one destroys its instance.
    std::atomic<std::uint64_t> loadGeneration{0};
    // A generator the sketch names but that is not here (or faulted): kept as it was read, so a
    // save writes it back unchanged.
    bool missing = false;
    juce::String missingState;
    // The audio thread caught a fault inside the generator; it is skipped until taken out.
    std::atomic<bool> faulted{false};
    std::vector<juce::AudioPluginInstance*> faultedInstances; // never freed
    // Generators let go of while an editor of theirs is still on its way out.
    quillotone::EditorHeldInstances editorHeld;
    size_t getEditorHeldCount() const noexcept { return editorHeld.size(); }
    juce::String lastKnownState;

    // Message thread. Sizes the render buffer (block size raised to at least 16) and prepares the
    // generator under the lock.
    void prepare (double rate, int blockSize);
    void release();
    // Message thread: installs (or, with null, unloads) the generator, calling onPluginChanging first.
    void setGenerator (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& pluginName,
                       const juce::String& pluginFile);

    // Message thread: creates the file's first plug-in asynchronously and installs it; done is
    // called once, unless a newer load or the slot's end overtook this one.
    void loadPluginFile (const juce::String& pluginFile, juce::AudioPluginFormatManager& formats,
                         std::function<void (bool ok, juce::String message)> done);
    // Unloads the generator (or forgets a missing entry); nothing happens on an empty slot.
    void clear();
    // Takes a faulted generator out into the never-freed list and keeps it as a missing entry.
    void collectFault();

    // The sketch's "MidiGenerator" element. writeState holds the lock (spinning, never on the audio
    // thread) while the plug-in gives its state, so it is not swapped or destroyed meanwhile.
    std::unique_ptr<juce::XmlElement> writeState();
    void readState (const juce::XmlElement& element, juce::AudioPluginFormatManager& formats,
                    std::function<void()> restored);
};

namespace fxchain
{
    // Runs the slot's generator over the block's MIDI (audio thread). Does nothing when bypassed,
    // when the lock is held elsewhere, without a generator, or when n is outside 1..the block size
    // the render buffer really holds, so an unprepared slot is never written past its buffer.
    void processMidiGenerator (MidiGeneratorSlot& slot, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead,
                               int numSamples) noexcept;

    // The number of effect rows the mixer shows: up to the last filled slot plus one empty row,
    // 1..4. filled[i] tells whether effect slot i holds a plug-in.
    int fxRowCount (const std::array<bool, 4>& filled) noexcept;
} // namespace fxchain

// True when any of the 16 playlist note slots is active.
bool hasActiveSlot (const std::array<std::uint8_t, 16>& activeFlags) noexcept;
