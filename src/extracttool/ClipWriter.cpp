/*
 * Turns a list of notes and a header into XML text, and puts such text on disk through a temporary
 * file that is then moved onto the target. Building the text touches no file, so the caller passes
 * the returned string on to the publishing step. Publishing returns true when the target holds the
 * text, whether just moved there or, in cache mode, found already identical; the result argument
 * carries the details.
 */
#include "extracttool/ClipWriter.h"

#include "extracttool/FileAccess.h"
#include "sketch/NoteXml.h"

namespace quillotone::extracttool
{
    namespace
    {
        // Compares sizes before reading, so a file of another length is rejected without loading
        // it. The size is checked again after the read because memcmp needs that many bytes in the
        // buffer, and an empty match skips memcmp altogether.
        bool sameBytes (const juce::File& target, const void* bytes, std::size_t size)
        {
            std::int64_t existing = 0;
            if (!isRegularFile (target.getFullPathName(), existing) || existing != (std::int64_t)size)
                return false;
            juce::MemoryBlock content;
            return readRegularFile (target.getFullPathName(), existing, content) && content.getSize() == size &&
                   (size == 0 || std::memcmp (content.getData(), bytes, size) == 0);
        }
    } // namespace

    std::unique_ptr<juce::XmlElement> writeNoteElement (const NoteData& note)
    {
        return noteToXml (note);
    }

    juce::String writeNotesFile (const std::vector<NoteData>& notes, const ClipHeader& header)
    {
        juce::XmlElement root ("QuillotoneNotes");
        root.setAttribute ("format", kClipFormat);
        root.setAttribute ("app_version", header.appVersion);
        root.setAttribute ("bpm", header.bpm);
        // Numerator 6 and denominator 8 give "6/8".
        root.setAttribute ("meter",
                           juce::String (header.meterNumerator) + "/" + juce::String (header.meterDenominator));
        if (header.key.isNotEmpty())
            root.setAttribute ("key", header.key);
        if (header.patternName.isNotEmpty())
            root.setAttribute ("pattern", header.patternName);
        root.setAttribute ("scope", "live");
        root.setAttribute ("note_count", (int)notes.size());
        // The root owns this element, and each note released into it is owned by it in turn.
        auto* section = root.createNewChildElement ("Notes");
        // Prepending from the back keeps the order without walking the child list for every note.
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            section->prependChildElement (writeNoteElement (*it).release());
        return root.toString();
    }

    bool publishClipFile (const juce::File& target, const juce::String& clipText, bool cacheMode, bool overwrite,
                          PublishResult& result)
    {
        // All three fields are reset first, so a reused result carries nothing over from an
        // earlier call.
        result.repaired = false;
        result.targetExisted = target.existsAsFile();
        result.error.clear();

        const auto* bytes = clipText.toRawUTF8();
        const auto size = clipText.getNumBytesAsUTF8();
        const auto existsText = target.getFullPathName() + " exists - pass overwrite to replace it";

        if (result.targetExisted)
        {
            // Cache mode takes precedence over the overwrite flag: identical content returns
            // without writing, and differing content is replaced even when overwrite is false.
            if (cacheMode)
            {
                if (sameBytes (target, bytes, size))
                    return true;
                result.repaired = true;
            }
            else if (!overwrite)
            {
                result.error = existsText;
                return false;
            }
        }

        const auto folder = target.getParentDirectory();
        if (!folder.createDirectory().wasOk() || !folder.isDirectory())
        {
            result.error = "cannot create " + folder.getFullPathName();
            return false;
        }

        // The mask clears the sign bit, so the suffix has no minus sign: -1 becomes 2147483647.
        const auto random = (std::uint32_t)juce::Random::getSystemRandom().nextInt() & 0x7fffffffu;
        // The temporary file sits beside the target, so the move stays within one folder.
        const auto temp = folder.getChildFile ("." + target.getFileName() + ".tmp-" + juce::String (random));
        if (!writeWholeFile (temp.getFullPathName(), bytes, size))
        {
            temp.deleteFile();
            result.error = "cannot write " + temp.getFullPathName();
            return false;
        }

        // A target first seen missing is not replaced without overwrite, even in cache mode.
        const bool replace = (result.targetExisted && cacheMode) || overwrite;
        juce::String moveError;
        if (moveReplaceFile (temp, target, replace, moveError))
            return true;

        temp.deleteFile();
        // The target can appear after the check at the top, so targetExisted is corrected here and
        // the message matches the early refusal.
        if (moveError == "exists")
        {
            result.targetExisted = true;
            result.error = existsText;
        }
        else
            result.error = "cannot publish the clip at " + target.getFullPathName() + ": " + moveError;
        return false;
    }
} // namespace quillotone::extracttool
