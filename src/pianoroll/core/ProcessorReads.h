#pragma once

#include "pianoroll/core/RollTick.h"
#include "processor/midi/MidiRecorder.h"

class QuillotoneAudioProcessor;

namespace quillotone
{

// The processor fields the roll reads each tick and frame, loaded from its atomics. A null
// processor gives the defaults.
TickInputs readTickInputs (QuillotoneAudioProcessor* processor, float uiScale);

struct TransportRead
{
    bool playing = false;
    double playheadBeat = 0.0;
    bool hostPositionValid = false;
    double hostPosition = 0.0;
};
TransportRead readTransport (QuillotoneAudioProcessor* processor);
bool isPluginInstance (QuillotoneAudioProcessor* processor);
int readSoloCount (QuillotoneAudioProcessor* processor);
// The recorder's newest complete preview of the notes being recorded (message thread, the one reader).
const MidiRecorder::PreviewSet* readLiveVoices (QuillotoneAudioProcessor* processor);
void storeSoloCount (QuillotoneAudioProcessor* processor, int count);
// Instances of the program registered in this process besides this one.
int countOtherInstances (QuillotoneAudioProcessor* processor);
// The colour of the instance whose notes this one follows (ARGB), transparent when it follows none
// or that instance is gone.
std::uint32_t ownLinkColour (QuillotoneAudioProcessor* processor);

class BlockDisplay;
// Copies the processor's scope ring (first channel, 16384 samples) and returns its write index,
// read before the copy so every sample up to it is the audio thread's finished one.
int copyScopeBuffer (const BlockDisplay& source, float* destination16384);

} // namespace quillotone
