/*
 * Gathers small answers for the interface: the newest samples of a ring, a scan render's file
 * name, a MIDI input's idle time and whether the sketch holds notes.
 */
#include "processor/InterfaceAccessors.h"

#include "extraction/ScanLayerList.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <atomic>

namespace quillotone
{
    void copyRecentRingSamples (const float* ring, std::uint32_t writeIndex, std::vector<float>& out)
    {
        out.resize ((size_t)recentRingTake);
        const auto start = (std::int64_t)writeIndex - recentRingTake;
        for (int i = 0; i < recentRingTake; ++i)
        {
            // The start is negative early on: a write index of 1000 gives -23000, and % keeps that
            // sign. Adding the ring size and reducing again yields index 25000.
            const auto at = ((start + i) % recentRingSize + recentRingSize) % recentRingSize;
            out[(size_t)i] = ring[at];
        }
    }

    juce::File makeScanRenderFile()
    {
        auto folder = getScanRenderFolder();
        folder.createDirectory();
        const auto uuid = juce::Uuid().toString().substring (0, 8);
        return folder.getChildFile ("scan-render-" + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S-") + uuid + ".wav");
    }

    int midiInputIdleMs (std::uint32_t lastActivityMs, std::uint32_t nowMs)
    {
        static std::atomic<std::uint32_t> latestTick{0};
        const auto latest = latestTick.load();
        if (nowMs >= latest || latest - nowMs > 1000u)
            latestTick.store (nowMs);
        if (lastActivityMs == 0)
            return -1;
        // Unsigned subtraction stays right across a counter wrap: a last stamp of 4294967290 and a
        // current tick of 10 give 16 ms.
        return (int)(nowMs - lastActivityMs);
    }
} // namespace quillotone

bool QuillotoneAudioProcessor::sketchHasNotes()
{
    if (liveSequence.getNoteCount() > 0)
        return true;
    // A pattern may have no sequence, so the pointer is tested before its notes are counted.
    for (const auto& pattern : patternBank.patterns())
        if (pattern->sequence != nullptr && pattern->sequence->getNoteCount() > 0)
            return true;
    return false;
}

int QuillotoneAudioProcessor::getMidiInputIdleMs (const juce::String& name) const
{
    // A name that is not among the current devices gives -1, the same answer as an input that was
    // never active.
    if (!midiInputPorts.getMidiInputDevices().contains (name))
        return -1;
    return quillotone::midiInputIdleMs (midiInputPorts.getActivityTimes (name).first, juce::Time::getMillisecondCounter());
}
