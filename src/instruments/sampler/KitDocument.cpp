/*
 * Turns a kit into XML and back, and stores that XML in a sketch, in a kit file, or in a zip
 * package together with its samples. One builder writes the element for all three; a locator
 * passed to it decides how each pad's sample is named. Reading goes the other way through one
 * path: a package is unpacked into a new folder, its document is loaded as a kit file, and that is
 * read into the pads, with sample paths resolved against the document's folder. The file functions
 * return false and set the error text when they fail.
 */
#include "instruments/sampler/KitDocument.h"

#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>

namespace
{
    // Where a pad's sample is to be found; an empty string leaves its attribute out of the
    // document.
    struct PadLocation
    {
        juce::String file, relPath;
    };
    using Locator = std::function<PadLocation (int padIndex, const KitPad&)>;

    // Integers read with the C library's decimal conversion: malformed text reads as 0.
    int readInt (const juce::XmlElement& e, const char* key, int absent)
    {
        // The absent value stands in for a missing attribute, not for a malformed one: an empty
        // "note" reads as 0, not as the pad's default.
        return e.hasAttribute (key) ? std::atoi (e.getStringAttribute (key).toRawUTF8()) : absent;
    }

    float readReal (const juce::XmlElement& e, const char* key, double absent)
    {
        return (float)safefiles::doubleAttribute (e, key, absent);
    }

    // Writes all 16 pads, empty ones included, with each attribute but the two sample paths
    // present. The attribute names are the ones readKit looks up, so a name changed here must
    // change there as well.
    std::unique_ptr<juce::XmlElement> buildKitElement (const DrumKit& kit, const juce::String& name,
                                                       const Locator& locate)
    {
        auto root = std::make_unique<juce::XmlElement> ("QOKit");
        root->setAttribute ("version", 1);
        root->setAttribute ("name", name);
        root->setAttribute ("level", (double)kit.getMasterLevelDb());
        for (int i = 0; i < DrumKit::numPads; ++i)
        {
            const KitPad& p = kit.pad (i);
            auto* e = root->createNewChildElement ("Pad");
            e->setAttribute ("i", i);
            e->setAttribute ("name", p.name);
            // Widened from unsigned to 64 bits before the conversion, so a colour with its top bit
            // set stays positive: 0xff3366cc is written as ff3366cc.
            e->setAttribute ("colour", juce::String::toHexString ((juce::int64)p.colour));
            e->setAttribute ("note", p.note);
            const auto where = locate (i, p);
            if (where.file.isNotEmpty())
                e->setAttribute ("file", where.file);
            if (where.relPath.isNotEmpty())
                e->setAttribute ("relPath", where.relPath);
            e->setAttribute ("start", p.start);
            e->setAttribute ("end", p.end);
            e->setAttribute ("level", (double)p.level);
            e->setAttribute ("pan", (double)p.pan);
            e->setAttribute ("tune", (double)p.tune);
            e->setAttribute ("fine", (double)p.fine);
            e->setAttribute ("atk", (double)p.attack);
            e->setAttribute ("hold", (double)p.hold);
            e->setAttribute ("dec", (double)p.decay);
            e->setAttribute ("sus", (double)p.sustain);
            e->setAttribute ("rel", (double)p.release);
            e->setAttribute ("vel", (double)p.velocityAmount);
            e->setAttribute ("play", p.playMode);
            e->setAttribute ("choke", p.chokeGroup);
            e->setAttribute ("keys", p.keysMode);
            for (const auto& r : p.routes)
            {
                auto* re = e->createNewChildElement ("R");
                re->setAttribute ("s", r.source);
                re->setAttribute ("t", r.target);
                re->setAttribute ("d", (double)r.depth);
                re->setAttribute ("b", r.bipolar ? 1 : 0);
            }
            e->setAttribute ("mute", p.mute ? 1 : 0);
            e->setAttribute ("solo", p.solo ? 1 : 0);
            e->setAttribute ("filtOn", p.filterOn ? 1 : 0);
            e->setAttribute ("filtType", p.filterType);
            e->setAttribute ("cutoff", (double)p.cutoff);
            e->setAttribute ("reso", (double)p.resonance);
        }
        return root;
    }

