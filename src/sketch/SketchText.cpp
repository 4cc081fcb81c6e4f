/*
 * Writes a notes clip or a whole sketch document as XML text, with the notes sections produced by
 * the cache's pass instead of from child elements. Both functions give xmltext::writeDocument a
 * callback that is asked about elements as the tree is walked: true means it has written the
 * element itself, false hands it back to the generic writer.
 */
#include "sketch/SketchText.h"

#include <cstring>

namespace quillotone
{
    namespace
    {
        constexpr juce::uint32 kContainerMagic = 0x21324356; // the framework's binary XML magic
    }

    void writeNotesClipText (const SharedNoteList& notes, const NotesClipInfo& info, NotesTextCache::Pass& pass,
                             std::string& out)
    {
        juce::XmlElement root ("QuillotoneNotes");
        writeNotesClipAttributes (root, (int)notes.size(), info);
        auto* section = root.createNewChildElement ("Notes");
        xmltext::writeDocument (root, out, false,
                                [&] (const juce::XmlElement& e, xmltext::ElementWriter& writer)
                                {
                                    // Compared by address, so just the empty "Notes" element
                                    // created above is replaced.
                                    if (&e != section)
                                        return false;
                                    pass.writeSection (notes, writer);
                                    return true;
                                });
    }

    void writeSketchContainer (const juce::XmlElement& root, const DeferredNotes& deferred, NotesTextCache::Pass& pass,
                               juce::MemoryBlock& destination)
    {
        // Kept between saves on each thread that saves: a large sketch's text then reuses pages
        // that are already mapped instead of growing a fresh buffer by doubling every time.
        thread_local std::string text;
        // The buffer still holds the text of this thread's previous save.
        text.clear();
        text.reserve (1 << 16);
        xmltext::writeDocument (root, text, true,
                                [&] (const juce::XmlElement& e, xmltext::ElementWriter& writer)
                                {
                                    const auto* notes = deferred.find (e);
                                    if (notes == nullptr)
                                        return false;
                                    pass.writeSection (*notes, writer);
                                    return true;
                                });

        // setSize is told not to zero the block, so every byte has to be written below. A text of
        // 100 bytes gives a block of 109: four of magic, four of length, the text, and a zero that
        // the stored length of 100 leaves out. Both numbers are little-endian on any machine.
        destination.setSize (8 + text.size() + 1, false);
        auto* bytes = static_cast<char*> (destination.getData());
        const auto magic = juce::ByteOrder::swapIfBigEndian (kContainerMagic);
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32)text.size());
        std::memcpy (bytes, &magic, 4);
        std::memcpy (bytes + 4, &length, 4);
        std::memcpy (bytes + 8, text.data(), text.size());
        bytes[8 + text.size()] = 0;
    }
} // namespace quillotone
