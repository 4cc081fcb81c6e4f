/*
 * Passes MIDI to the processor's two rings, queueing what they refuse; order is kept within each
 * ring but not between the two.
 */
#include "pianoroll/keys/MidiBacklog.h"

#include "processor/QuillotoneAudioProcessor.h"

namespace quillotone
{
namespace
{
    template <typename Push>
    void sendInOrder (std::deque<juce::MidiMessage>& waiting, const juce::MidiMessage& m, Push push)
    {
        // While anything waits the ring is not even tried, as a newer message could otherwise slip
        // in ahead.
        if (waiting.empty() && push (m))
            return;
        waiting.push_back (m);
    }

    template <typename Push>
    void drain (std::deque<juce::MidiMessage>& waiting, Push push)
    {
        // A message is removed only after the ring has accepted it.
        while (!waiting.empty() && push (waiting.front()))
            waiting.pop_front();
    }
} // namespace

void MidiBacklog::sendUi (QuillotoneAudioProcessor* p, const juce::MidiMessage& m)
{
    if (p != nullptr)
        sendInOrder (ui, m, [p] (const juce::MidiMessage& x) { return p->pushUiMidi (x); });
}

void MidiBacklog::sendLive (QuillotoneAudioProcessor* p, const juce::MidiMessage& m)
{
    if (p != nullptr)
        sendInOrder (live, m, [p] (const juce::MidiMessage& x) { return p->pushLiveInputMidi (x); });
}

bool MidiBacklog::flush (QuillotoneAudioProcessor* p)
{
    // Without a processor the waiting messages are dropped, so none reach a later one.
    if (p == nullptr)
    {
        ui.clear();
        live.clear();
        return false;
    }
    drain (ui, [p] (const juce::MidiMessage& x) { return p->pushUiMidi (x); });
    drain (live, [p] (const juce::MidiMessage& x) { return p->pushLiveInputMidi (x); });
    return !isEmpty();
}

} // namespace quillotone
