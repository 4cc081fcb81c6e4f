#pragma once

#include "model/SharedNoteList.h"
#include "sketch/NotesTextCache.h"
#include "sketch/SequenceStatesXml.h"

#include <juce_core/juce_core.h>

#include <string>

// The sketch document and the notes clip written as text through the run cache: the same bytes as
// the framework's writer gives for the trees the element writers build, at a fraction of the cost.
namespace quillotone
{
    // writeNotesClip's text, appended to out; notes sections come from the cache's pass.
    void writeNotesClipText (const SharedNoteList& notes, const NotesClipInfo& info, NotesTextCache::Pass& pass,
                             std::string& out);

    // The document (placeholders filled from deferred through the pass) in the container
    // getStateInformation hands out: magic, text length, one-line text with the XML declaration, a
    // terminating zero. The same bytes as AudioProcessor::copyXmlToBinary of the full tree.
    void writeSketchContainer (const juce::XmlElement& root, const DeferredNotes& deferred, NotesTextCache::Pass& pass,
                               juce::MemoryBlock& destination);
} // namespace quillotone