    juce::String textWithoutExtension (const juce::File& f)
    {
        return f.getFileNameWithoutExtension();
    }

    // Searches the folder itself before its subfolders, so a document at the top wins over a
    // nested one. Gives an empty File when there is none.
    juce::File firstKitDocumentIn (const juce::File& folder)
    {
        for (bool recursive : {false, true})
            for (const auto& entry : juce::RangedDirectoryIterator (folder, recursive, "*", juce::File::findFiles))
                if (entry.getFile().getFileExtension().equalsIgnoreCase (".qokit"))
                    return entry.getFile();
        return {};
    }
} // namespace

std::unique_ptr<juce::XmlElement> DrumKit::writeKit (const juce::File& baseFolder) const
{
    const bool useBase = baseFolder != juce::File() && baseFolder.isDirectory();
    return buildKitElement (*this, kitName,
                            [&] (int, const KitPad& p)
                            {
                                PadLocation where;
                                // A pad whose sample is missing writes the path it was looking
                                // for, so saving a kit does not lose the reference.
                                const bool holds = p.sample != nullptr && p.sampleFile != juce::File();
                                where.file = holds ? p.sampleFile.getFullPathName() : p.wantedPath;
                                // Forward slashes let the path be read on other platforms; a
                                // sample in the base folder's "Sounds" subfolder gives
                                // "Sounds/kick.wav".
                                if (useBase && p.sampleFile != juce::File())
                                    where.relPath =
                                        p.sampleFile.getRelativePathFrom (baseFolder).replaceCharacter ('\\', '/');
                                return where;
                            });
}

