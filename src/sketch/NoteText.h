#pragma once

#include "model/NoteData.h"
#include "sketch/XmlText.h"

#include <string>

// The "Note" element written as text: the same keys, values, order and leaving-out of defaults as
// noteToXml, so the text equals what the framework writes for noteToXml's element, without the
// element. The sketch writer, the notes clip and its digest use it for large note lists.
namespace quillotone
{
    void writeNoteText (const NoteData& note, xmltext::ElementWriter& writer);

    // "Notes" with one "Note" per note, as notesSectionToXml's element is written ("<Notes/>" when
    // empty). Works on anything that iterates NoteData.
    template <typename Notes> void writeNotesSectionText (const Notes& notes, xmltext::ElementWriter& writer)
    {
        writer.open ("Notes");
        for (const auto& note : notes)
            writeNoteText (note, writer);
        writer.close();
    }
} // namespace quillotone
