#include "editor/InstallEditor.h"
#include "processor/QuillotoneAudioProcessor.h"

// Entry point the framework's standalone and plug-in wrappers call to create the instrument.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    quillotone::installQuillotoneEditor();
    return new QuillotoneAudioProcessor();
}