// Replaces the whole kit. The pads are reset first, so a pad the document leaves out ends up with
// its defaults, and values are limited to their ranges as they are read where an index or a mode
// is concerned. A sample that cannot be loaded does not stop the reading: its pad stays, marked as
// missing.
void DrumKit::readKit (const juce::XmlElement& element, const juce::File& baseFolder)
{
    kitName = element.getStringAttribute ("name", "Kit");
    setMasterLevelDb (readReal (element, "level", 0.0));
    for (int i = 0; i < numPads; ++i)
        resetPad (i);
    const DrumKit defaults; // the default pads, for attributes a document leaves out

    for (auto* e : element.getChildWithTagNameIterator ("Pad"))
    {
        if (!e->hasAttribute ("i"))
            continue;
        const int i = readInt (*e, "i", -1);
        if (i < 0 || i >= numPads)
            continue;
        KitPad& p = pads[(size_t)i];
        const KitPad& d = defaults.pad (i);
        p.name = e->getStringAttribute ("name", d.name);
        p.colour = e->hasAttribute ("colour") ? (uint32_t)e->getStringAttribute ("colour").getHexValue32() : d.colour;
        p.note = std::clamp (readInt (*e, "note", d.note), 0, 127);
        p.level = readReal (*e, "level", 0.0);
        p.pan = readReal (*e, "pan", 0.0);
        p.tune = readReal (*e, "tune", 0.0);
        p.fine = readReal (*e, "fine", 0.0);
        p.attack = readReal (*e, "atk", 0.0);
        p.hold = readReal (*e, "hold", 0.0);
        p.decay = readReal (*e, "dec", 2.0);
        p.sustain = readReal (*e, "sus", 1.0);
        p.release = readReal (*e, "rel", 0.08);
        p.velocityAmount = readReal (*e, "vel", 1.0);
        p.playMode = std::clamp (readInt (*e, "play", 0), 0, 2);
        p.chokeGroup = std::clamp (readInt (*e, "choke", 0), 0, 4);
        p.keysMode = readInt (*e, "keys", 0) > 0 ? 1 : 0;

        for (auto* r : e->getChildWithTagNameIterator ("R"))
        {
            // The render pad holds its routes in a fixed array of this size; further ones are
            // ignored.
            if ((int)p.routes.size() >= KitPad::maxRoutes)
                break;
            KitPadRoute route;
            route.source = std::clamp (readInt (*r, "s", 0), 0, 3);
            route.target = std::clamp (readInt (*r, "t", 0), 0, 9);
            route.depth = std::clamp (readReal (*r, "d", 0.5), -1.0f, 1.0f);
            route.bipolar = r->getBoolAttribute ("b", false);
            p.routes.push_back (route);
        }
        if (p.routes.empty())
        {
            // Older kits stored a single pressure assignment.
            const int press = readInt (*e, "press", 0);
            // 1 becomes pressure to level at full depth, 2 pressure to cutoff at half depth; other
            // values add no route. Looked up only when the pad has no "R" children.
            if (press == 1)
                p.routes.push_back ({KitPadRoute::pressure, 0, 1.0f, false});
            else if (press == 2)
                p.routes.push_back ({KitPadRoute::pressure, 3, 0.5f, false});
        }

        p.mute = e->getBoolAttribute ("mute", false);
        p.solo = e->getBoolAttribute ("solo", false);
        p.filterOn = e->getBoolAttribute ("filtOn", false);
        p.filterType = readInt (*e, "filtType", 0);
        p.cutoff = readReal (*e, "cutoff", 20000.0);
        p.resonance = readReal (*e, "reso", 0.0);

        const juce::String fileText = e->getStringAttribute ("file");
        const juce::String relText = e->getStringAttribute ("relPath");
        const int start = readInt (*e, "start", 0), end = readInt (*e, "end", 0);
        // With no sample named there is nothing to trim, so the start and end just read are not
        // used.
        if (fileText.isEmpty() && relText.isEmpty())
            continue;
        std::shared_ptr<SampleData> loadedSample;
        const juce::File f = resolveKitSampleFile (fileText, relText, baseFolder);
        if (f != juce::File() && f.existsAsFile())
            loadedSample = loadSampleData (f);
        // Whatever sample the pad still holds goes to the retire list, not straight to
        // destruction, because the audio thread may be playing it.
        retireSample (std::move (p.sample));
        if (loadedSample != nullptr)
        {
            p.sample = std::move (loadedSample);
            p.sampleFile = f;
            p.wantedPath.clear();
        }
        else
        {
            p.sampleFile = juce::File();
            // The path remembered for a missing sample is the absolute text if given, else the
            // relative one placed in the base folder, else the relative text alone.
            // "Sounds\kick.wav" read from /kits becomes /kits/Sounds/kick.wav.
            p.wantedPath = fileText.isNotEmpty() ? fileText
                           : baseFolder != juce::File()
                               ? baseFolder.getChildFile (relText.replaceCharacter ('\\', '/')).getFullPathName()
                               : relText;
        }
        // Kept for a missing sample too, so that its trim is still there when the file is found
        // again.
        p.start = start;
        p.end = end;
    }

    // Trims can be limited only now that the sample lengths are known. For a length of 1000, a
    // start of 5000 becomes 998 and an end of 200 then becomes 999, so the end stays behind the
    // start. An end of 0 is left alone, as it means the end of the sample.
    for (auto& p : pads)
    {
        if (!p.hasPlayableSample())
            continue;
        const int len = p.sample->length;
        p.start = p.start < 0 ? 0 : std::min (p.start, std::max (len - 2, 0));
        if (p.end > 0)
            p.end = p.end < p.start + 1 ? p.start + 1 : std::min (p.end, len);
    }
    // Comes after the trimming, so the audio thread receives the samples together with limits that
    // fit them.
    rebuildRenderSnapshot();
}

void DrumKit::saveState (juce::XmlElement& root, bool kitIsSelected) const
{
    if (countLoadedSamples() == 0 && countMissingSamples() == 0 && !kitIsSelected)
        return;
    // Without a base folder no "relPath" is written. Only the tag differs from a kit file's
    // element, and readKit does not look at the tag, so it reads both.
    auto element = writeKit ({});
    element->setTagName ("BisKit");
    // The parent element takes ownership of the child, hence the release.
    root.addChildElement (element.release());
}

