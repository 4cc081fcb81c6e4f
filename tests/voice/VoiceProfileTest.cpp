// The calibration profile: its XML element both ways, its files, what applying it sets in the
// recorder and the engine, and the editor's start that loads it.
#include "editor/voice/VoiceProfileFiles.h"
#include "editor/voice/VoiceTakes.h"
#include "pianoroll/PianoRollEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"
#include "voice/VoiceProfile.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillotone;

namespace
{
    // Five vowels spread the way a real voice spreads them: OO, OH, AH, EH, EE.
    VoiceProfile calibratedProfile()
    {
        // Vowels are stored by position, and the tests below lean on these numbers: F1 runs from
        // 280 (EE) to 750 (AH), F2 from 800 to 2300 and brightness from 0.1 to 0.8. Change one and
        // the expected ranges change with it.
        VoiceProfile p;
        const float f1[5] = {300, 450, 750, 550, 280};
        const float f2[5] = {800, 900, 1200, 1800, 2300};
        const float bright[5] = {0.1f, 0.2f, 0.4f, 0.6f, 0.8f};
        for (int k = 0; k < 5; ++k)
        {
            auto& v = p.vowels[(size_t)k];
            v.f1 = f1[k];
            v.f2 = f2[k];
            v.brightness = bright[k];
            v.reps = 2;
            v.f0 = 200.0f;
            // Only the first register gets a shape. The second keeps zero repetitions, which the
            // writer takes as nothing to save.
            v.shapes[0].f0 = 180.0f;
            v.shapes[0].reps = 1;
            // A repeating ramp between 0.05 and 0.45, shifted by one band per vowel so that
            // neighbouring vowels differ. Vowel 0 starts at 0.05, the number looked for in the
            // written text.
            for (int b = 0; b < 16; ++b)
                v.shapes[0].bands[(size_t)b] = (float)((b + k) % 5) * 0.1f + 0.05f;
        }
        p.name = "Ann";
        p.pitchLoNote = 48.5f;
        p.pitchHiNote = 70.0f;
        return p;
    }

    // The path is fixed, so what an earlier test or run left there is deleted first. Calling this
    // again within a test would wipe the files of the first call.
    juce::File freshDocuments()
    {
        auto docs = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("docs");
        docs.deleteRecursively();
        docs.createDirectory();
        return docs;
    }
} // namespace

