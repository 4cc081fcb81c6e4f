/*
 * Sorts dropped paths by extension and turns note files into a NotesRead, which holds either notes
 * or the reason there are none. A failure comes back as text in problem, and the caller decides
 * whether to show it. The file readers test kind and size before loading anything, so an oversized
 * file costs only a size query. The kind tests compare with lower-case extensions that include the
 * dot, so a path has to go through extensionOf first. Pictures are not decoded here: only their
 * size on disk and their first bytes are looked at.
 */
#include "pianoroll/drop/DropReaders.h"

#include "export/MidiFileExport.h"
#include "export/MidiFileImport.h"
#include "export/MpeSketchFile.h"
#include "model/NoteSequence.h"
#include "sketch/CCLaneXml.h"
#include "sketch/SequenceStatesXml.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace quillotone::drop
{
    juce::String extensionOf (const juce::String& path)
    {
        // Both separators count on every platform. A dot in a folder name must not pass for an
        // extension: in "set.1/take" the dot is at 3 and the separator at 5, so the result is
        // empty. With neither present both are -1, and the strict comparison again gives an empty
        // string.
        const int dot = path.lastIndexOfChar ('.');
        const int sep = std::max (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
        return dot > sep ? path.substring (dot).toLowerCase() : juce::String();
    }

    bool isNoteFile (const juce::String& e) { return e == ".mid" || e == ".midi" || e == ".mpe"; }
    bool isAudioFile (const juce::String& e)
    {
        return e == ".wav" || e == ".mp3" || e == ".ogg" || e == ".flac" || e == ".aiff" || e == ".aif";
    }
    bool isImageFile (const juce::String& e) { return e == ".png" || e == ".jpg" || e == ".jpeg" || e == ".bmp" || e == ".gif"; }

    bool isAccepted (const juce::String& e, bool designPanelOpen)
    {
        return isNoteFile (e) || isAudioFile (e) || isImageFile (e) || e == ".qo" || e == ".qonotes" || (designPanelOpen && e == ".svg");
    }

    NotesRead readMidiNotes (const juce::MidiFile& file)
    {
        NotesRead out;
        out.midi = true;
        auto read = convertMidiFileToNotes (file);
        out.notes = std::move (read.notes);
        // The sort is stable so that notes starting on the same beat keep the order the reader
        // gave them.
        std::stable_sort (out.notes.begin(), out.notes.end(),
                          [] (const NoteData& a, const NoteData& b) { return a.startBeat < b.startBeat; });
        out.withExpression = read.bentNoteCount;
        out.bendRange = read.bendRange;
        return out;
    }

    NotesRead readNotesFile (const juce::File& file)
    {
        NotesRead out;
        const auto ext = extensionOf (file.getFullPathName());
        if (file.isDirectory() || !file.existsAsFile())
        {
            out.problem = "not a file";
            return out;
        }
        // Only ".mpe" is singled out. Any other extension that gets here is tried as MIDI, so
        // callers filter the kind beforehand.
        if (ext == ".mpe")
        {
            if (file.getSize() > mpesketch::maxFileBytes)
            {
                out.problem = "the file is larger than " + juce::File::descriptionOfSizeInBytes (mpesketch::maxFileBytes);
                return out;
            }
            juce::String text;
            if (!safefiles::readTextFile (file, mpesketch::maxFileBytes, text))
            {
                out.problem = "the file could not be read";
                return out;
            }
            // Nesting is limited: a hostile document cannot run the parser out of stack.
            const auto document = safefiles::parseJson (text);
            if (document.isVoid())
            {
                out.problem = "not a valid JSON document";
                return out;
            }
            auto read = mpesketch::readDocument (document);
            out.notes = std::move (read.notes);
            out.problem = read.problem;
            return out;
        }
        if (file.getSize() > maxMidiFileBytes)
        {
            out.problem = "the file is larger than " + juce::File::descriptionOfSizeInBytes (maxMidiFileBytes);
            return out;
        }
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        if (!in.openedOk())
        {
            out.problem = "the file could not be opened";
            return out;
        }
        if (!midi.readFrom (in))
        {
            // Set on failure too, since it tells which reader was tried, not whether that reader
            // succeeded.
            out.midi = true;
            out.problem = "not a standard MIDI file, or a damaged one";
            return out;
        }
        return readMidiNotes (midi);
    }

    NotesRead readNotesClip (const juce::File& file)
    {
        NotesRead out;
        if (!file.existsAsFile())
        {
            out.problem = "not a file";
            return out;
        }
        if (file.getSize() > maxClipFileBytes)
        {
            out.problem = "the file is larger than " + juce::File::descriptionOfSizeInBytes (maxClipFileBytes);
            return out;
        }
        juce::String text;
        // A failed read and malformed XML both end as null, so they share one message with a wrong
        // root tag.
        const auto xml = safefiles::readTextFile (file, maxClipFileBytes, text) ? safefiles::parseXml (text) : nullptr;
        if (xml == nullptr || !xml->hasTagName ("QuillotoneNotes"))
        {
            out.problem = "not a notes clip";
            return out;
        }
        const auto format = xml->getStringAttribute ("format");
        if (format != kNotesClipFormat)
        {
            out.problem = "a clip of another format (" + (format.isEmpty() ? juce::String ("none") : format) + ")";
            return out;
        }
        // A clip without this section is not an error: notes and problem both stay empty, which
        // callers treat as nothing to insert and nothing to report.
        if (const auto* section = xml->getChildByName ("Notes"))
            out.notes = notesFromSection (*section);
        return out;
    }

    namespace
    {
        // Width and height from the first bytes of a picture; false when the header is not known.
        bool declaredSize (const juce::MemoryBlock& b, juce::int64& w, juce::int64& h)
        {
            const auto* d = static_cast<const juce::uint8*> (b.getData());
            // Each format test below compares n first, which keeps the fixed offsets inside the
            // block: the BMP height takes bytes 22 to 25, hence n >= 26. w and h are written only
            // when the result is true.
            const size_t n = b.getSize();
            const auto be16 = [d] (size_t i) { return (juce::int64) ((d[i] << 8) | d[i + 1]); };
            const auto le16 = [d] (size_t i) { return (juce::int64) (d[i] | (d[i + 1] << 8)); };
            const auto be32 = [d] (size_t i) { return ((juce::int64) d[i] << 24) | ((juce::int64) d[i + 1] << 16) | ((juce::int64) d[i + 2] << 8) | d[i + 3]; };
            // Signed because a BMP stores a negative height when its rows run from the top down.
            // The bytes 9C FF FF FF read as -100, and the abs at the call makes that 100.
            const auto le32 = [d] (size_t i) { return (juce::int64) (juce::int32) (d[i] | (d[i + 1] << 8) | (d[i + 2] << 16) | ((juce::uint32) d[i + 3] << 24)); };
            if (n >= 24 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G')
                return w = be32 (16), h = be32 (20), true;
            if (n >= 10 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F')
                return w = le16 (6), h = le16 (8), true;
            if (n >= 26 && d[0] == 'B' && d[1] == 'M')
                return w = std::abs (le32 (18)), h = std::abs (le32 (22)), true;
            if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8)
            {
                // The first start-of-frame marker carries the size.
                size_t i = 2;
                // The bound covers the furthest byte read in a pass, the low byte of the width at
                // i + 8.
                while (i + 9 < n)
                {
                    if (d[i] != 0xFF)
                        return false;
                    const int marker = d[i + 1];
                    // C4, C8 and CC lie inside the range but do not start a frame, so a size taken
                    // there would be wrong. Two length bytes and one precision byte follow the
                    // marker, which puts the height at i + 5 and the width at i + 7.
                    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                        return h = be16 (i + 5), w = be16 (i + 7), true;
                    // The stored length counts its own two bytes but not the marker: a segment at
                    // 2 with length 16 puts the next marker at 20.
                    i += 2 + (size_t) be16 (i + 2);
                }
            }
            return false;
        }
    } // namespace

    bool pictureWithinLimits (const juce::File& file, juce::String& problem)
    {
        // A missing file reports size 0 and passes this test; it is refused below, when the stream
        // does not open.
        if (file.getSize() > maxImageFileBytes)
        {
            problem = "the picture is larger than 64 MB";
            return false;
        }
        juce::MemoryBlock head;
        {
            juce::FileInputStream in (file);
            if (!in.openedOk())
            {
                problem = "the file could not be opened";
                return false;
            }
            in.readIntoMemoryBlock (head, 64 * 1024);
        }
        juce::int64 w = 0, h = 0;
        // The product is taken in 64 bits, as 70000 x 70000 would not fit in 32. The limit itself
        // is allowed: 8192 x 8192 is exactly 67108864 and passes, 8193 x 8192 does not.
        if (declaredSize (head, w, h) && w * h > maxImagePixels)
        {
            problem = "the picture is larger than 64 megapixels";
            return false;
        }
        return true;
    }
} // namespace quillotone::drop
