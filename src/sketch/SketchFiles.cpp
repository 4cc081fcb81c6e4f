/*
 * Works out where autosave copies go, what they are called, which files belong to a sketch and
 * which of them to delete. chooseAutosaveTarget gives a folder and a base name; a copy's file name
 * is that base, the marker, a stamp and the extension. listAutosaves finds such names again
 * through isAutosaveOf, and pruneAutosaves deletes from the front of that list. Both directions
 * depend on the same stamp shape, so autosaveStamp, kStampLength and isStampAt must change
 * together. No state is kept between calls; the folder's contents are the only record.
 */
#include "sketch/SketchFiles.h"

#include "settings/SafeFiles.h"

#include <algorithm>

namespace quillotone
{
    namespace
    {
        constexpr int kStampLength = 15; // 8 digits, "-", 6 digits

        // Tests the shape only: digits everywhere but a dash at offset 8. Month or hour values are
        // not checked.
        bool isStampAt (const juce::String& text, int index)
        {
            if (text.length() < index + kStampLength)
                return false;
            for (int i = 0; i < kStampLength; ++i)
            {
                const auto c = text[index + i];
                if (i == 8 ? c != '-' : !juce::CharacterFunctions::isDigit (c))
                    return false;
            }
            return true;
        }
    } // namespace

    juce::String sketchDisplayName (const juce::String& path)
    {
        return safefiles::storedFileStem (path);
    }

    juce::File withSketchExtension (const juce::File& file)
    {
        if (file.getFileExtension().equalsIgnoreCase (kSketchExtension))
            return file;
        return file.withFileExtension (kSketchExtension);
    }

    juce::String stripAutosaveStamp (const juce::String& base)
    {
        const juce::String marker (kAutosaveMarker);
        // The search starts at 1 so that a name beginning with the marker is not cut down to
        // nothing.
        for (int from = 1;;)
        {
            const int at = base.indexOf (from, marker);
            if (at < 0)
                return base;
            if (at >= 1 && isStampAt (base, at + marker.length()))
                return base.substring (0, at);
            from = at + 1;
        }
    }

    bool isAutosaveOf (const juce::String& fileName, const juce::String& base)
    {
        const juce::String prefix = base + kAutosaveMarker;
        const juce::String extension (kSketchExtension);
        // The exact length rules out extra text between the parts. For base "song" it is 4 + 10 +
        // 15 + 3 = 32 characters.
        if (fileName.length() != prefix.length() + kStampLength + extension.length())
            return false;
        // Matched exactly: a glob on the prefix would also take "song-autosave-x-autosave-..." of
        // another sketch for one of song's.
        return fileName.startsWith (prefix) && isStampAt (fileName, prefix.length()) &&
               fileName.endsWithIgnoreCase (extension);
    }

    juce::String autosaveStamp (juce::Time localTime)
    {
        return localTime.formatted ("%Y%m%d-%H%M%S");
    }

    juce::String folderDigest (const juce::File& folder)
    {
        // FNV-1a over the UTF-8 path: stable across runs and builds, unlike a library hash.
        std::uint32_t hash = 2166136261u;
        const auto utf8 = folder.getFullPathName().toUTF8();
        for (auto* p = utf8.getAddress(); *p != 0; ++p)
        {
            // The cast keeps bytes above 127 from being sign-extended where char is signed, which
            // would change the digest between platforms.
            hash ^= (std::uint8_t)*p;
            hash *= 16777619u;
        }
        // toHexString drops leading zeros, so padding restores the fixed width of eight.
        return juce::String::toHexString ((juce::int64)hash).paddedLeft ('0', 8);
    }

    AutosaveTarget chooseAutosaveTarget (const juce::String& sketchFile, const juce::File& appData, bool nextToSketch,
                                         const juce::String& instanceName, const juce::String& tag)
    {
        AutosaveTarget target;
        const auto shared = appData.getChildFile (kAutosaveFolderName);
        const bool hasFile = sketchFile.isNotEmpty() && juce::File::isAbsolutePath (sketchFile);
        const juce::File file = hasFile ? juce::File (sketchFile) : juce::File();

        // A sketch that was never saved, or whose file has since gone, falls back to the shared
        // folder even with nextToSketch on.
        target.folder = (nextToSketch && hasFile && file.existsAsFile()) ? file.getParentDirectory() : shared;

        juce::String base;
        if (hasFile)
            base = file.getFileNameWithoutExtension();
        else
            base = (instanceName.isNotEmpty() ? instanceName : juce::String ("Untitled")) + "-" + tag;

        // Without this, an autosave opened as a sketch would start a new history with two stamps
        // in each name. The cut leaves a folder digest in place, as it stands before the marker.
        base = stripAutosaveStamp (base);

        // A sketch opened from the shared folder (an autosave itself) already carries its digest.
        if (hasFile && target.folder == shared && file.getParentDirectory() != shared)
            base << "-" << folderDigest (file.getParentDirectory());

        target.base = juce::File::createLegalFileName (base);
        return target;
    }

    std::vector<juce::File> listAutosaves (const juce::File& folder, const juce::String& base)
    {
        std::vector<std::pair<juce::int64, juce::File>> found;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            if (isAutosaveOf (file.getFileName(), base))
                found.emplace_back (juce::jmax ((juce::int64)0, file.getLastModificationTime().toMilliseconds()), file);
        }
        std::sort (found.begin(), found.end(),
                   [] (const auto& a, const auto& b)
                   {
                       if (a.first != b.first)
                           return a.first < b.first;
                       // The stamp in the name orders copies written within the file system's time resolution.
                       return a.second.getFileName() < b.second.getFileName();
                   });

        std::vector<juce::File> files;
        files.reserve (found.size());
        for (auto& f : found)
            files.push_back (f.second);
        return files;
    }

    int pruneAutosaves (const juce::File& folder, const juce::String& base, int keep, const juce::File& spared)
    {
        auto files = listAutosaves (folder, base);
        // Taken out before counting, so the spared file does not use up one of the keep places.
        files.erase (std::remove (files.begin(), files.end(), spared), files.end());
        int deleted = 0;
        // With 5 files and keep 3, i = 0 and 1 pass (5 > 3, 4 > 3) and the two oldest go. A file
        // that cannot be deleted is passed over, not made up for by a newer one.
        for (size_t i = 0; (int)(files.size() - i) > juce::jmax (0, keep); ++i)
            if (files[i].deleteFile())
                ++deleted;
        return deleted;
    }

    juce::String makeAutosaveTag (juce::Random& random)
    {
        return juce::String::toHexString (random.nextInt (65536));
    }
} // namespace quillotone
