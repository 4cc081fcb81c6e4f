/*
 * Drives a DrumKit through its stored forms: the XML element made by writeKit and read by readKit,
 * the kit file kept beside its samples, the zip package that carries the sounds, and the child
 * element inside a sketch. The round-trip tests fill one kit, store it and read the result into
 * another DrumKit, so a value lost on either side shows up. Sound files come from writeTone and
 * lie in folders made by sampletest::makeFolder, and the tests move, delete or withhold these to
 * see how a sample is found again. Malformed documents and archives go to the same loaders, which
 * must return false and set a particular error text.
 */
#include "TestAudioFiles.h"
#include "instruments/sampler/KitDocument.h"

#include <gtest/gtest.h>

namespace
{
    // Gives null when the text is not well-formed XML.
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        return juce::parseXML (text);
    }

    // Makes the parent folder first, so a caller can name a file in a subfolder that does not
    // exist yet. A failed write is recorded with EXPECT because gtest's ASSERT macros return
    // without a value and cannot be used in a function that returns one. The default 2000 frames
    // last about 45 ms.
    juce::File writeTone (const juce::File& f, double hz, int frames = 2000)
    {
        f.getParentDirectory().createDirectory();
        EXPECT_TRUE (sampletest::writeAudioFile (f, {sampletest::sine (hz, 44100.0, frames)}, 44100.0));
        return f;
    }

    // Matches on the "i" attribute, not on the position among the children. The default of -1
    // keeps a pad without an index from passing as pad 0. The pointer belongs to the kit element
    // and lives no longer than it does.
    juce::XmlElement* padElement (juce::XmlElement& kit, int i)
    {
        for (auto* p : kit.getChildWithTagNameIterator ("Pad"))
            if (p->getIntAttribute ("i", -1) == i)
                return p;
        return nullptr;
    }
} // namespace

TEST (KitDocument, ANewKitWritesSixteenPadsWithoutFiles)
{
    DrumKit kit;
    // An empty juce::File means there is no base folder, so no relative paths can be written.
    const auto xml = kit.writeKit ({});
    EXPECT_EQ (xml->getTagName(), "QOKit");
    EXPECT_EQ (xml->getIntAttribute ("version"), 1);
    EXPECT_EQ (xml->getStringAttribute ("name"), "New kit");
    // The fallback of 99 tells a level written as 0 from a level that was not written at all.
    EXPECT_EQ (xml->getDoubleAttribute ("level", 99.0), 0.0);
    EXPECT_EQ (xml->getNumChildElements(), 16);
    for (auto* p : xml->getChildWithTagNameIterator ("Pad"))
    {
        EXPECT_FALSE (p->hasAttribute ("file"));
        EXPECT_FALSE (p->hasAttribute ("relPath"));
    }
    EXPECT_EQ (padElement (*xml, 0)->getStringAttribute ("colour"), "ffe8774a");

    // The colour is plain hexadecimal without leading zeros, so 0x0000FF00 comes out as four
    // digits.
    kit.pad (3).colour = 0x0000FF00;
    // The element returned by writeKit is a temporary that lasts until the end of this statement,
    // so the attribute must be compared here and not kept by reference.
    EXPECT_EQ (padElement (*kit.writeKit ({}), 3)->getStringAttribute ("colour"), "ff00");
}