TEST (VoiceProfile, TheElementReadsBackAsWrittenAndMissingPartsKeepTheirPlace)
{
    auto p = calibratedProfile();
    p.haveChain = true;
    p.gateOnDb = -30.0f;
    p.inputGainDb = 6.0f;
    // EE gets a second register with its own F0, so its element must have two shapes and each must
    // return to its own place.
    p.vowels[4].shapes[1] = p.vowels[4].shapes[0];
    p.vowels[4].shapes[1].f0 = 400.0f;
    const auto xml = writeVoiceProfile (p);
    ASSERT_EQ (xml->getTagName(), "VoiceProfile");
    // The field was never set here, so this is its default, written with one decimal.
    EXPECT_EQ (xml->getStringAttribute ("noiseFloorDb"), "-100.0");
    EXPECT_EQ (xml->getChildElement (2)->getStringAttribute ("name"), "AH");
    EXPECT_EQ (xml->getChildElement (4)->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getChildElement (0)->getStringAttribute ("v").upToFirstOccurrenceOf (" ", false, false),
               "0.05000");

    VoiceProfile back;
    readVoiceProfile (back, *xml);
    EXPECT_EQ (back.name, "Ann");
    EXPECT_TRUE (back.haveChain);
    EXPECT_FLOAT_EQ (back.gateOnDb, -30.0f);
    EXPECT_FLOAT_EQ (back.inputGainDb, 6.0f);
    for (size_t k = 0; k < 5; ++k)
    {
        EXPECT_FLOAT_EQ (back.vowels[k].f2, p.vowels[k].f2) << k;
        EXPECT_EQ (back.vowels[k].reps, 2);
        // Bands are written with five decimals, which is why they are compared with a tolerance.
        EXPECT_NEAR (back.vowels[k].shapes[0].bands[7], p.vowels[k].shapes[0].bands[7], 1e-5f);
    }
    EXPECT_FLOAT_EQ (back.vowels[4].shapes[1].f0, 400.0f);
    EXPECT_EQ (back.vowels[0].shapes[1].reps, 0) << "an empty register writes no shape";

    // A sparse element: defaults for the profile's own fields, earlier contents for what is absent;
    // vowels by position (their names ignored), a shape without "reg" in register 0, short "v" lists
    // replacing only the leading bands.
    auto sparse = juce::parseXML (R"(<Other haveLevels="3" pitchHiNote="abc">
        <Vowel name="EE" f1="310" reps="4"><Shape f0="150" reps="2" v="0.5 0.25"/></Vowel>
        <Vowel f2="990"/></Other>)");
    ASSERT_NE (sparse, nullptr);
    VoiceProfile target = calibratedProfile();
    // Set so that the check for 999 means something: a profile's own field that the element lacks
    // goes back to its default and does not keep the 3.
    target.inputGainDb = 3.0f;
    readVoiceProfile (target, *sparse);
    EXPECT_TRUE (target.name.isEmpty());
    EXPECT_FLOAT_EQ (target.noiseFloorDb, -100.0f);
    EXPECT_FLOAT_EQ (target.inputGainDb, 999.0f);
    // A number other than 0 counts as true, here 3.
    EXPECT_TRUE (target.haveLevels);
    // An attribute that is present but is no number reads as 0. The default is only for an absent
    // one.
    EXPECT_FLOAT_EQ (target.pitchHiNote, 0.0f);
    // The element calls itself EE, the fifth vowel, but stands first and so fills vowel 0.
    EXPECT_FLOAT_EQ (target.vowels[0].f1, 310.0f);
    EXPECT_FLOAT_EQ (target.vowels[0].f2, 0.0f) << "a read vowel's missing fields are 0";
    EXPECT_FLOAT_EQ (target.vowels[0].shapes[0].bands[1], 0.25f);
    // Two numbers were given, so bands 0 and 1 are replaced and band 2 is the first to keep its
    // earlier value.
    EXPECT_FLOAT_EQ (target.vowels[0].shapes[0].bands[2], calibratedProfile().vowels[0].shapes[0].bands[2]);
    EXPECT_FLOAT_EQ (target.vowels[1].f2, 990.0f);
    EXPECT_FLOAT_EQ (target.vowels[2].f2, 1200.0f) << "vowels the element lacks keep their contents";
}