void DrumKit::restoreState (const juce::XmlElement& root)
{
    if (const auto* element = root.getChildByName ("BisKit"))
        readKit (*element, {});
    else
        resetToNewKit();
}

namespace kitfiles
{
    juce::File getKitsFolder()
    {
        return getAppDataFolder().getChildFile ("Kits");
    }

    // Creates the folder if needed and uses it as the base for relative paths, so a kit moved
    // together with its samples still finds them. The kit's file path changes only after a
    // successful write.
    bool saveKitFile (DrumKit& kit, const juce::File& file, juce::String& error)
    {
        const auto folder = file.getParentDirectory();
        if (!folder.isDirectory() && !folder.createDirectory())
        {
            error = cannotWrite;
            return false;
        }
        const auto xml = kit.writeKit (folder);
        // writeTo goes through a temporary file that is then moved over the target.
        if (!xml->writeTo (file))
        {
            error = cannotWrite;
            return false;
        }
        kit.kitFile = file.getFullPathName();
        return true;
    }

    bool loadKitFile (DrumKit& kit, const juce::File& file, juce::String& error)
    {
        // Kit files travel between users: read with a size limit and the parser's guards.
        constexpr juce::int64 maxKitFileBytes = 16 * 1024 * 1024;
        juce::String text;
        // Parsing and the tag check come before readKit, so a refused file leaves the kit as it
        // was.
        const auto xml = safefiles::readTextFile (file, maxKitFileBytes, text) ? safefiles::parseXml (text, 32) : nullptr;
        if (xml == nullptr || !xml->getTagName().equalsIgnoreCase ("QOKit"))
        {
            error = notAKitFile;
            return false;
        }
        kit.readKit (*xml, file.getParentDirectory());
        const juce::String stem = textWithoutExtension (file);
        // readKit has already put "Kit" for a missing name; the file name is the better fallback,
        // so "Garage.qokit" without a name becomes "Garage". A name that is present but empty
        // stays empty.
        kit.kitName = xml->hasAttribute ("name") ? xml->getStringAttribute ("name")
                                                 : (stem.isNotEmpty() ? stem : juce::String ("Kit"));
        kit.kitFile = file.getFullPathName();
        return true;
    }

    // Packs the document at the top of the zip and the samples under "Sounds". The names are
    // settled first, because the document must refer to the samples by the names they get in the
    // package.
    bool writeKitPackage (const DrumKit& kit, const juce::File& package, juce::String& error)
    {
        // One stored name per distinct file; clashing names get " 2", " 3"... before the extension.
        std::map<juce::String, juce::String> storedNames; // full path -> stored name
        juce::StringArray usedNames;
        juce::Array<juce::File> files;
        for (int i = 0; i < DrumKit::numPads; ++i)
        {
            const KitPad& p = kit.pad (i);
            // Pads without a loaded sample, or whose file has gone, add no file; the locator below
            // then leaves out their paths.
            if (!p.hasPlayableSample() || !p.sampleFile.existsAsFile())
                continue;
            const auto path = p.sampleFile.getFullPathName();
            // Pads that share a file share one stored copy.
            if (storedNames.count (path) != 0)
                continue;
            juce::String name = p.sampleFile.getFileName();
            const juce::String stem = p.sampleFile.getFileNameWithoutExtension();
            const juce::String ext = p.sampleFile.getFileExtension();
            // Compared without regard to case, since "Kick.wav" and "kick.wav" would overwrite
            // each other on a file system that ignores it. The second one is stored as "kick
            // 2.wav".
            for (int n = 2; usedNames.contains (name, true); ++n)
                name = stem + " " + juce::String (n) + ext;
            usedNames.add (name);
            storedNames[path] = name;
            files.add (p.sampleFile);
        }

        const juce::String name = kit.kitName.isNotEmpty() ? kit.kitName : juce::String ("Kit");
        const auto xml = buildKitElement (kit, name,
                                          [&] (int, const KitPad& p)
                                          {
                                              PadLocation where;
                                              const auto it = storedNames.find (p.sampleFile.getFullPathName());
                                              if (p.hasPlayableSample() && it != storedNames.end())
                                              {
                                                  where.file = it->second;
                                                  where.relPath = "Sounds/" + it->second;
                                              }
                                              return where;
                                          });

        juce::ZipFile::Builder builder;
        juce::MemoryOutputStream doc;
        xml->writeTo (doc);
        juce::String docName = juce::File::createLegalFileName (name);
        if (docName.isEmpty())
            docName = "Kit";
        // The stream keeps its own copy of the text and is owned by the builder, which reads it
        // only when the zip is written.
        builder.addEntry (new juce::MemoryInputStream (doc.getMemoryBlock(), true), 9, docName + ".qokit",
                          juce::Time::getCurrentTime());
        for (const auto& f : files)
            builder.addFile (f, 6, "Sounds/" + storedNames[f.getFullPathName()]);

        // The zip is built in a temporary file and then moved over the target, so a failed write
        // leaves an existing package untouched. The inner block closes the stream before the move,
        // as an open file cannot be replaced on every platform.
        juce::TemporaryFile temp (package);
        {
            juce::FileOutputStream out (temp.getFile());
            if (!out.openedOk() || !builder.writeToStream (out, nullptr))
            {
                error = cannotWrite;
                return false;
            }
            out.flush();
        }
        if (!temp.overwriteTargetFileWithTemporary())
        {
            error = cannotWrite;
            return false;
        }
        return true;
    }