TEST (KitDocument, ReadingClampsValuesAndSkipsPadsItCannotPlace)
{
    // One document holds the separate cases, told apart by pad index: out-of-range numbers on 2, a
    // range without a sample on 4, the press attribute on 5 and 6, too many routes on 7 and
    // half-numeric text on 8. Index 16 is one past the last pad.
    const auto xml = parse (R"(<QOKit name="Read me" level="40">
        <Pad i="2" note="200" play="7" choke="-3" keys="5" colour="zzff00" dec="0.5"/>
        <Pad i="16" name="Nope"/>
        <Pad name="No index"/>
        <Pad i="4" start="900" end="10"/>
        <Pad i="5" press="2"/>
        <Pad i="6" press="2"><R s="2" t="7" d="3" b="1"/></Pad>
        <Pad i="7"><R/><R/><R/><R/><R/><R/><R/><R/><R s="1"/></Pad>
        <Pad i="8" note=" 12abc" play="x"/>
        </QOKit>)");
    ASSERT_NE (xml, nullptr);
    DrumKit kit;
    // Changed beforehand so that finding "Kick" again proves the pad was reset; on an untouched
    // kit the check would pass even if nothing happened.
    kit.pad (0).name = "Changed";
    kit.readKit (*xml, {});
    EXPECT_EQ (kit.kitName, "Read me");
    EXPECT_FLOAT_EQ (kit.getMasterLevelDb(), 12.0f);
    EXPECT_EQ (kit.pad (0).name, "Kick") << "pads the document leaves out become default pads";

    // Out-of-range numbers move to the nearest limit and are not replaced by the default: note 200
    // becomes 127, play 7 becomes 2 and choke -3 becomes 0.
    const KitPad& p2 = kit.pad (2);
    EXPECT_EQ (p2.note, 127);
    EXPECT_EQ (p2.playMode, 2);
    EXPECT_EQ (p2.chokeGroup, 0);
    EXPECT_EQ (p2.keysMode, 1);
    // Characters that are not hex digits are skipped, so "zzff00" reads as ff00.
    EXPECT_EQ (p2.colour, 0xff00u);
    EXPECT_FLOAT_EQ (p2.decay, 0.5f);
    EXPECT_EQ (p2.name, "Snare") << "a missing name keeps the default";

    // All pads are searched, because an index of 16 wrongly limited to 15 would put the name on
    // the last pad.
    for (int i = 0; i < 16; ++i)
        EXPECT_NE (kit.pad (i).name, "Nope");

    EXPECT_EQ (kit.pad (4).start, 0) << "a pad that names no sample keeps no range";
    EXPECT_EQ (kit.pad (4).end, 0);

    // A press attribute with no R child turns into a route. Its number is not the target number: 2
    // comes back as target 3.
    ASSERT_EQ (kit.pad (5).routes.size(), 1u);
    EXPECT_EQ (kit.pad (5).routes[0].source, KitPadRoute::pressure);
    EXPECT_EQ (kit.pad (5).routes[0].target, 3);
    EXPECT_FLOAT_EQ (kit.pad (5).routes[0].depth, 0.5f);

    ASSERT_EQ (kit.pad (6).routes.size(), 1u) << "with a route present the legacy value is ignored";
    EXPECT_EQ (kit.pad (6).routes[0].target, 7);
    // The document asks for a depth of 3, which is limited to 1.
    EXPECT_FLOAT_EQ (kit.pad (6).routes[0].depth, 1.0f);
    EXPECT_TRUE (kit.pad (6).routes[0].bipolar);

    EXPECT_EQ (kit.pad (7).routes.size(), 8u) << "the ninth route is dropped";
    // An R element without attributes still counts as a route and gets this default depth.
    EXPECT_FLOAT_EQ (kit.pad (7).routes[0].depth, 0.5f);
    // The leading space is skipped and reading stops at the first letter, so " 12abc" gives 12,
    // while "x" has no digits and gives 0.
    EXPECT_EQ (kit.pad (8).note, 12) << "integers read like the C library's conversion";
    EXPECT_EQ (kit.pad (8).playMode, 0);
}

TEST (KitDocument, SamplesAreFoundThroughTheBaseFolderOrRememberedAsMissing)
{
    const auto base = sampletest::makeFolder ("kitread");
    // The file is 1000 frames long, so the start of 900 in the document below lies inside it and
    // needs no correction.
    writeTone (base.getChildFile ("Sounds").getChildFile ("kick.wav"), 100.0, 1000);
    // The stored absolute path does not exist; what it shares with the real file is the name
    // kick.wav.
    const juce::String doc =
        R"(<QOKit name="K"><Pad i="0" file="/deleted/place/kick.wav" start="900" end="10"/></QOKit>)";
    const auto xml = parse (doc);

    DrumKit withBase;
    withBase.readKit (*xml, base);
    ASSERT_TRUE (withBase.pad (0).hasPlayableSample());
    EXPECT_EQ (withBase.pad (0).sampleFile, base.getChildFile ("Sounds/kick.wav"));
    EXPECT_EQ (withBase.pad (0).start, 900);
    // The end of 10 lies before the start, so it is moved to one frame after it: 900 + 1 = 901.
    // The range of a loaded sample is never left empty or reversed here, unlike pad 4 in the test
    // above, which has no sample and falls back to 0.
    EXPECT_EQ (withBase.pad (0).end, 901);
    EXPECT_EQ (withBase.countLoadedSamples(), 1);

    // The same document without a base folder: the sample cannot be found, but its path has to
    // survive in wantedPath, or saving the kit again would lose the user's reference to it.
    DrumKit withoutBase;
    withoutBase.readKit (*xml, {});
    EXPECT_FALSE (withoutBase.pad (0).hasPlayableSample());
    EXPECT_EQ (withoutBase.pad (0).wantedPath, "/deleted/place/kick.wav");
    EXPECT_EQ (withoutBase.countMissingSamples(), 1);
    EXPECT_EQ (padElement (*withoutBase.writeKit ({}), 0)->getStringAttribute ("file"), "/deleted/place/kick.wav")
        << "saving again keeps the missing path";
}

