/*
 * Checks how an incoming sketch document is prepared when just part of it is to be loaded.
 * prepareSelectiveDocument edits that XML in place, removing what was not chosen or replacing it
 * from a second document that holds the current state. makeDocument builds both sides with values
 * that name their origin, and the tests read the origin back to see which side won. Further tests
 * cover the attribute groups and addSketchNotesToSequence, which adds a sketch's notes to an
 * existing NoteSequence.
 */
#include "model/NoteSequence.h"
#include "sketch/NoteXml.h"
#include "sketch/SketchSelectiveLoad.h"

#include <gtest/gtest.h>

#include <set>

using namespace quillotone;

namespace
{
    // A sketch document of the given origin ("in" or "cur") with one of each section that the
    // selective load treats differently and a representative attribute of each group.
    std::unique_ptr<juce::XmlElement> makeDocument (const juce::String& origin)
    {
        auto root = std::make_unique<juce::XmlElement> ("QuillotoneSketch");
        // Each value begins with its origin and a hyphen, as in "in-tempoBpm", and the matrix test
        // recovers the side by cutting at the first hyphen. The origin itself must therefore
        // contain none.
        for (const auto* name : {"tempoBpm", "loopCount", "sketchId", "useSamplerMode", "bisSmpFile", "midiOutputMode",
                                 "playheadColor", "uiGridVis", "viewZoomX", "sketchPath"})
            root->setAttribute (name, origin + "-" + name);
        root->setAttribute ("triggerModRoute0Src", origin + "-route0");
        // Each side has one route that the other lacks, 5 or 7. A merge that merely overwrote
        // shared names would get route 0 right yet leave route 5 behind when the current routes
        // should stand alone.
        root->setAttribute (origin == "in" ? "triggerModRoute5Src" : "triggerModRoute7Src", origin + "-only");

        // The matrix test expects exactly one child for each name from instrumentSectionNames, so
        // a name added there needs a section in this document too.
        for (const auto* tag : {"Theme", "SavedDesigns", "States", "CCLanes", "TriggerCues", "HostedPlugin", "FxChain",
                                "ParamMappings", "BisModRoutes", "BisKit", "BisFx", "MidiGenerator", "VoiceRoutes"})
            root->createNewChildElement (tag)->setAttribute ("from", origin);

        auto* notes = root->createNewChildElement ("Notes");
        notes->setAttribute ("from", origin);
        auto* note = notes->createNewChildElement ("N");
        note->setAttribute ("colA", "-14498466");
        note->setAttribute ("ptCol", "1");
        note->setAttribute ("colStops", "0.0000:ff00ff00");
        note->createNewChildElement ("ExprGS");

        auto* pattern = root->createNewChildElement ("Pattern");
        pattern->createNewChildElement ("Notes")->createNewChildElement ("N")->setAttribute ("colA", "1");
        auto* arrangement = root->createNewChildElement ("Arrangement");
        arrangement->setAttribute ("from", origin);
        arrangement->createNewChildElement ("Pattern")
            ->createNewChildElement ("Notes")
            ->createNewChildElement ("N")
            ->setAttribute ("exprCol", "1");
        return root;
    }

    juce::String sectionOrigin (const juce::XmlElement& root, const char* tag)
    {
        const auto* e = root.getChildByName (tag);
        return e == nullptr ? juce::String ("none") : e->getStringAttribute ("from");
    }

    int countChildren (const juce::XmlElement& root, const char* tag)
    {
        // sectionOrigin looks at the first match alone, so a section copied in beside the old one
        // could go unnoticed without this count.
        int n = 0;
        for (auto* c : root.getChildWithTagNameIterator (tag))
            (void)c, ++n;
        return n;
    }