    // Works in stages: check the names, unpack into a new folder, find the document, load it. The
    // kit itself changes only in the last stage, so an earlier failure leaves it as it was.
    bool loadKitPackage (DrumKit& kit, const juce::File& package, const juce::File& kitsFolder, juce::String& error)
    {
        juce::ZipFile zip (package);
        if (!package.existsAsFile() || zip.getNumEntries() <= 0)
        {
            error = packageDamaged;
            return false;
        }
        if (!kitsFolder.isDirectory() && !kitsFolder.createDirectory())
        {
            error = cannotCreateFolder;
            return false;
        }
        juce::String stem = juce::File::createLegalFileName (package.getFileNameWithoutExtension());
        if (stem.isEmpty())
            stem = "Kit";
        // A name not yet in use: a second import of the same package gets a numbered folder. This
        // also matters for the failure paths below, which delete the folder with everything in it
        // and must not hit an earlier import.
        const auto target = kitsFolder.getNonexistentChildFile (stem, "", false);

        // Every entry is checked before anything is written: one hostile name refuses the package.
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto* entry = zip.getEntry (i);
            // Backslashes are turned first, so that "..\kick.wav" is judged as a path on each
            // platform; it resolves to a place beside the target, not inside it, and is refused.
            const auto name = entry->filename.replaceCharacter ('\\', '/');
            const auto dest = target.getChildFile (name);
            if (entry->isSymbolicLink || name.startsWithChar ('/') || !dest.isAChildOf (target))
            {
                error = cannotUnpack;
                return false;
            }
        }
        if (!target.createDirectory())
        {
            error = cannotCreateFolder;
            return false;
        }
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            // The framework's extraction checks the path again and refuses to follow links.
            const auto result =
                zip.uncompressEntry (i, target, juce::ZipFile::OverwriteFiles::yes, juce::ZipFile::FollowSymlinks::no);
            if (result.failed())
            {
                // Entries unpacked before the failing one are removed with the folder.
                target.deleteRecursively();
                error = cannotUnpack;
                return false;
            }
        }
        const auto doc = firstKitDocumentIn (target);
        if (doc == juce::File())
        {
            target.deleteRecursively(); // nothing usable: leave no half-imported folder behind
            error = noKitInPackage;
            return false;
        }
        // loadKitFile has set the error text itself, so it is passed on unchanged.
        if (!loadKitFile (kit, doc, error))
        {
            target.deleteRecursively();
            return false;
        }
        // Replaces the path of the unpacked document set by loadKitFile. The unpacked folder
        // stays, because the pads' sample files lie in it.
        kit.kitFile = package.getFullPathName();
        return true;
    }
} // namespace kitfiles