TEST (VoiceProfile, ApplyingSetsRangesVowelPointsTemplatesAndTheGainChain)
{
    // The two flags are separate: "calibrated" chooses between five taught vowels and one, "chain"
    // decides whether the profile's gate and gain numbers are used at all.
    struct Case
    {
        const char* what;
        bool calibrated, chain;
    };
    for (const Case c : {Case{"uncalibrated", false, false}, Case{"calibrated", true, false}, Case{"with its chain", true, true}})
    {
        SCOPED_TRACE (c.what);
        InputRecorder recorder;
        VoiceEngine engine;
        auto p = c.calibrated ? calibratedProfile() : VoiceProfile{};
        if (!c.calibrated)
            p.vowels[1] = calibratedProfile().vowels[1]; // one vowel taught, the rest not
        // The levels below are filled in for each case. Only this flag differs, so the cases
        // without it show that the numbers are ignored.
        p.haveChain = c.chain;
        p.gateOnDb = -20.0f;
        p.gateOffDb = -120.0f;
        p.loudFloorDb = -40.0f;
        p.inputGainDb = 4.0f;
        // A marker in the slot for EH. It must survive when EH was not taught and be overwritten
        // when it was.
        engine.vowelOpenness[2].store (0.77f);
        applyVoiceProfile (p, recorder, engine);

        // The range reaches a factor of 1.12 beyond the lowest and highest taught vowel: 280 /
        // 1.12 = 250 Hz and 2300 * 1.12 = 2576 Hz. With a single vowel taught the range stays at
        // 250 to 2500 Hz.
        const float f1Lo = c.calibrated ? 280.0f / 1.12f : 250.0f, f2Hi = c.calibrated ? 2300.0f * 1.12f : 2500.0f;
        EXPECT_NEAR (recorder.f1LowHz.load(), f1Lo, 1e-3f);
        EXPECT_NEAR (recorder.f2HighHz.load(), f2Hi, 1e-2f);
        EXPECT_NEAR (recorder.getTracker().f1LowHz.load(), f1Lo, 1e-3f) << "handed on to the tracker";
        EXPECT_FLOAT_EQ (engine.rangeLowNote.load(), c.calibrated ? 48.5f : 36.0f);
        EXPECT_FLOAT_EQ (engine.rangeHighNote.load(), c.calibrated ? 70.0f : 84.0f);
        // OH is profile vowel 1 and engine slot 4; EH (profile 3) is slot 2.
        const float ohOpen = std::log (450.0f / f1Lo) / std::log ((c.calibrated ? 750.0f * 1.12f : 900.0f) / f1Lo);
        // Openness is the place of F1 in its range on a log scale. Calibrated, that is log(450 /
        // 250) / log(840 / 250), about 0.485; with the uncalibrated top of 900 Hz it is about
        // 0.459.
        EXPECT_NEAR (engine.vowelOpenness[4].load(), ohOpen, 1e-4f);
        if (c.calibrated)
        {
            // The log-brightness fit spans the vowels' own F2 range.
            EXPECT_LE (recorder.f2PriorLowHz.load(), 800.0f);
            EXPECT_GE (recorder.f2PriorHighHz.load(), 2300.0f);
            EXPECT_FLOAT_EQ (recorder.brightnessLow.load(), 0.1f);
            EXPECT_FLOAT_EQ (recorder.brightnessHigh.load(), 0.8f);
            EXPECT_NE (engine.vowelOpenness[2].load(), 0.77f);
            EXPECT_EQ (recorder.vowelTemplates.count, 5);
            // Templates are labelled with the profile's vowel number, not the engine's slot: EH is
            // 3 here though its slot is 2.
            EXPECT_EQ (recorder.vowelTemplates.label[3], 3);
            // Setting the templates on the recorder is not enough, the tracker must have a set in
            // use as well.
            EXPECT_GE (recorder.getTracker().getActiveTemplateSet(), 0);
        }
        else
        {
            EXPECT_FLOAT_EQ (recorder.f2PriorLowHz.load(), 700.0f);
            EXPECT_FLOAT_EQ (engine.vowelOpenness[2].load(), 0.77f) << "an untaught vowel keeps its slot";
            // Only taught vowels give a template, and here that is OH alone.
            EXPECT_EQ (recorder.vowelTemplates.count, 1);
        }
        // Gate levels are given in dB and kept as linear gain: -20 dB is 0.1.
        EXPECT_NEAR (engine.gateOn.load(), c.chain ? 0.1f : 0.126f, 1e-5f);
        // -120 dB must come out as exactly 0. The plain formula would give 0.000001, which this
        // comparison does not accept as 0.
        EXPECT_FLOAT_EQ (engine.gateOff.load(), c.chain ? 0.0f : 0.05f);
        EXPECT_FLOAT_EQ (engine.quietLevelDb.load(), c.chain ? -40.0f : -34.0f);
        EXPECT_FLOAT_EQ (recorder.inputGainDb.load(), c.chain ? 4.0f : 0.0f);
    }
}

