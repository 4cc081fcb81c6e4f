#include "editor/InstallEditor.h"
#include "processor/QuillotoneAudioProcessor.h"

// The MIDI-effect plug-ins create the same processor, reporting itself as a MIDI effect.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    quillotone::installQuillotoneEditor();
    return new QuillotoneAudioProcessor (ProcessorVariant::midiEffect);
}
