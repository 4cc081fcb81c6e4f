// The sketch's own text reader, which reads the root notes section straight from the document text.
#include "FuzzTarget.h"

#include "sketch/XmlTextReader.h"

QUILLOTONE_FUZZ_TARGET (sketch_text)
{
    auto section = quillotone::xmltext::readRootNotesSection (reinterpret_cast<const char*> (data), size);
    if (section.has_value() && (section->begin > section->end || section->end > size))
        __builtin_trap(); // a section outside the text would be copied from outside it
}