TEST (VoiceProfile, FilesListSaveUnderANameAndTheStartPrefersTheSavedProfile)
{
    const auto docs = freshDocuments();
    InputRecorder recorder;
    VoiceEngine engine;
    VoiceProfile current = calibratedProfile();
    // The keeper works on the caller's profile and not on a copy: changes made to "current" below
    // are what it saves, and loading fills the object it was given.
    VoiceProfileKeeper keeper (current, recorder, engine, docs);

    const auto folder = getVoiceProfilesFolder (docs);
    ASSERT_TRUE (folder.isDirectory());
    // Three files in both forms, ".xml" and ".qvc", so that listing and lookup have to deal with
    // each.
    folder.getChildFile ("Ann.xml").replaceWithText ("<VoiceProfile name=\"Ann\"/>");
    folder.getChildFile ("Bo 10.xml").replaceWithText ("<VoiceProfile/>");
    folder.getChildFile ("Bo 9.qvc").replaceWithText ("<VoiceProfile/>");
    EXPECT_EQ (getVoiceProfileFile (docs, "Ann").getFileName(), "Ann.xml");

    // A name of blanks is refused, as nothing would be left to call the file.
    EXPECT_FALSE (keeper.saveVoiceProfileAs ("  "));
    ASSERT_TRUE (keeper.saveVoiceProfileAs ("Ann"));
    EXPECT_FALSE (folder.getChildFile ("Ann.xml").exists()) << "the older form of the same profile goes";
    // Numbers in names sort by value, so 9 comes before 10. Plain text order would put "Bo 10"
    // first.
    EXPECT_EQ (listVoiceProfiles (docs), juce::StringArray ({"Ann", "Bo 9", "Bo 10"}));
    ASSERT_TRUE (getCurrentVoiceProfileFile (docs).existsAsFile());

    // The current copy is stale; the saved file of its name wins at the start.
    current.pitchLoNote = 40.0f;
    // Saved as the current copy only. It now says 40 to 60 under the name Ann, while the file Ann
    // still says 48.5 to 70.
    current.pitchHiNote = 60.0f;
    keeper.saveCurrentVoiceProfile();
    VoiceProfile started;
    VoiceProfileKeeper atStart (started, recorder, engine, docs);
    atStart.loadCurrentVoiceProfile();
    EXPECT_FLOAT_EQ (started.pitchLoNote, 48.5f);
    EXPECT_FLOAT_EQ (engine.rangeLowNote.load(), 48.5f);
    EXPECT_FLOAT_EQ (writeVoiceProfile (started)->getChildElement (0) ->getDoubleAttribute ("f1"), 300.0);

    // Without the saved file, the copy itself is applied.
    EXPECT_TRUE (deleteVoiceProfile (docs, "Ann"));
    // The second call finds nothing left to delete and says so.
    EXPECT_FALSE (deleteVoiceProfile (docs, "Ann"));
    VoiceProfile again;
    VoiceProfileKeeper second (again, recorder, engine, docs);
    second.loadCurrentVoiceProfile();
    // The copy was written with 40. That it gives 48.5 now means the start above brought it up to
    // date from Ann's file.
    EXPECT_FLOAT_EQ (engine.rangeLowNote.load(), 48.5f) << "the copy still held the loaded profile";
    EXPECT_FALSE (second.loadVoiceProfile ("Nobody"));
}

