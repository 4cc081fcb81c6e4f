#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <deque>

class QuillotoneAudioProcessor;

namespace quillotone
{

// The roll's MIDI to the audio thread goes through the processor's small rings, which refuse a
// message when full. A refused message, and every later one while any waits, is kept here in
// order and sent again on the roll's next tick, so a note-off or a bend reset is never lost and
// never overtakes what came before it. Message thread only.
class MidiBacklog
{
public:
    // The untimed interface ring (previews, keyboard notes, note-offs).
    void sendUi (QuillotoneAudioProcessor* processor, const juce::MidiMessage& m);
    // The live-input ring (keyboard notes routed like played input in TRIGGER playback).
    void sendLive (QuillotoneAudioProcessor* processor, const juce::MidiMessage& m);

    // Sends what waits, in order, until a ring refuses again; true while anything still waits.
    bool flush (QuillotoneAudioProcessor* processor);
    bool isEmpty() const noexcept { return ui.empty() && live.empty(); }
    int waiting() const noexcept { return (int) (ui.size() + live.size()); }

private:
    std::deque<juce::MidiMessage> ui, live;
};

} // namespace quillotone