TEST (KitDocument, KitFilesRoundTripAndTravelWithTheirFolder)
{
    const auto folder = sampletest::makeFolder ("kitfile");
    const auto kickFile = writeTone (folder.getChildFile ("Samples").getChildFile ("Kick One.wav"), 60.0);
    const auto hatFile = writeTone (folder.getChildFile ("Samples").getChildFile ("hat.flac"), 3000.0);

    DrumKit kit;
    kit.kitName = "Round trip";
    kit.setMasterLevelDb (-4.5f);
    ASSERT_TRUE (kit.loadPadSample (0, kickFile));
    ASSERT_TRUE (kit.loadPadSample (4, hatFile));
    kit.pad (0).level = -3.25f;
    kit.pad (0).pan = 0.4f;
    kit.pad (0).release = 0.08f;
    // The values are source, target, depth and bipolar. The negative depth checks that the sign
    // survives storage.
    kit.pad (0).routes.push_back ({KitPadRoute::slide, 3, -0.75f, true});
    kit.pad (4).chokeGroup = 3;
    kit.pad (4).keysMode = 1;
    kit.pad (4).filterOn = true;
    kit.pad (4).filterType = 5;
    kit.pad (4).cutoff = 1500.0f;
    // Pads 9 and 10 have no sample, so these two flags show that the settings of empty pads are
    // stored as well.
    kit.pad (9).mute = true;
    kit.pad (10).solo = true;
    kit.rebuildRenderSnapshot();

    const auto file = folder.getChildFile ("My kit.qokit");
    juce::String error;
    ASSERT_TRUE (kitfiles::saveKitFile (kit, file, error)) << error;
    // Saving also makes the kit remember the file it now belongs to.
    EXPECT_EQ (kit.kitFile, file.getFullPathName());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    // Line ends are CRLF on every platform, which is how JUCE writes XML by default.
    EXPECT_TRUE (text.contains ("\r\n"));
    // The path is relative to the folder of the kit file and uses a forward slash.
    EXPECT_TRUE (text.contains ("relPath=\"Samples/Kick One.wav\""));

    // Move the whole folder: the absolute paths break, "relPath" still finds the sounds.
    const auto moved = sampletest::makeFolder ("kitmoved").getChildFile ("Kit copy");
    ASSERT_TRUE (folder.copyDirectoryTo (moved));
    // The original has to go: while it exists, the absolute paths in the copied document would
    // still open and relPath might never be tried.
    ASSERT_TRUE (folder.deleteRecursively());

    DrumKit back;
    ASSERT_TRUE (kitfiles::loadKitFile (back, moved.getChildFile ("My kit.qokit"), error)) << error;
    EXPECT_EQ (back.kitName, "Round trip");
    EXPECT_FLOAT_EQ (back.getMasterLevelDb(), -4.5f);
    EXPECT_EQ (back.pad (0).sampleFile, moved.getChildFile ("Samples/Kick One.wav"));
    EXPECT_EQ (back.pad (4).sampleFile, moved.getChildFile ("Samples/hat.flac"));
    EXPECT_EQ (back.countLoadedSamples(), 2);
    EXPECT_FLOAT_EQ (back.pad (0).level, -3.25f);
    EXPECT_FLOAT_EQ (back.pad (0).pan, 0.4f);
    EXPECT_FLOAT_EQ (back.pad (0).release, 0.08f);
    ASSERT_EQ (back.pad (0).routes.size(), 1u);
    EXPECT_EQ (back.pad (0).routes[0].source, KitPadRoute::slide);
    EXPECT_FLOAT_EQ (back.pad (0).routes[0].depth, -0.75f);
    EXPECT_TRUE (back.pad (0).routes[0].bipolar);
    EXPECT_EQ (back.pad (4).chokeGroup, 3);
    EXPECT_EQ (back.pad (4).keysMode, 1);
    EXPECT_TRUE (back.pad (4).filterOn);
    EXPECT_EQ (back.pad (4).filterType, 5);
    EXPECT_FLOAT_EQ (back.pad (4).cutoff, 1500.0f);
    EXPECT_TRUE (back.pad (9).mute);
    EXPECT_TRUE (back.pad (10).solo);
    // Nothing here calls rebuildRenderSnapshot on this kit, so the check shows that loading a kit
    // file itself leaves a snapshot holding the sample.
    EXPECT_NE ((*back.currentSnapshot())[4].sample, nullptr);

    // A file written on Windows: backslashes in "relPath" and different letter case still resolve.
    auto xml = juce::parseXML (moved.getChildFile ("My kit.qokit"));
    padElement (*xml, 0)->setAttribute ("relPath", "samples\\KICK ONE.wav");
    padElement (*xml, 0)->setAttribute ("file", "C:\\Users\\me\\Kits\\Samples\\Kick One.wav");
    DrumKit windows;
    windows.readKit (*xml, moved);
    // Where file names are case-sensitive, juce::File compares case too, so the reader must come
    // back with the spelling on disk and not the one in the document.
    EXPECT_EQ (windows.pad (0).sampleFile, moved.getChildFile ("Samples/Kick One.wav"));

    const auto notKit = moved.getChildFile ("other.qokit");
    // Well-formed XML with a different root tag: parsing succeeds, so the refusal has to come from
    // the tag name.
    ASSERT_TRUE (notKit.replaceWithText ("<QOVoicePreset/>"));
    EXPECT_FALSE (kitfiles::loadKitFile (back, notKit, error));
    EXPECT_EQ (error, kitfiles::notAKitFile);

    // Kit files from elsewhere that the framework's parser cannot take safely are refused at once:
    // text after a processing instruction would hang it, deep nesting would exhaust the stack.
    juce::String deep = "<QOKit>";
    for (int i = 0; i < 20000; ++i)
        deep << "<Pad>";
    for (const auto& hostile : {juce::String ("<QOKit><Pad><?pi?> text</Pad></QOKit>"), deep})
    {
        ASSERT_TRUE (notKit.replaceWithText (hostile));
        // Cleared so that the text left by the previous failed load cannot satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE (kitfiles::loadKitFile (back, notKit, error));
        EXPECT_EQ (error, kitfiles::notAKitFile);
    }
}

