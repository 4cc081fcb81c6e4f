/*
 * Checks that a sketch survives being saved to plugin state and loaded again, and that bad or odd
 * state is refused or corrected. Tests turn a processor into bytes, parse them to an XML tree,
 * change or build a tree by hand, pack it and load it into the same or another processor, then
 * compare bytes, attributes or live objects. The later group covers sample, SoundFont and kit
 * restores, which depend on the calling thread: work posted to the message loop shows up only once
 * a test has run that loop. Most tests start from one richly filled sketch, so the counts they
 * expect follow from what that helper puts in.
 */
#include "model/ProgramVersion.h"
#include "processor/QuillotoneAudioProcessor.h"

#include "sketch/NoteXml.h"
#include "sketch/SequenceStatesXml.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>
#include "support/PostedCalls.h"

namespace
{
    using namespace quillotone;

    // Takes a full save of the processor as it is now. Two of these blocks compared byte for byte
    // are the tests' strictest sign that nothing in the sketch has changed.
    juce::MemoryBlock stateOf (QuillotoneAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Saves and parses again on each call, so the tree is a snapshot: later edits to the processor
    // don't appear in it, and a test has to call this once more to see them. The result is null
    // when the bytes can't be parsed.
    std::unique_ptr<juce::XmlElement> documentOf (QuillotoneAudioProcessor& p)
    {
        const auto block = stateOf (p);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int)block.getSize());
    }

    // Goes through the framework's own writer rather than the processor's, which lets tests build
    // documents the processor would never write and gives an independent reference for the byte
    // format.
    juce::MemoryBlock pack (const juce::XmlElement& root)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (root, block);
        return block;
    }

    // Drops the reason for a failure; the test for malformed data calls loadSketchState itself
    // because it needs that text. The load runs on the caller's thread, and the restore tests use
    // this to choose between jobs run at once and jobs posted.
    bool load (QuillotoneAudioProcessor& p, const juce::MemoryBlock& block)
    {
        juce::String why;
        return p.loadSketchState (block.getData(), (int)block.getSize(), why);
    }

    // Runs the restore jobs a load posted, and what those post in turn.
    void pump()
    {
        // A fatal assertion in a void helper leaves only the helper. The calling test is marked as
        // failed but carries on with its next line.
        ASSERT_TRUE (testenv::runPostedCalls (2));
    }

    // Derives the whole note from its arguments, with no randomness, so repeated runs give the
    // same bytes. Seed 7, for example, gives a length of 0.5 + 0.25 * 3 = 1.25 beats and a
    // velocity of 47.
    NoteData curvedNote (int number, double start, int seed)
    {
        NoteData n;
        n.noteNumber = number;
        n.startBeat = start;
        n.lengthBeats = 0.5 + 0.25 * (seed % 4);
        n.velocity = 40 + seed % 80;
        // Five points at 0, 0.25, 0.5, 0.75 and 1, so both ends of the time range are covered.
        for (int i = 0; i <= 4; ++i)
        {
            PitchPoint p;
            p.time = i / 4.0;
            // Steps through -0.5 to 0.5 in quarters. Seed 7 gives 0, 0.25, 0.5, -0.5, -0.25.
            // Quarters are exact in binary, so writing them as text and reading them back loses
            // nothing.
            p.value = ((seed + i) % 5 - 2) * 0.25;
            n.pitchPoints.push_back (p);
            PitchPoint q;
            q.time = i / 4.0;
            // Runs from 0 to 1 in eighths, exact in binary as well. The factor 3 gives the
            // pressure curve a different phase from the pitch curve, so curves swapped by a reader
            // or writer would show.
            q.value = ((seed * 3 + i) % 9) / 8.0;
            n.pressurePoints.push_back (q);
        }
        return n;
    }

    // A processor with something in every part of the sketch, starting from a loaded empty sketch
    // (which gives it the default pattern that a loaded document always has).
    void fillSketch (QuillotoneAudioProcessor& p)
    {
        ASSERT_TRUE (load (p, pack (juce::XmlElement ("Quillotone"))));
        // Notes 40 to 63, half a beat apart from beat 0 to 11.5. Other tests expect a live note
        // count of 24 because of this loop.
        for (int i = 0; i < 24; ++i)
            p.getLiveSequence().insertNote (curvedNote (40 + i, i * 0.5, i));
        p.getLiveSequence().addState ("Verse");
        p.getLiveSequence().addCCLane (74, "Cutoff", 2);

        // A second pattern beside the default one. Its note goes into the pattern's own sequence
        // and isn't part of the live count of 24.
        auto* pattern = p.getPatternBank().addPattern ("Chorus", 8.0);
        pattern->sequence->insertNote (curvedNote (60, 1.0, 7));

        auto& s = p.getSketchSettings();
        s.editorW = 1234;
        s.scaleHighlight = true;
        s.scaleRoot = 5;
        s.scaleFlats = true;
        // The float 0.1f widened to double is slightly more than 0.1, which makes the text form
        // test show how many digits the writer keeps.
        s.grooveSwing = (double)0.1f;
        s.videoPath = "/videos/take one.mp4";
        s.tuneRootSrc = 2;
        // Called after the last direct edit to the settings, so that it acts on all of them
        // together.
        p.applySketchSettings();

        TriggerCue cue;
        cue.note = 62;
        cue.beat = 4.0;
        // The two bytes are the UTF-8 form of U+00E9, a character outside ASCII that the writer
        // has to turn into a numeric reference.
        cue.name = juce::String::fromUTF8 ("Drop \xc3\xa9");
        p.getTriggerCues().push_back (cue);
        TriggerModRoute route;
        route.source = 1;
        route.curve = TriggerModRoute::defaultCurve();
        p.getTriggerModRoutes().push_back (route);
        SavedDesign design;
        design.name = "Warm";
        p.getSavedDesigns().push_back (design);
        CustomNoteRowSettings row;
        row.name = "Kick";
        p.getCustomNoteRows()[36] = row;
        p.getSketchDocument().videoMarkers.push_back ({2.5, "cut"});
        // The tab is deliberate: an XML parser may turn a raw tab in an attribute into a space, so
        // the name survives only if it is written as a character reference.
        p.getSketchDocument().instanceName = "Lead\tline";
        p.setInstrumentMode (instrumentSoundFont);
    }

    //==============================================================================================
    TEST (SketchDocument, WriteReadWriteGivesIdenticalBytes)
    {
        QuillotoneAudioProcessor a;
        fillSketch (a);
        // A kept "Mobile" section comes back unchanged, as the last child.
        auto withMobile = documentOf (a);
        auto* mobile = withMobile->createNewChildElement ("MobileLayout");
        mobile->setAttribute ("zoom", 3);
        mobile->createNewChildElement ("Panel")->setAttribute ("name", "keys");
        // Loading the extended tree back into the same processor is how the extra section gets in.
        // The save that follows has to bring it out again.
        ASSERT_TRUE (load (a, pack (*withMobile)));

        const auto first = stateOf (a);
        QuillotoneAudioProcessor b;
        ASSERT_TRUE (load (b, first));
        const auto second = stateOf (b);
        // The sketch id is part of these bytes, so equality also shows that a load takes over the
        // id in the document instead of making a new one.
        EXPECT_EQ (first, second);
        EXPECT_EQ (stateOf (a), first) << "writing again without a change must not change the bytes";

        const auto root = documentOf (b);
        ASSERT_NE (root, nullptr);
        // Reads the last child by index, so anything written after the kept section makes this
        // fail.
        EXPECT_EQ (root->getChildElement (root->getNumChildElements() - 1)->getTagName(), "MobileLayout");
        EXPECT_EQ (root->getIntAttribute ("noteCount"), 24);
        EXPECT_EQ (b.getLiveSequence().getNoteCount(), 24);
        // The default pattern and "Chorus". A load that added another default pattern to those in
        // the document would give three.
        EXPECT_EQ (b.getPatternBank().patterns().size(), 2u);
    }

    // The document is written as text without its tree; the bytes must be the framework writer's
    // for the same document, first save, unchanged save and after an edit alike.
    TEST (SketchDocument, BytesAreTheFrameworkWritersBytes)
    {
        QuillotoneAudioProcessor p;
        fillSketch (p);
        for (int step = 0; step < 3; ++step)
        {
            SCOPED_TRACE (step);
            // Only the third round edits, after two saves of the same state. A writer that reused
            // text from an earlier save without noticing the change would give stale bytes here.
            if (step == 2)
                p.getLiveSequence().moveNote (p.getLiveSequence().getSharedNotes()[3].id, 70, 9.0);
            const auto bytes = stateOf (p);
            // The reference tree is parsed from the processor's own output, so this comparison is
            // about form: escaping, number text, spacing and order. A value missing from the
            // output would be missing on both sides; other tests cover content.
            const auto tree = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int)bytes.getSize());
            ASSERT_NE (tree, nullptr);
            EXPECT_EQ (bytes, pack (*tree));
        }
    }

    TEST (SketchDocument, ContainerAndTextForm)
    {
        QuillotoneAudioProcessor p;
        fillSketch (p);
        const auto block = stateOf (p);
        const auto* bytes = static_cast<const char*> (block.getData());
        // The container is four magic bytes, a four-byte length, the text and a closing zero,
        // which makes nine bytes besides the text. The check must come first, since the lines
        // below index into the block from both ends.
        ASSERT_GT (block.getSize(), 9u);
        EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
        // The length counts the text alone, without header or terminator: a block of 1009 bytes
        // has to say 1000.
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32)block.getSize() - 9);
        EXPECT_EQ (bytes[block.getSize() - 1], 0);
        // The text ends with the closing tag itself; a trailing line break would fail here.
        EXPECT_EQ (bytes[block.getSize() - 2], '>');

        const juce::String text (bytes + 8, block.getSize() - 9);
        // Pins the single space after the declaration, where a line break would be usual, and the
        // order of the first three root attributes.
        EXPECT_TRUE (text.startsWith (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quillotone version=\"")
                                      + quillotone::programVersion + "\" schema=\"quillotone-sketch/1\" sketchId=\""));
        // The whole document is one line. Line breaks inside values would have to appear as
        // character references.
        EXPECT_FALSE (text.containsAnyOf ("\r\n"));
        EXPECT_TRUE (text.contains ("instanceName=\"Lead&#9;line\""));
        // 0xE9 is 233 in decimal, so the accented letter of the cue's name appears as this
        // reference and the text stays plain ASCII at that point.
        EXPECT_TRUE (text.contains ("name=\"Drop &#233;\""));
        // Sixteen significant digits of the widened 0.1f. Fewer digits would read back as another
        // double and break the identical bytes on the next save.
        EXPECT_TRUE (text.contains ("grooveSwing=\"0.1000000014901161\""));
        // Flags are written as 1 and 0. The word form would read as 0 through an integer getter.
        EXPECT_FALSE (text.contains ("\"true\""));

        // Children in their fixed order (optional ones only when present).
        const auto root = documentOf (p);
        juce::StringArray tags;
        for (auto* child : root->getChildIterator())
            tags.add (child->getTagName());
        const juce::StringArray expected{"HostedPlugin", "ParamMappings", "FxChain",      "MidiGenerator",
                                         "VoiceRoutes",  "Notes",         "States",       "triggerModRoute0Curve",
                                         "TriggerCues",  "Theme",         "BisModRoutes", "SavedDesigns",
                                         "videoMarkers", "CCLanes",       "Arrangement",  "CustomNoteSettings"};
        // Keeps only the tags listed above, so further optional children don't disturb the test.
        // Comparing the filtered list still catches a missing tag, a wrong order or a tag written
        // twice.
        juce::StringArray known;
        for (const auto& t : tags)
            if (expected.contains (t))
                known.add (t);
        EXPECT_EQ (known, expected) << tags.joinIntoString (",");
        // The instance name set by the helper appears here too, with its real tab restored by the
        // parser.
        EXPECT_EQ (root->getStringAttribute ("displayName"), "Lead\tline");
        EXPECT_EQ (root->getStringAttribute ("useSoundFontMode"), "1");
        EXPECT_EQ (root->getStringAttribute ("tuneRootSrc"), "2");
    }

    // Starts from a sketch full of values other than the defaults, loads a document with no
    // attributes at all, and reads the result from a new save. A field the loader forgets to reset
    // keeps its old value and shows up in the table.
    TEST (SketchDocument, RootOnlyDocumentGivesEveryDefault)
    {
        QuillotoneAudioProcessor p;
        fillSketch (p);
        auto& s = p.getSketchSettings();
        // These fields are left alone by the helper. Without a different value here, their rows in
        // the table would pass even if the load reset nothing.
        s.mpePitchBendRange = 24;
        s.viewScrollY = 3.0;
        s.playheadColor = 0xFF000000u;
        s.uiGridVis = false;
        s.midiClickCh = 3;
        p.setInstrumentMode (instrumentNone);
        // Taken before the load, to compare with the id that the document without one leads to.
        const auto oldId = documentOf (p)->getStringAttribute ("sketchId");

        ASSERT_TRUE (load (p, pack (juce::XmlElement ("Quillotone"))));
        const auto root = documentOf (p);

        // Values are compared as text, so the form counts too: whole doubles end in ".0", 0.35
        // appears as its widened float, and the colour is a signed 32-bit number, -278748 being
        // 0xFFFBBF24. The display name isn't a default: the instance name outlives a load that
        // doesn't mention it.
        const std::vector<std::pair<const char*, const char*>> defaults{{"editorW", "1000"},
                                                                        {"editorH", "650"},
                                                                        {"timeSigNum", "4"},
                                                                        {"timeSigDen", "4"},
                                                                        {"loopStartBar", "1.0"},
                                                                        {"loopEndBeat", "-1.0"},
                                                                        {"loopWrapStart", "0.0"},
                                                                        {"loopEndEffective", "16.0"},
                                                                        {"grooveAmount", "1.0"},
                                                                        {"grooveSwing", "0.0"},
                                                                        {"mpePitchBendRange", "48"},
                                                                        {"mpeManagerBendRange", "2"},
                                                                        {"multiChLo", "1"},
                                                                        {"multiChHi", "8"},
                                                                        {"triggerNote", "-1"},
                                                                        {"triggerLoopWhileHeld", "1"},
                                                                        {"viewScrollY", "55.0"},
                                                                        {"viewZoomX", "2.0"},
                                                                        {"noteWidthFactor", "0.3499999940395355"},
                                                                        {"pitchPointSize", "10.0"},
                                                                        {"playheadColor", "-278748"},
                                                                        {"uiGridVis", "1"},
                                                                        {"uiGridFixed", "-1"},
                                                                        {"midiClickCh", "16"},
                                                                        {"midiClickNote", "69"},
                                                                        {"uiExprH", "150"},
                                                                        {"uiEDO", "12"},
                                                                        {"uiStrumKeep", "1"},
                                                                        {"uiKbOctave", "3"},
                                                                        {"autoColor", "1"},
                                                                        {"exprPitchMax", "127.0"},
                                                                        {"tuneSnapHz", "440.0"},
                                                                        {"useBuiltInSynth", "1"},
                                                                        {"useSoundFontMode", "0"},
                                                                        {"useKitMode", "0"},
                                                                        {"triggerModRouteCount", "0"},
                                                                        {"sketchPath", ""},
                                                                        {"displayName", "Lead\tline"},
                                                                        {"revisionId", ""},
                                                                        {"midiInIgnoreHost", "0"},
                                                                        {"scaleKeyChosen", "0"}};
        for (const auto& [key, value] : defaults)
            EXPECT_EQ (root->getStringAttribute (key), juce::String (value)) << key;
        // Both were set by the helper. At their default these attributes are left out altogether
        // instead of being written with an empty or neutral value.
        EXPECT_FALSE (root->hasAttribute ("tuneRootSrc"));
        EXPECT_FALSE (root->hasAttribute ("videoPath"));

        // A document without an id gives the sketch a new one. Keeping the old id would make two
        // different sketches look like the same one.
        EXPECT_NE (root->getStringAttribute ("sketchId"), oldId);
        EXPECT_EQ (root->getStringAttribute ("sketchId").length(), 36);
        // Notes, states, lanes and cues stay; lists the document always rebuilds are emptied.
        EXPECT_EQ (p.getLiveSequence().getNoteCount(), 24);
        EXPECT_EQ (p.getLiveSequence().getCCLanes().size(), 1u);
        EXPECT_EQ (p.getTriggerCues().size(), 1u);
        EXPECT_TRUE (p.getTriggerModRoutes().empty());
        EXPECT_TRUE (p.getCustomNoteRows().empty());
        EXPECT_TRUE (p.getSketchDocument().videoMarkers.empty());
        // The pattern bank is rebuilt: of the default pattern and "Chorus", a single pattern is
        // left.
        EXPECT_EQ (p.getPatternBank().patterns().size(), 1u);
        // The mode was set to none just before the load, so the synth can only come from the
        // load's default.
        EXPECT_EQ (p.getInstrumentMode(), (int)instrumentSynth);
    }

    // Binding happens on request, not in the constructor. The test covers both outcomes: a bank
    // with no pattern, and a bank whose first pattern already has notes that must not be mixed
    // with the live ones.
    TEST (SketchDocument, NewSketchReportsThePatternItWasBoundTo)
    {
        // A new sketch is never loaded: the editor binds it when it opens.
        QuillotoneAudioProcessor p;
        EXPECT_EQ (documentOf (p)->getStringAttribute ("boundPattern"), "0") << "no pattern yet";
        NoteData n;
        n.noteNumber = 64;
        // Inserted before binding, so the count of 1 further down shows that binding doesn't drop
        // live notes.
        p.getLiveSequence().insertNote (n);

        const auto* bound = p.ensureBoundPattern();
        ASSERT_NE (bound, nullptr);
        auto root = documentOf (p);
        EXPECT_EQ (root->getIntAttribute ("boundPattern"), bound->id);
        // 0 is what the document reports while nothing is bound, so a real pattern must never have
        // that id.
        EXPECT_NE (bound->id, 0);
        EXPECT_EQ (root->getIntAttribute ("patternCount"), 1);
        EXPECT_EQ (root->getIntAttribute ("noteCount"), 1);

        // With a first pattern holding notes of its own, a new pattern is bound and reported.
        QuillotoneAudioProcessor q;
        auto* own = q.getPatternBank().addPattern ("Own", 4.0);
        ASSERT_NE (own, nullptr);
        own->sequence->insertNote (n);
        // Two notes here and none live: a count taken from this pattern would come out as 2 rather
        // than the 0 expected below.
        own->sequence->insertNote (n);
        const auto* added = q.ensureBoundPattern();
        ASSERT_NE (added, nullptr);
        ASSERT_NE (added, own);
        root = documentOf (q);
        EXPECT_EQ (root->getIntAttribute ("boundPattern"), added->id);
        EXPECT_EQ (root->getIntAttribute ("patternCount"), 2);
        EXPECT_EQ (root->getIntAttribute ("noteCount"), 0) << "the live notes, not the other pattern's";
    }

    // One processor serves all the cases. That works because each refused load must leave it
    // exactly as it was, which the byte comparison at the end of the loop checks before the next
    // case starts.
    TEST (SketchDocument, MalformedDataChangesNothingAndSaysWhy)
    {
        QuillotoneAudioProcessor p;
        fillSketch (p);
        const auto good = stateOf (p);
        // The helper's own load has raised this flag. Taking it here clears it, so that a true
        // value in the loop can only come from a case that was wrongly accepted.
        p.takeSketchLoaded();

        std::vector<std::pair<juce::String, juce::MemoryBlock>> cases;
        cases.push_back ({"empty", {}});
        {
            auto block = good;
            static_cast<char*> (block.getData())[0] = 'X';
            cases.push_back ({"wrong magic", block});
        }
        // Root names are compared with regard to case.
        cases.push_back ({"wrong root case", pack (juce::XmlElement ("quillotone"))});
        cases.push_back ({"other root", pack (juce::XmlElement ("SomethingElse"))});
        // The cuts fall inside the magic, right after the header, four characters into the text,
        // halfway through, and shortly before the end, where nearly the whole tree has been seen.
        // From 8 bytes on, the length field is intact and promises more than there is.
        for (size_t cut : {size_t (3), size_t (8), size_t (12), good.getSize() / 2, good.getSize() - 30})
            cases.push_back ({"truncated to " + juce::String ((int)cut), juce::MemoryBlock (good.getData(), cut)});
        {
            auto block = good;
            juce::ByteOrder::littleEndianInt (static_cast<char*> (block.getData()) + 4);
            const auto huge = juce::ByteOrder::swapIfBigEndian ((juce::uint32)0x7fffffff);
            // The largest positive 32-bit int. Adding even the header size to it in int arithmetic
            // would overflow, so a bounds check has to be written with that in mind.
            std::memcpy (static_cast<char*> (block.getData()) + 4, &huge, 4);
            cases.push_back ({"length beyond the data", block});
        }
        {
            juce::String deep = "<Quillotone>";
            // Nothing is closed, so no tree could produce this text and it is put together by
            // hand. A parser that recurses for each element would need 5000 levels of stack before
            // it finds the end.
            for (int i = 0; i < 5000; ++i)
                deep << "<a>";
            juce::MemoryBlock block;
            juce::MemoryOutputStream out (block, false);
            // writeInt stores the low byte first, so this number becomes the bytes "VC2!", the
            // same magic the container test looks for. The hand-made blocks must get past that
            // check to reach the fault in their text.
            out.writeInt (0x21324356);
            out.writeInt ((int)deep.getNumBytesAsUTF8());
            out << deep;
            out.writeByte (0);
            cases.push_back ({"deep nesting", block});
        }

        {
            // A multi-byte sequence cut off by the end of the text.
            const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quillotone a=\"\xd7";
            juce::MemoryBlock block;
            juce::MemoryOutputStream out (block, false);
            out.writeInt (0x21324356);
            out.writeInt ((int)text.size());
            out.write (text.data(), text.size());
            // This zero directly follows the lone lead byte. A decoder that trusts the lead byte
            // takes the terminator for the second half of the character and runs on past the end.
            out.writeByte (0);
            cases.push_back ({"broken UTF-8", block});
        }

        {
            // Text after a processing instruction inside an element sends the framework's parser
            // round in circles; the declaration at the start stays allowed.
            const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quillotone><Notes><?x?> text</Notes>"
                                     "</Quillotone>";
            juce::MemoryBlock block;
            juce::MemoryOutputStream out (block, false);
            out.writeInt (0x21324356);
            out.writeInt ((int)text.size());
            out.write (text.data(), text.size());
            out.writeByte (0);
            cases.push_back ({"processing instruction inside", block});
        }

        {
            // Entities the framework's parser would expand, level by level, into an attribute.
            const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE Quillotone ["
                                     "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                                     "<Quillotone sketchName=\"&b;\"/>";
            // Ten references to ten characters turn the four characters of the attribute into 100,
            // and each further level would multiply that by ten. The case expects a refusal, not a
            // shortened value.
            juce::MemoryBlock block;
            juce::MemoryOutputStream out (block, false);
            out.writeInt (0x21324356);
            out.writeInt ((int)text.size());
            out.write (text.data(), text.size());
            out.writeByte (0);
            cases.push_back ({"entity declarations", block});
        }

        for (const auto& [name, block] : cases)
        {
            juce::String why;
            EXPECT_FALSE (p.loadSketchState (block.getData(), (int)block.getSize(), why)) << name;
            EXPECT_TRUE (why.isNotEmpty()) << name;
            // The reason has to be the same through both routes: the one handed to the caller and
            // the one kept for asking later.
            EXPECT_EQ (p.getLastSketchLoadError(), why) << name;
            EXPECT_FALSE (p.takeSketchLoaded()) << name;
            EXPECT_EQ (stateOf (p), good) << name;
        }
    }

    // The two documents differ in nothing but the name of the root. Loaded into two new processors
    // they must lead to the same bytes, and what is written afterwards carries the current root
    // name in both.
    TEST (SketchDocument, LegacyRootLoadsLikeTheCurrentOne)
    {
        QuillotoneAudioProcessor source;
        fillSketch (source);
        auto doc = documentOf (source);
        // A deep copy, so renaming its root leaves the first document as it was.
        auto legacy = std::make_unique<juce::XmlElement> (*doc);
        legacy->setTagName ("Veltrane");

        QuillotoneAudioProcessor a, b;
        ASSERT_TRUE (load (a, pack (*doc)));
        ASSERT_TRUE (load (b, pack (*legacy)));
        EXPECT_EQ (stateOf (a), stateOf (b));
        EXPECT_EQ (b.getLiveSequence().getNoteCount(), 24);
    }

    // Out-of-range values are corrected, not refused. Each case sets a few attributes on a bare
    // root, loads it, and reads the outcome from the next save, so the table shows the values
    // after all limits and dependencies have been applied.
    TEST (SketchDocument, LoaderBoundsWhatItReads)
    {
        struct Case
        {
            std::vector<std::pair<const char*, const char*>> attributes;
            std::vector<std::pair<const char*, const char*>> expected; // in the document written afterwards
        };
        // Rules differ by field. A denominator of 3 discards the whole meter, giving 4/4 and not
        // 5/4. A low channel of 9 pulls the high one up from 4 to 9. Scale root -1 wraps to 11,
        // while mode 99 is clamped to 11, as wrapping by twelve would give 3. NaN falls back to
        // the default, but 1e300 is cut to a million. With no route count, enabled routes 0 and 2
        // are closed up: number 2 is written as number 1, with source 3.
        const std::vector<Case> cases{
            {{{"timeSigNum", "5"}, {"timeSigDen", "3"}}, {{"timeSigNum", "4"}, {"timeSigDen", "4"}}},
            {{{"timeSigNum", "7"}, {"timeSigDen", "8"}}, {{"timeSigNum", "7"}, {"timeSigDen", "8"}}},
            {{{"multiChLo", "0"}}, {{"multiChLo", "1"}}},
            {{{"multiChLo", "9"}, {"multiChHi", "4"}}, {{"multiChLo", "9"}, {"multiChHi", "9"}}},
            {{{"mpeManagerBendRange", "200"}}, {{"mpeManagerBendRange", "96"}}},
            {{{"playOffsetMs", "-400"}}, {{"playOffsetMs", "-250"}}},
            {{{"midiClickNote", "999"}, {"uiEDO", "0"}, {"uiTab", "7"}},
             {{"midiClickNote", "120"}, {"uiEDO", "1"}, {"uiTab", "1"}}},
            {{{"editorW", "99999999"}, {"voiceBus", "-3"}}, {{"editorW", "16384"}, {"voiceBus", "0"}}},
            {{{"triggerModRouteCount", "40"}}, {{"triggerModRouteCount", "16"}}},
            {{{"triggerModRouteCount", "-5"}}, {{"triggerModRouteCount", "0"}}},
            {{{"triggerModRouteCount", "2"}, {"triggerModRoute1En", "0"}},
             {{"triggerModRouteCount", "2"}, {"triggerModRoute1En", "0"}}},
            {{{"triggerModRoute0En", "1"}, {"triggerModRoute2En", "1"}},
             {{"triggerModRouteCount", "2"}, {"triggerModRoute1Src", "3"}}},
            {{{"loopStartBar", "nan"}, {"loopEndEffective", "1e300"}},
             {{"loopStartBar", "1.0"}, {"loopEndEffective", "1.0e6"}}},
            {{{"scaleRoot", "-1"}, {"scaleMode", "99"}},
             {{"scaleRoot", "11"}, {"scaleMode", "11"}, {"scaleKeyChosen", "1"}}},
            {{{"sketchPath", "relative/a.qo"}}, {{"sketchPath", ""}}},
            {{{"useKitMode", "1"}}, {{"useKitMode", "1"}, {"useBuiltInSynth", "1"}}},
        };
        for (const auto& c : cases)
        {
            // A new processor for each case, so a correction can't be hidden or caused by what an
            // earlier case left behind.
            QuillotoneAudioProcessor p;
            juce::XmlElement root ("Quillotone");
            juce::String label;
            for (const auto& [k, v] : c.attributes)
            {
                root.setAttribute (k, v);
                label << k << "=" << v << " ";
            }
            ASSERT_TRUE (load (p, pack (root))) << label;
            const auto written = documentOf (p);
            // Looks only at the attributes the case lists; the rest of the document is covered by
            // the test of defaults.
            for (const auto& [k, v] : c.expected)
                EXPECT_EQ (written->getStringAttribute (k), juce::String (v)) << label << "-> " << k;
        }
    }

    TEST (SketchDocument, InstrumentModeSurvivesARoundTrip)
    {
        for (int mode : {(int)instrumentNone, (int)instrumentSynth, (int)instrumentSampler, (int)instrumentSoundFont,
                         (int)instrumentKit})
        {
            // New for each mode. A reused target could still hold the right mode from the previous
            // round and hide a load that sets nothing.
            QuillotoneAudioProcessor source, restored;
            source.setInstrumentMode (mode);
            ASSERT_TRUE (load (restored, stateOf (source)));
            EXPECT_EQ (restored.getInstrumentMode(), mode);
            // A kit-mode sketch always carries its kit.
            EXPECT_EQ (documentOf (source)->getChildByName ("BisKit") != nullptr, mode == instrumentKit) << mode;
        }
    }

    // Works out the digest a second time from the live notes and settings and compares it with the
    // attribute. Agreement after each change shows that the writer uses current values and not a
    // digest kept from an earlier save.
    TEST (SketchDocument, DigestFollowsEverythingTheNotesClipHolds)
    {
        QuillotoneAudioProcessor p;
        fillSketch (p);
        auto digestNow = [&p] { return documentOf (p)->getStringAttribute ("nativeSha256"); };
        // Gathers its inputs at the moment of the call, apart from the pattern name, which the
        // caller passes in. The program version is one of them.
        auto expectedDigest = [&p] (const juce::String& patternName)
        {
            NotesClipInfo info;
            info.appVersion = kProgramVersion;
            info.patternName = patternName;
            info.tempo = p.getSketchSettings().tempoBpm;
            const auto [num, den] = p.getTimeSignature();
            info.meterNumerator = num;
            info.meterDenominator = den;
            return sha256Hex (writeNotesClip (p.getSketchNotes(), info));
        };

        // The load inside the helper has already bound a pattern, so the lookup by id must
        // succeed.
        const auto* bound = findPatternById (p.getPatternBank().patterns(), p.getSketchDocument().boundPatternId);
        ASSERT_NE (bound, nullptr);
        // The lookup returns a const pointer, while one of the changes below renames the pattern
        // in place.
        auto* boundPattern = const_cast<Pattern*> (bound);
        EXPECT_EQ (digestNow(), expectedDigest (boundPattern->name));

        struct Change
        {
            const char* what;
            std::function<void()> apply;
        };
        // The changes run in this order on one processor and add up: by the time the note is
        // inserted, the tempo is 97, the meter 7/8 and the pattern renamed.
        const std::vector<Change> changes{
            {"tempo",
             [&]
             {
                 p.getSketchSettings().tempoBpm = 97.0;
                 p.applySketchSettings();
             }},
            {"time signature", [&] { p.setTimeSignature (7, 8); }},
            {"pattern name", [&] { boundPattern->name = "Renamed"; }},
            {"notes", [&] { p.getLiveSequence().insertNote (curvedNote (70, 20.0, 3)); }},
        };
        for (const auto& change : changes)
        {
            // Taken right before the change, so each one has to alter the digest by itself.
            const auto before = digestNow();
            change.apply();
            p.getSketchSettings().tempoBpm = p.getSketchSettings().tempoBpm; // the writer reads the atomic
            const auto after = digestNow();
            // Being different shows that the change reaches the digest at all; matching the
            // recomputed value shows that it got there correctly.
            EXPECT_NE (after, before) << change.what;
            EXPECT_EQ (after, expectedDigest (boundPattern->name)) << change.what;
        }
    }

    // The limit is inclusive: exactly kMaxHashedNotes notes still get a digest, and one more
    // removes the attribute rather than leaving an outdated or partial one.
    TEST (SketchDocument, DigestIsLeftOutAboveTheNoteLimit)
    {
        QuillotoneAudioProcessor p;
        NoteSequence::NoteList notes;
        for (int i = 0; i < kMaxHashedNotes; ++i)
        {
            NoteData n;
            n.noteNumber = 60;
            n.startBeat = i * 0.25;
            n.lengthBeats = 0.25;
            notes.push_back (n);
        }
        // Hands over the whole list in one call instead of one insert for each note.
        p.getLiveSequence().setNotesRenumbered (notes);
        EXPECT_TRUE (documentOf (p)->hasAttribute ("nativeSha256"));
        // A copy of a note that is already there. Its position doesn't matter, as only the count
        // has to pass the limit.
        p.getLiveSequence().insertNote (notes.front());
        EXPECT_FALSE (documentOf (p)->hasAttribute ("nativeSha256"));
    }

    // Readers of the live sequence must never see a half-loaded sketch. The version rising by
    // exactly 1 shows that the 2000 notes were put in place as one list; inserting them singly
    // would publish again and again.
    TEST (SketchDocument, ManyNotesArriveInOnePublication)
    {
        QuillotoneAudioProcessor source;
        for (int i = 0; i < 2000; ++i)
            source.getLiveSequence().insertNote (curvedNote (30 + i % 60, i * 0.125, i));
        const auto block = stateOf (source);

        QuillotoneAudioProcessor p;
        // Read after construction, so whatever the constructor published isn't counted.
        const auto before = p.getLiveSequence().getVersion();
        ASSERT_TRUE (load (p, block));
        EXPECT_EQ (p.getLiveSequence().getVersion() - before, 1u);
        EXPECT_EQ (p.getLiveSequence().getNoteCount(), 2000);
    }

    // Undo steps refer to the notes as they were. They stay valid if a load leaves the notes
    // alone, and have to go once it replaces them.
    TEST (SketchDocument, LoadWithNotesStartsAFreshHistory)
    {
        QuillotoneAudioProcessor p;
        fillSketch (p);
        p.getLiveSequence().pushUndoState();
        // Makes sure there is a history to lose; without one the checks below would prove nothing.
        ASSERT_TRUE (p.getLiveSequence().canUndo());

        juce::XmlElement withoutNotes ("Quillotone");
        ASSERT_TRUE (load (p, pack (withoutNotes)));
        EXPECT_TRUE (p.getLiveSequence().canUndo()) << "a load without notes keeps the history";

        // The processor's own save contains a notes section, so the history is cleared although
        // the notes come out the same.
        ASSERT_TRUE (load (p, stateOf (p)));
        EXPECT_FALSE (p.getLiveSequence().canUndo());
        EXPECT_FALSE (p.getLiveSequence().canRedo());
    }

    TEST (SketchDocument, RevisionsShowWhileASaveIsPending)
    {
        QuillotoneAudioProcessor p;
        p.getLiveSequence().insertNote (curvedNote (60, 0.0, 1));
        const auto id = documentOf (p)->getStringAttribute ("sketchId");
        // The first save has to settle the id; a second one without a load in between must repeat
        // it.
        EXPECT_EQ (documentOf (p)->getStringAttribute ("sketchId"), id);

        // The document saved between begin and finish is the one that ends up on disk, so it must
        // already carry the new revision and count as unmodified, before anyone knows whether the
        // save will succeed.
        p.beginSketchRevision ("save");
        auto during = documentOf (p);
        EXPECT_EQ (during->getStringAttribute ("dirty"), "0");
        EXPECT_EQ (during->getStringAttribute ("revisionKind"), "save");
        const auto revision = during->getStringAttribute ("revisionId");
        EXPECT_EQ (revision.length(), 36);
        p.finishSketchRevision (true);

        // A successful finish keeps the revision that was shown while pending.
        auto after = documentOf (p);
        EXPECT_EQ (after->getStringAttribute ("revisionId"), revision);
        EXPECT_EQ (after->getStringAttribute ("dirty"), "0");

        p.beginSketchRevision ("autosave");
        // A failed save gives up its revision, and the document goes back to the id of the last
        // one that succeeded.
        p.finishSketchRevision (false);
        EXPECT_EQ (documentOf (p)->getStringAttribute ("revisionId"), revision);
        p.getLiveSequence().insertNote (curvedNote (61, 1.0, 2));
        // An edit after the last good save marks the document as changed again.
        EXPECT_EQ (documentOf (p)->getStringAttribute ("dirty"), "1");
    }

    //==============================================================================================
    // Restore jobs: the test main's message manager runs them when pumped.
    juce::XmlElement soundFontDocument (const juce::String& path, int preset)
    {
        juce::XmlElement root ("Quillotone");
        root.setAttribute ("bisSfPreset", preset);
        // An empty path leaves the attribute out, which isn't the same as a document naming an
        // empty file.
        if (path.isNotEmpty())
            root.setAttribute ("bisSfFile", path);
        return root;
    }

    // Writes a mono 16-bit sine into the temp folder. The writer is destroyed on return, which
    // completes the file before the caller hands its path to a sketch.
    juce::File writeTestWav (const juce::String& name, int samples)
    {
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
        // A file output stream continues at the end of an existing file, so a leftover from an
        // earlier run would have the new data appended to it.
        file.deleteFile();
        juce::WavAudioFormat wav;
        // The writer takes over the stream and deletes it along with itself.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, samples);
        for (int i = 0; i < samples; ++i)
            buffer.setSample (0, i, 0.5f * std::sin (i * 0.05f));
        writer->writeFromAudioSampleBuffer (buffer, 0, samples);
        return file;
    }

    TEST (SketchRestoreJobs, ANewerLoadSupersedesAWaitingSoundFontJob)
    {
        QuillotoneAudioProcessor p;
        // This file is never created: the test only asks which path the player was given, not
        // whether a font can be read.
        const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("gone.sf2");

        ASSERT_TRUE (load (p, pack (soundFontDocument (missing.getFullPathName(), 3))));
        EXPECT_EQ (p.getSoundFontPlayer().getPendingFile(), "") << "SoundFont jobs always wait for the loop";
        ASSERT_TRUE (load (p, pack (juce::XmlElement ("Quillotone")))); // raises the generation, no job
        pump();
        EXPECT_EQ (p.getSoundFontPlayer().getPendingFile(), "") << "the first job must have been dropped";

        // The same document again, this time with no load after it. The path now arriving shows
        // that the empty result above came from the newer load and not from a job that never does
        // anything.
        ASSERT_TRUE (load (p, pack (soundFontDocument (missing.getFullPathName(), 3))));
        pump();
        EXPECT_EQ (p.getSoundFontPlayer().getPendingFile(), missing.getFullPathName());
        EXPECT_FALSE (p.getSoundFontPlayer().isLoaded());
        EXPECT_EQ (documentOf (p)->getStringAttribute ("bisSfFile"), missing.getFullPathName())
            << "a missing font is kept as a reference";
    }

    TEST (SketchRestoreJobs, SampleJobsPostedFromAnotherThreadAreSuperseded)
    {
        // 4000 samples, so the loop from 100 to 900 lies well inside the file and needs no
        // correction.
        const auto wav = writeTestWav ("restore-job.wav", 4000);
        juce::XmlElement withSample ("Quillotone");
        withSample.setAttribute ("bisSmpLevel", -6.0);
        withSample.setAttribute ("bisSmpFile", wav.getFullPathName());
        withSample.setAttribute ("bisSmpLoopStart", 100);
        withSample.setAttribute ("bisSmpLoopEnd", 900);
        const auto block = pack (withSample);

        {
            QuillotoneAudioProcessor p;
            // Stands in for a host that restores state on a thread of its own. Joining it straight
            // away keeps the captured references valid and means the load has returned before
            // anything is checked.
            std::thread host ([&] { EXPECT_TRUE (load (p, block)); });
            host.join();
            EXPECT_FALSE (p.getSampler().isLoaded()) << "off the message thread the job is posted";
            pump();
            EXPECT_TRUE (p.getSampler().isLoaded());
            // The loop points travel with the job: they belong to the sample and can only be
            // applied once it is there.
            EXPECT_EQ (p.getSampler().getLoopStart(), 100);
            EXPECT_EQ (p.getSampler().getLoopEnd(), 900);
        }
        {
            QuillotoneAudioProcessor p;
            std::thread host ([&] { EXPECT_TRUE (load (p, block)); });
            host.join();
            ASSERT_TRUE (load (p, pack (juce::XmlElement ("Quillotone")))); // on the message thread: clears at once
            // Runs the older job after the newer load has finished. If it didn't notice that it
            // was out of date, it would bring back the sample that the second document had
            // cleared.
            pump();
            EXPECT_FALSE (p.getSampler().isLoaded()) << "the older, posted job must do nothing";
        }
    }

    TEST (SketchRestoreJobs, JobsOutlivingTheProcessorDoNothing)
    {
        const auto wav = writeTestWav ("orphan-job.wav", 2000);
        // Names both a font and a sample, so that both kinds of job are waiting when the processor
        // is destroyed.
        juce::XmlElement doc = soundFontDocument ("/no/such/font.sf2", 1);
        doc.setAttribute ("bisSmpFile", wav.getFullPathName());
        const auto block = pack (doc);
        {
            auto p = std::make_unique<QuillotoneAudioProcessor>();
            std::thread host ([&] { EXPECT_TRUE (load (*p, block)); });
            host.join();
            // Fatal on purpose: if the sample were loaded already, no job would outlive the
            // processor and the rest of the test would mean nothing.
            ASSERT_FALSE (p->getSampler().isLoaded()) << "the job must still be pending when the processor goes";
        }
        // Posted after the orphaned jobs, so it runs after them. The sanitizer build reports a use
        // after free here if a job touched the processor.
        bool drained = false;
        juce::MessageManager::callAsync ([&drained] { drained = true; });
        ASSERT_TRUE (testenv::waitFor ([&drained] { return drained; }));

        // The jobs did run their course: a live processor given the same document still loads.
        QuillotoneAudioProcessor fresh;
        // Uses the same path through another thread as above, so it also shows that the sample
        // file itself could be loaded all along.
        std::thread host ([&] { EXPECT_TRUE (load (fresh, block)); });
        host.join();
        EXPECT_TRUE (testenv::waitFor ([&fresh] { return fresh.getSampler().isLoaded(); }));
    }

    TEST (SketchRestoreJobs, KitJobRestoresAKitModeSketch)
    {
        QuillotoneAudioProcessor source;
        source.setInstrumentMode (instrumentKit);
        const auto wav = writeTestWav ("kit-pad.wav", 3000);
        // Only one pad gets a sample, which is why exactly 1 is expected after the restore.
        ASSERT_TRUE (source.getDrumKit().loadPadSample (2, wav));
        const auto block = stateOf (source);

        QuillotoneAudioProcessor restored;
        ASSERT_TRUE (load (restored, block)); // on the message thread the kit job runs at once
        EXPECT_EQ (restored.getDrumKit().countLoadedSamples(), 1);
        EXPECT_EQ (restored.getInstrumentMode(), (int)instrumentKit);

        // Follows a successful restore, so there is a loaded pad for the reset to remove.
        ASSERT_TRUE (load (restored, pack (juce::XmlElement ("Quillotone"))));
        EXPECT_EQ (restored.getDrumKit().countLoadedSamples(), 0) << "a document without a kit resets it";
    }

    TEST (SketchRestoreJobs, PipesNamedByASketchAreNeverOpened)
    {
        // Opening a pipe waits for a writer for ever: a sketch from outside naming one as its kit
        // pad, sample or SoundFont must load without touching it.
        // Named like what they stand for, so that nothing passes them over by their extension.
        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
        const auto fifo = temp.getChildFile ("restore-pipe.wav");
        const auto fontFifo = temp.getChildFile ("restore-pipe.sf2");
        for (const auto& f : {fifo, fontFifo})
        {
            // mkfifo fails if the name is taken, for example by a pipe left over from an aborted
            // run.
            f.deleteFile();
            ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0644), 0);
        }

        // A real kit is saved first to get a well-formed kit section; only then are its paths
        // replaced by the pipe.
        QuillotoneAudioProcessor source;
        source.setInstrumentMode (instrumentKit);
        const auto wav = writeTestWav ("pipe-pad.wav", 3000);
        ASSERT_TRUE (source.getDrumKit().loadPadSample (1, wav));
        auto doc = documentOf (source);
        auto* kit = doc->getChildByName ("BisKit");
        ASSERT_NE (kit, nullptr);
        int pads = 0;
        for (auto* pad : kit->getChildIterator())
            if (pad->hasAttribute ("file"))
            {
                pad->setAttribute ("file", fifo.getFullPathName());
                // With the relative path gone, the pipe is the only place left for the pad to
                // point to, and the loader can't find the real file through the other attribute.
                pad->removeAttribute ("relPath");
                ++pads;
            }
        // Guards against an empty test: if no pad had carried a file, nothing would name the pipe
        // and the checks below would pass anyway.
        ASSERT_EQ (pads, 1);
        doc->setAttribute ("bisSmpFile", fifo.getFullPathName());
        doc->setAttribute ("bisSfFile", fontFifo.getFullPathName());

        QuillotoneAudioProcessor p;
        ASSERT_TRUE (load (p, pack (*doc)));
        // Needed for the SoundFont, whose job waits for the loop even when the load runs on the
        // message thread. A job that opened the pipe would hang here or in the load instead of
        // failing a check.
        pump();
        EXPECT_EQ (p.getDrumKit().countLoadedSamples(), 0);
        EXPECT_FALSE (p.getSampler().isLoaded());
        EXPECT_FALSE (p.getSoundFontPlayer().isLoaded());
        fifo.deleteFile();
        fontFifo.deleteFile();
    }

} // namespace
