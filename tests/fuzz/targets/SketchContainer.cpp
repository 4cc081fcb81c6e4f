// The sketch file as the program opens it: the container's checks, then the document's reader.
#include "FuzzTarget.h"

#include "processor/SketchDocumentState.h"

QUILLOTONE_FUZZ_TARGET (sketch_container)
{
    juce::String whyNot;
    const auto xml = quillotone::readSketchDocument (data, (int)juce::jmin (size, (std::size_t)0x7fffffff), whyNot);
    if (xml == nullptr && whyNot.isEmpty())
        __builtin_trap(); // a refusal must say why
}