TEST (KitPackage, PackagesCarryTheSoundsAndUnpackIntoTheKitsFolder)
{
    const auto folder = sampletest::makeFolder ("pack");
    // The two kicks have names that differ only in case, which would collide on a case-insensitive
    // disk. Their lengths differ so that the unpacked sounds can be told apart later.
    const auto kickA = writeTone (folder.getChildFile ("a").getChildFile ("kick.wav"), 60.0, 1500);
    const auto kickB = writeTone (folder.getChildFile ("b").getChildFile ("KICK.wav"), 90.0, 1700);
    const auto snare = writeTone (folder.getChildFile ("snare.ogg"), 200.0, 3000);

    DrumKit kit;
    // A colon and a slash cannot be used in file names everywhere, yet the kit name must come back
    // unchanged. The unpacked folder takes its name from the package file instead.
    kit.kitName = "Pack: this/kit";
    ASSERT_TRUE (kit.loadPadSample (0, kickA));
    ASSERT_TRUE (kit.loadPadSample (1, kickB));
    ASSERT_TRUE (kit.loadPadSample (2, snare));
    ASSERT_TRUE (kit.loadPadSample (3, kickA)); // shared by two pads: stored once
    // A remembered missing path on a pad without sound; it must not be carried into the package.
    kit.pad (5).wantedPath = "/missing/file.wav";
    kit.pad (2).tune = 3.0f;

    const auto package = folder.getChildFile ("Drums.qokitz");
    juce::String error;
    ASSERT_TRUE (kitfiles::writeKitPackage (kit, package, error)) << error;

    juce::ZipFile zip (package);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    // Four pads with sound give three sound files, because pads 0 and 3 share one, and the kit
    // document is the fourth entry.
    EXPECT_EQ (names.size(), 4) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("Sounds/kick.wav"));
    EXPECT_TRUE (names.contains ("Sounds/KICK 2.wav")) << "names that differ only in case get a number";
    EXPECT_TRUE (names.contains ("Sounds/snare.ogg"));
    // Searches again from just after the first match; -1 means the shared kick was not stored
    // twice.
    EXPECT_EQ (names.indexOf ("Sounds/kick.wav", false, names.indexOf ("Sounds/kick.wav") + 1), -1);

    const auto kits = sampletest::makeFolder ("kits");
    DrumKit back;
    ASSERT_TRUE (kitfiles::loadKitPackage (back, package, kits, error)) << error;
    // The kit points back to the package the user opened, not to the document unpacked from it.
    EXPECT_EQ (back.kitFile, package.getFullPathName());
    EXPECT_EQ (back.kitName, "Pack: this/kit");
    EXPECT_EQ (back.countLoadedSamples(), 4);
    EXPECT_EQ (back.countMissingSamples(), 0) << "a package keeps no paths outside itself";
    const auto unpacked = kits.getChildFile ("Drums");
    EXPECT_TRUE (back.pad (0).sampleFile.isAChildOf (unpacked));
    EXPECT_EQ (back.pad (0).sampleFile, back.pad (3).sampleFile);
    // 1700 frames is the length of the second kick, so pad 1 got "KICK 2.wav" and was not mixed up
    // with the 1500-frame kick.wav.
    EXPECT_EQ (back.pad (1).sample->length, 1700);
    EXPECT_EQ (back.pad (2).sample->length, 3000);
    EXPECT_FLOAT_EQ (back.pad (2).tune, 3.0f);

    // A second import of the same package lands in a fresh folder.
    DrumKit again;
    ASSERT_TRUE (kitfiles::loadKitPackage (again, package, kits, error)) << error;
    // isAChildOf compares whole folder names, so a sibling folder whose name merely begins with
    // "Drums" does not count as inside it.
    EXPECT_FALSE (again.pad (0).sampleFile.isAChildOf (unpacked));
    EXPECT_EQ (again.countLoadedSamples(), 4);
}

