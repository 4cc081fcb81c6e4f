/*
 * Loads chosen parts of a saved sketch by one of three routes. Added notes go straight into the
 * live sequence, a full load passes the bytes on unchanged, and any other choice edits the
 * incoming document against the current state before loading it as a whole.
 */
#include "processor/QuillotoneAudioProcessor.h"

#include "sketch/SketchSelectiveLoad.h"

#include <limits>

void QuillotoneAudioProcessor::loadSketchSelective (const void* data, size_t sizeInBytes, bool loadNotes,
                                                    bool loadSynth, bool addToRoll, bool keepLook)
{
    if (data == nullptr || sizeInBytes > (size_t)std::numeric_limits<int>::max())
        return;
    const int size = (int)sizeInBytes;

    if (loadNotes && addToRoll)
    {
        // Clearing loadNotes here keeps the nested call out of this branch, so the recursion ends
        // after one level.
        if (loadSynth)
            loadSketchSelective (data, sizeInBytes, false, true, false, keepLook);

        // Bytes from outside: read with the loader's own checks, never by the bare parser.
        juce::String whyNot;
        const auto xml = quillotone::readSketchDocument (data, size, whyNot);
        if (xml == nullptr)
            return;
        quillotone::addSketchNotesToSequence (*xml, getLiveSequence(), keepLook);
        return;
    }

    if (loadNotes && loadSynth && !keepLook)
    {
        setStateInformation (data, size);
        return;
    }

    juce::String whyNot;
    auto incoming = quillotone::readSketchDocument (data, size, whyNot);
    if (incoming == nullptr)
    {
        // The full loader refuses these bytes too, but it also records the reason for
        // getLastSketchLoadError.
        setStateInformation (data, size);
        return;
    }

    juce::MemoryBlock currentBytes;
    getStateInformation (currentBytes);
    const auto current = getXmlFromBinary (currentBytes.getData(), (int)currentBytes.getSize());

    quillotone::SelectiveLoadChoice choice;
    choice.loadNotes = loadNotes;
    choice.loadSynth = loadSynth;
    choice.keepLook = keepLook;
    quillotone::prepareSelectiveDocument (*incoming, current.get(), choice);

    juce::MemoryBlock edited;
    // setStateInformation takes only the binary container, so the edited tree is packed again.
    copyXmlToBinary (*incoming, edited);
    setStateInformation (edited.getData(), (int)edited.getSize());
}