// Names come from files and from the user: each names a file inside the profiles folder or none,
// and profile files are parsed with a bound on their nesting.
TEST (VoiceProfile, NamesStayInsideTheFolderAndDeepFilesAreRefused)
{
    const auto docs = freshDocuments();
    InputRecorder recorder;
    VoiceEngine engine;
    const auto folder = getVoiceProfilesFolder (docs);

    // A stored "../../x" names neither the file two folders up nor lets delete reach it.
    const auto outside = folder.getParentDirectory().getParentDirectory().getChildFile ("x.qvc");
    ASSERT_TRUE (outside.replaceWithText ("<VoiceProfile name=\"outside\" pitchLoNote=\"30\"/>"));
    // Covers parent steps, an absolute path and a detour through a subfolder. JUCE's getChildFile
    // follows ".." and takes an absolute path as it is, so joining folder and name does not by
    // itself keep the result inside.
    for (const char* name : {"../../x", "..", "../x", "/tmp/x", "a/../../x"})
    {
        const auto file = getVoiceProfileFile (docs, name);
        EXPECT_TRUE (file == juce::File() || file.getParentDirectory() == folder) << name << " -> " << file.getFullPathName();
        EXPECT_FALSE (deleteVoiceProfile (docs, name)) << name;
    }
    EXPECT_TRUE (outside.existsAsFile());
    // The start looks up the saved file by the name stored in this copy, so the name is read from
    // a file here and not typed by the user. The 30 in the outside file marks that it was read.
    getCurrentVoiceProfileFile (docs).replaceWithText ("<VoiceProfile name=\"../../x\"/>");
    VoiceProfile current;
    VoiceProfileKeeper keeper (current, recorder, engine, docs);
    keeper.loadCurrentVoiceProfile();
    EXPECT_NE (current.pitchLoNote, 30.0f) << "the file outside the folder was read";
    EXPECT_FALSE (keeper.loadVoiceProfile ("../../x"));

    // "SAVE AS" drops the characters a file name cannot hold and the older form of that name.
    folder.getChildFile ("Ann Bo.xml").replaceWithText ("<VoiceProfile/>");
    // The colon and the question mark are dropped, which leaves "Ann Bo". The older ".xml" has to
    // be looked for under that shortened name too, or it would remain beside the new file.
    ASSERT_TRUE (keeper.saveVoiceProfileAs ("Ann: Bo?"));
    EXPECT_TRUE (folder.getChildFile ("Ann Bo.qvc").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Ann Bo.xml").exists());

    // One name in both forms is listed once, and loading takes the ".qvc".
    folder.getChildFile ("Cy.qvc").replaceWithText ("<VoiceProfile name=\"Cy\" pitchLoNote=\"41\"/>");
    folder.getChildFile ("Cy.xml").replaceWithText ("<VoiceProfile name=\"Cy\" pitchLoNote=\"52\"/>");
    const auto listed = listVoiceProfiles (docs);
    EXPECT_EQ (std::count (listed.begin(), listed.end(), juce::String ("Cy")), 1);
    EXPECT_EQ (getVoiceProfileFile (docs, "Cy").getFileName(), "Cy.qvc");

    // A profile nested 10,000 deep is refused, not parsed.
    juce::String deep = "<VoiceProfile name=\"Deep\">";
    // Every tag is closed and the root is the right one, so the depth is the only reason to refuse
    // this file.
    for (int i = 0; i < 10000; ++i)
        deep << "<a>";
    for (int i = 0; i < 10000; ++i)
        deep << "</a>";
    deep << "</VoiceProfile>";
    folder.getChildFile ("Deep.qvc").replaceWithText (deep);
    EXPECT_FALSE (keeper.loadVoiceProfile ("Deep"));
}

TEST (VoiceProfile, TheEditorsStartLoadsTheCalibration)
{
    const auto docs = freshDocuments();
    auto p = calibratedProfile();
    p.name = "Unsaved";
    p.pitchLoNote = 45.0f;
    p.pitchHiNote = 72.0f;
    // Written only as the current copy, with no file named "Unsaved" in the profiles folder, so
    // the start has to fall back on the copy itself.
    ASSERT_TRUE (writeVoiceProfile (p)->writeTo (getCurrentVoiceProfileFile (docs)));

    // The second round marks the processor as having had an editor before. The calibration must be
    // loaded in both.
    for (int editor = 0; editor < 2; ++editor)
    {
        QuillotoneAudioProcessor processor;
        PianoRollEditor roll{processor.getLiveSequence(), &processor};
        if (editor == 1)
            processor.getVoiceEngine().editorOpened.store (true); // a later editor of the processor
        VoiceTakes::Hooks h;
        // Points the start at the test's own folder. The lambda holds its copy of the path.
        h.documentsFolder = [docs] { return docs; };
        VoiceTakes takes (processor, roll,
                          makeProgramVoiceTakeRecorder (processor.getInputRecorder(), [] { return nullptr; }), h);
        // Building the object loads nothing yet. The range is still the engine's own until startUp
        // runs.
        EXPECT_FLOAT_EQ (processor.getVoiceEngine().rangeLowNote.load(), 36.0f);
        takes.startUp();
        EXPECT_FLOAT_EQ (processor.getVoiceEngine().rangeLowNote.load(), 45.0f) << editor;
        EXPECT_EQ (takes.getProfiles().getCurrent().name, "Unsaved");
        EXPECT_EQ (processor.getInputRecorder().vowelTemplates.count, 5);
    }
}