TEST (KitPackage, DamagedAndEmptyPackagesAreRefused)
{
    const auto folder = sampletest::makeFolder ("badpack");
    const auto kits = folder.getChildFile ("Kits");
    DrumKit kit;
    juce::String error;

    const auto garbage = folder.getChildFile ("garbage.qokitz");
    ASSERT_TRUE (garbage.replaceWithText ("PK? not really"));
    EXPECT_FALSE (kitfiles::loadKitPackage (kit, garbage, kits, error));
    EXPECT_EQ (error, kitfiles::packageDamaged);

    const auto noKit = folder.getChildFile ("nokit.qokitz");
    {
        // The inner block closes the output stream before the package is loaded, so the archive is
        // complete on disk by then.
        juce::ZipFile::Builder builder;
        // The builder takes ownership of the stream and deletes it, which is why a bare new is
        // right here.
        builder.addEntry (new juce::MemoryInputStream ("hello", 5, true), 0, "Sounds/readme.txt", juce::Time());
        juce::FileOutputStream out (noKit);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    EXPECT_FALSE (kitfiles::loadKitPackage (kit, noKit, kits, error));
    // The archive itself is readable but holds no kit document, and this gets a different message
    // from a damaged one.
    EXPECT_EQ (error, kitfiles::noKitInPackage);
    // The count is 0 both when the folder was never created and when it was left empty.
    EXPECT_EQ (kits.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "no half-imported folder";
}

// An archive entry that climbs out of the target folder must not be written anywhere, and the whole
// package is refused before any entry is unpacked.
TEST (KitPackage, HostileEntriesAreRefusedAndNothingLandsOutsideTheKitFolder)
{
    const auto root = sampletest::makeFolder ("hostile");
    const auto kits = root.getChildFile ("Kits");
    ASSERT_TRUE (kits.createDirectory());
    const auto outsideAbsolute = root.getChildFile ("absolute-evil.wav");

    // The names cover climbing one or two levels, climbing after first entering a subfolder, the
    // backslash form and a full path.
    const juce::String hostileNames[] = {
        "../evil.wav", "../../evil.wav", "Sounds/../../evil.wav", "..\\evil.wav", outsideAbsolute.getFullPathName(),
    };
    for (const auto& hostile : hostileNames)
    {
        const auto package = root.getChildFile ("evil.qokitz");
        {
            DrumKit source;
            // A valid kit document goes in first, so the refusal cannot be put down to a package
            // without a kit.
            const auto xml = source.writeKit ({});
            juce::MemoryOutputStream doc;
            xml->writeTo (doc);
            juce::ZipFile::Builder builder;
            // getMemoryBlock returns a temporary and the builder reads the stream only in
            // writeToStream, so the stream must keep its own copy, which the true argument asks
            // for.
            builder.addEntry (new juce::MemoryInputStream (doc.getMemoryBlock(), true), 0, "Evil.qokit", juce::Time());
            builder.addEntry (new juce::MemoryInputStream ("RIFF-not-really", 15, true), 0, hostile, juce::Time());
            package.deleteFile();
            // FileOutputStream opens an existing file at its end. Without the deletion just above,
            // each later round would append to the archive of the round before.
            juce::FileOutputStream out (package);
            ASSERT_TRUE (builder.writeToStream (out, nullptr));
        }
        {
            // The archive really carries the hostile name, and the framework's own extraction refuses it.
            juce::ZipFile zip (package);
            ASSERT_EQ (zip.getNumEntries(), 2);
            EXPECT_EQ (zip.getEntry (1)->filename, hostile);
            // The trial extraction gets its own folder so that it cannot disturb the count of
            // files in Kits below.
            const auto probe = root.getChildFile ("probe");
            probe.createDirectory();
            EXPECT_TRUE (zip.uncompressEntry (1, probe).failed()) << hostile;
        }

        DrumKit kit;
        juce::String error;
        EXPECT_FALSE (kitfiles::loadKitPackage (kit, package, kits, error)) << hostile;
        EXPECT_EQ (error, kitfiles::cannotUnpack);
        EXPECT_EQ (kits.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
            << "nothing was unpacked for " << hostile;
        // A refused package must not become the kit's file.
        EXPECT_EQ (kit.kitFile, juce::String());
        // Seen from Kits, "../evil.wav" lands in root and "../../evil.wav" in root's parent. Seen
        // from a subfolder of Kits, each lands one level lower, and the empty-folder check above
        // covers a file in Kits itself.
        for (const auto& f :
             {root.getChildFile ("evil.wav"), root.getParentDirectory().getChildFile ("evil.wav"), outsideAbsolute})
            EXPECT_FALSE (f.exists()) << f.getFullPathName() << " from " << hostile;
    }
}

TEST (KitDocument, TheSketchCarriesTheKitOnlyWhenItMatters)
{
    const auto folder = sampletest::makeFolder ("sketchkit");
    const auto snare = writeTone (folder.getChildFile ("snare.wav"), 180.0);
    // The first three flags set up the kit and the fourth says whether saveState should add an
    // element for it.
    struct Case
    {
        bool loadSample, missingSample, selected, written;
    };
    // Any one reason is enough for writing: the kit is selected, a sample is loaded or a missing
    // sample is remembered. The first case has none of them and must leave no element.
    for (const Case c : {Case{false, false, false, false}, Case{false, false, true, true},
                         Case{true, false, false, true}, Case{false, true, false, true}})
    {
        DrumKit kit;
        if (c.loadSample)
        {
            ASSERT_TRUE (kit.loadPadSample (2, snare));
        }
        if (c.missingSample)
            kit.pad (3).wantedPath = "/gone/clap.wav";
        kit.rebuildRenderSnapshot();
        juce::XmlElement root ("QuillotoneSketch");
        kit.saveState (root, c.selected);
        const auto* element = root.getChildByName ("BisKit");
        EXPECT_EQ (element != nullptr, c.written);
        if (element == nullptr)
            continue;
        EXPECT_FALSE (element->toString().contains ("relPath")) << "no base folder in a sketch";

        DrumKit back;
        // A name set beforehand shows that restoring replaces the old contents and does not merge
        // into them.
        back.pad (0).name = "stale";
        back.restoreState (root);
        EXPECT_EQ (back.pad (0).name, "Kick");
        EXPECT_EQ (back.countLoadedSamples(), c.loadSample ? 1 : 0);
        EXPECT_EQ (back.countMissingSamples(), c.missingSample ? 1 : 0);
    }

    // The counterpart to leaving the element out: a sketch without one must reset the kit, or the
    // kit of the previously open sketch would stay in place.
    DrumKit reset;
    reset.kitName = "Old";
    reset.restoreState (juce::XmlElement ("QuillotoneSketch"));
    EXPECT_EQ (reset.kitName, "New kit");
}