    TEST (SelectiveDocument, ChoiceMatrix)
    {
        struct Case
        {
            const char* label;
            bool notes, synth, look;
            // Expected origin of sections and attributes: "in", "cur" or "none".
            const char* notesSection;
            const char* hostedPlugin;
            const char* bisFx;
            const char* theme;
            const char* tempo;
            const char* sampler;
            const char* playhead;
            const char* viewZoom;
        };
        // With synth off, instrument data switches to "cur", but with notes off the notes sections
        // become "none", as the current notes are not copied in. Tempo follows notes and sampler
        // mode follows synth. The zoom comes from the sketch when both are chosen, the playhead
        // colour stays current in all six rows, and keeping the look removes Theme instead of
        // copying the current one.
        const Case cases[] = {
            {"everything+look", true, true, true, "in", "in", "in", "none", "in", "in", "cur", "in"},
            {"midi only", true, false, false, "in", "cur", "cur", "in", "in", "cur", "cur", "cur"},
            {"midi only+look", true, false, true, "in", "cur", "cur", "none", "in", "cur", "cur", "cur"},
            {"synth only", false, true, false, "none", "in", "in", "in", "cur", "in", "cur", "cur"},
            {"synth only+look", false, true, true, "none", "in", "in", "none", "cur", "in", "cur", "cur"},
            {"neither", false, false, false, "none", "cur", "cur", "in", "cur", "cur", "cur", "cur"},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.label);
            // Preparing a document changes it, so each case needs a newly built one.
            auto d = makeDocument ("in");
            const auto current = makeDocument ("cur");
            prepareSelectiveDocument (*d, current.get(), {c.notes, c.synth, false, c.look});

            EXPECT_EQ (sectionOrigin (*d, "Notes"), c.notesSection);
            EXPECT_EQ (sectionOrigin (*d, "HostedPlugin"), c.hostedPlugin);
            EXPECT_EQ (sectionOrigin (*d, "BisFx"), c.bisFx);
            EXPECT_EQ (sectionOrigin (*d, "Theme"), c.theme);
            EXPECT_EQ (d->getStringAttribute ("tempoBpm").upToFirstOccurrenceOf ("-", false, false), c.tempo);
            EXPECT_EQ (d->getStringAttribute ("useSamplerMode").upToFirstOccurrenceOf ("-", false, false), c.sampler);
            EXPECT_EQ (d->getStringAttribute ("playheadColor").upToFirstOccurrenceOf ("-", false, false), c.playhead);
            EXPECT_EQ (d->getStringAttribute ("viewZoomX").upToFirstOccurrenceOf ("-", false, false), c.viewZoom);

            // The instrument's sections come as one set, never a mix and never twice.
            for (const auto& tag : instrumentSectionNames())
            {
                EXPECT_EQ (countChildren (*d, tag.toRawUTF8()), 1) << tag;
                EXPECT_EQ (sectionOrigin (*d, tag.toRawUTF8()), c.hostedPlugin) << tag;
            }
            // Voice routes are neither notes nor synth: the sketch's stay.
            EXPECT_EQ (sectionOrigin (*d, "VoiceRoutes"), "in");

            for (const auto* tag : {"States", "CCLanes", "TriggerCues", "Arrangement"})
                EXPECT_EQ (sectionOrigin (*d, tag), c.notes ? "in" : "none") << tag;
            EXPECT_EQ (d->getIntAttribute ("keepArrangement", 0), c.notes ? 0 : 1);
            EXPECT_EQ (sectionOrigin (*d, "SavedDesigns"), c.look ? "none" : "in");

            // Trigger routes: with notes the sketch's stand; without, exactly the current ones.
            EXPECT_EQ (d->hasAttribute ("triggerModRoute5Src"), c.notes);
            EXPECT_EQ (d->hasAttribute ("triggerModRoute7Src"), !c.notes);
            EXPECT_EQ (d->getStringAttribute ("triggerModRoute0Src"), c.notes ? "in-route0" : "cur-route0");

            // Designs go from every notes list when the look is kept.
            if (c.notes)
            {
                // Keeping the look strips colA, ptCol and the ExprGS child from a note, but
                // colStops stays in either case. The arranged note lies deeper, inside a Pattern,
                // and has to be reached as well.
                const auto* note = d->getChildByName ("Notes")->getFirstChildElement();
                EXPECT_EQ (note->hasAttribute ("colA"), !c.look);
                EXPECT_EQ (note->hasAttribute ("ptCol"), !c.look);
                EXPECT_EQ (note->getChildByName ("ExprGS") != nullptr, !c.look);
                EXPECT_TRUE (note->hasAttribute ("colStops"));
                const auto* arranged =
                    d->getChildByName ("Arrangement")->getFirstChildElement()->getChildByName ("Notes");
                EXPECT_EQ (arranged->getFirstChildElement()->hasAttribute ("exprCol"), !c.look);
            }
            // This is checked outside the notes condition because Pattern stays in the document
            // even when notes are not chosen, and its designs must still follow the look.
            const auto* patternNote = d->getChildByName ("Pattern")->getChildByName ("Notes")->getFirstChildElement();
            EXPECT_EQ (patternNote->hasAttribute ("colA"), !c.look);
        }
    }

    TEST (SelectiveDocument, UnreadableCurrentStateSkipsTheMerge)
    {
        // With no current document there is nothing to copy from, so the sketch's own attribute
        // keeps its value. The instrument sections are removed all the same, because synth was not
        // chosen.
        auto d = makeDocument ("in");
        prepareSelectiveDocument (*d, nullptr, {true, false, false, false});
        EXPECT_EQ (d->getStringAttribute ("useSamplerMode"), "in-useSamplerMode");
        for (const auto& tag : instrumentSectionNames())
            EXPECT_EQ (d->getChildByName (tag), nullptr) << tag;
    }

    TEST (SelectiveDocument, AttributeGroups)
    {
        // Route and bis attributes are recognised by how the name begins, so new ones join their
        // group without being listed. Case matters, and starting with "ui" is not enough to make a
        // look attribute.
        EXPECT_TRUE (isSongAttribute ("triggerModRoute12Depth"));
        EXPECT_TRUE (isSongAttribute ("nativeSha256"));
        EXPECT_FALSE (isSongAttribute ("TempoBpm"));
        EXPECT_TRUE (isInstrumentAttribute ("bisAnything"));
        EXPECT_TRUE (isInstrumentAttribute ("mpeWheelEnabled"));
        EXPECT_FALSE (isInstrumentAttribute ("tempoBpm"));
        EXPECT_TRUE (isLookAttribute ("uiTriplet"));
        EXPECT_FALSE (isLookAttribute ("uiTab"));
    }

    TEST (SelectiveDocument, AddingNotesGivesFreshIdsAndNoStackGroup)
    {
        NoteSequence sequence;
        NoteData existing;
        existing.noteNumber = 40;
        existing.stackGroup = 9;
        sequence.insertNote (existing);

        juce::XmlElement root ("QuillotoneSketch");
        auto* notes = root.createNewChildElement ("Notes");
        for (int pitch : {60, 64})
        {
            NoteData n;
            n.noteNumber = pitch;
            n.stackGroup = 3;
            n.id = 1; // would clash with the note already there
            auto e = noteToXml (n);
            e->setAttribute ("colA", "-14498466");
            // addChildElement takes ownership of the raw pointer, hence the release.
            notes->addChildElement (e.release());
        }

        // The test compares a difference because inserting the first note may already have moved
        // the version.
        const auto versionBefore = sequence.getVersion();
        EXPECT_EQ (addSketchNotesToSequence (root, sequence, true), 2);
        EXPECT_EQ (sequence.getVersion() - versionBefore, 1u) << "the added notes arrive in one publication";
        const auto list = sequence.getNotes();
        ASSERT_EQ (list.size(), 3u);
        std::set<int> ids;
        // A set drops duplicates, so three ids for three notes mean that the two added notes, both
        // stored with id 1, were given different ones.
        for (const auto& n : list)
            ids.insert (n.id);
        EXPECT_EQ (ids.size(), 3u);
        EXPECT_EQ (list[1].stackGroup, 0);
        EXPECT_EQ (list[2].noteNumber, 64);

        // A document without a Notes section is not an error: the result is 0 and the sequence
        // keeps its three notes.
        juce::XmlElement empty ("QuillotoneSketch");
        EXPECT_EQ (addSketchNotesToSequence (empty, sequence, false), 0);
        EXPECT_EQ (sequence.getNoteCount(), 3);
    }
} // namespace
