// Voice presets: the reading rules as one table, a save-then-load round trip of every engine value
// and the panel's spacing, rows, layout, choices and curve pads, and the file's order as Python's
// xml.etree sees it.

#include "editor/voice/VoicePresetFile.h"
#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"

#include "support/ScoringTools.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace quillotone;

namespace
{
    // Names a child of the test environment's temporary folder, so no preset of the user's is read
    // or written.
    juce::File folder()
    {
        return juce::File (juce::String (testenv::makeTempSubfolder ("presets").string()));
    }

    // The body goes into the file as raw XML, so quotes and tags in it must already be well
    // formed. The root tag is a parameter because the loader tells a preset by it: the last case
    // of the table passes another root and expects a refusal. Each call uses the same file name,
    // and replaceWithText drops whatever an earlier case left there.
    juce::File presetWith (const juce::String& body, const char* root = "QOVoicePreset")
    {
        auto file = folder().getChildFile ("p.qvp");
        file.replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + root + " version=\"1\">"
                              + body + "</" + root + ">");
        return file;
    }
} // namespace

TEST (VoicePreset, ReadingRules)
{
    // One row of the table. "reads" does double duty: it is the result expected from the loader,
    // and it picks the root tag the file is written with. "holds" also runs after a refused load,
    // where it checks that the engine was left alone.
    struct Case
    {
        const char* what;
        juce::String body;
        bool reads;
        std::function<bool (VoiceEngine&, InputRecorder&, VoicePresetPanelValues&)> holds;
    };
    const Case cases[] = {
        {"eleven release times with a comma each", "<Engine routeReleaseMs=\"0,0,0,0,0,0,0,0,0,0,0,\"/>", true,
         [] (VoiceEngine& e, InputRecorder&, VoicePresetPanelValues&) {
             for (const auto& r : e.routeReleaseMs)
                 if (r.load() != 0)
                     return false;
             return true;
         }},
        {"an empty token leaves its route", "<Engine routeInvert=\"1,,0\"/>", true,
         [] (VoiceEngine& e, InputRecorder&, VoicePresetPanelValues&) {
             // Route 1 is switched on before the load. Reading the empty token as 0 would switch
             // it off, so finding it still on shows that an empty token is skipped and still takes
             // up its position: the 0 after it lands on route 2.
             return e.routeInvert[0].load() && e.routeInvert[1].load() && !e.routeInvert[2].load();
         }},
        {"trigWait 0 reads as 1", "<Engine trigWait=\"0\"/>", true,
         [] (VoiceEngine& e, InputRecorder&, VoicePresetPanelValues&) { return e.trigWait.load() == 1; }},
        {"trigWait 7 reads as 3", "<Engine trigWait=\"7\"/>", true,
         [] (VoiceEngine& e, InputRecorder&, VoicePresetPanelValues&) { return e.trigWait.load() == 3; }},
        {"levelWindowMs 50 reads as 21, exprSpacingMs 1 as 2", "<Engine levelWindowMs=\"50\" exprSpacingMs=\"1\"/>", true,
         [] (VoiceEngine&, InputRecorder& r, VoicePresetPanelValues& p) {
             // One Engine element feeds two objects here: the level window goes to the recorder,
             // the expression spacing to the panel. Each value lies beyond one end of its range,
             // 50 over the top of 21 and 1 under the bottom of 2.
             return r.levelWindowMs.load() == 21.0f && p.exprSpacingMs == 2;
         }},
        {"route spacings clamp and the rest stay", "<Engine routeSpacingMs=\"-5,1,30,99\"/>", true,
         [] (VoiceEngine&, InputRecorder&, VoicePresetPanelValues& p) {
             // Four tokens for eleven routes: -5 becomes 0, 1 is lifted to 2, 30 passes and 99 is
             // cut to 60. Route 4 has no token and keeps the 7 that the loop filled in before
             // loading.
             return p.routeSpacingMs[0] == 0 && p.routeSpacingMs[1] == 2 && p.routeSpacingMs[2] == 30
                    && p.routeSpacingMs[3] == 60 && p.routeSpacingMs[4] == 7;
         }},
        {"route rows without duplicates or strangers", "<Engine routeSlots=\"3,3,12,-1, 5\"/>", true,
         [] (VoiceEngine&, InputRecorder&, VoicePresetPanelValues& p) { return p.routeSlots == std::vector<int>{3, 5}; }},
        {"no routeSlots shows no rows", "<Engine sensitivity=\"0.5\"/>", true,
         [] (VoiceEngine&, InputRecorder&, VoicePresetPanelValues& p) { return p.routeSlots.empty(); }},
        {"the older single scope", "<Engine routeCcScope=\"2,\" ccScope=\"2\"/>", true,
         [] (VoiceEngine& e, InputRecorder&, VoicePresetPanelValues&) {
             // The list has a token for route 0 alone, which takes its 2. Routes 1 and 10 stand
             // for those the list does not reach, and they must end at 3 although the single
             // ccScope in the file says 2.
             return e.routeCcScope[0].load() == 2 && e.routeCcScope[1].load() == 3 && e.routeCcScope[10].load() == 3;
         }},
        {"templateLock reaches the recorder and its tracker", "<Engine templateLock=\"0.3\"/>", true,
         [] (VoiceEngine&, InputRecorder& r, VoicePresetPanelValues&) {
             // The recorder and its tracker each hold a weight of their own, so both are read. The
             // tolerance covers 0.3 having no exact binary form.
             return std::abs (r.templateWeight.load() - 0.3f) < 1e-6f
                    && std::abs (r.getTracker().templateWeight.load() - 0.3f) < 1e-6f;
         }},
        {"a Recorder element turns auto gain off", "<Recorder autoGain=\"1\" hpfHz=\"80\"/>", true,
         [] (VoiceEngine&, InputRecorder& r, VoicePresetPanelValues&) {
             // Auto gain was switched on before the load and the file asks for it with
             // autoGain="1", yet it must end up off: the presence of the element decides, not the
             // attribute's value.
             return !r.autoGainOn.load() && r.highPassHz.load() == 80.0f;
         }},
        {"layout sizes clamp, absent ones stay", "<Layout cardAudio=\"9\" cardVowel=\"0.1\" stripExtra=\"500\" stripPinned=\"1\"/>", true,
         [] (VoiceEngine&, InputRecorder&, VoicePresetPanelValues& p) {
             // 9 is cut to 6, 0.1 raised to 0.35 and 500 cut to 400. The element has no cardPitch,
             // so that size keeps the 1.0 of a new panel.
             return p.cardAudio == 6.0f && p.cardVowel == 0.35f && p.cardPitch == 1.0f && p.stripExtra == 400 && p.stripPinned;
         }},
        {"UI choices and switches, absent ones stay",
         "<UI style=\"2\" curvePreset=\"3\" anchorQuiet=\"1\" gateSame=\"0\" scaleSel=\"4\" previewMonitor=\"1\"/>", true,
         [] (VoiceEngine&, InputRecorder&, VoicePresetPanelValues& p) {
             // "monExpr" is missing from the element and was set to true beforehand, so it shows
             // that absent switches are not reset, while "gateSame" is given as 0 and goes off.
             // "previewMonitor" is taken over because this load is not a quiet one.
             return p.style == 2 && p.scale == 0 && p.curvePreset == 3 && p.scaleSel == 4 && p.uiSwitch ("anchorQuiet")
                    && !p.uiSwitch ("gateSame") && p.uiSwitch ("monExpr") && p.uiSwitch ("previewMonitor");
         }},
        {"a one-point pad keeps its curve, three points of any tag replace one",
         "<PadLoud><Pt x=\"0\" y=\"1\"/></PadLoud><PadJaw><A x=\"0\" y=\"0.2\"/><B x=\"0.5\" y=\"0.9\" bend=\"0.5\"/>"
         "<Pt x=\"1\"/></PadJaw>",
         true,
         [] (VoiceEngine&, InputRecorder&, VoicePresetPanelValues& p) {
             // Missing numbers read as 0: the first point has no bend, and the last has neither y
             // nor bend.
             const CurvePoints jaw{{0.0f, 0.2f, 0.0f}, {0.5f, 0.9f, 0.5f}, {1.0f, 0.0f, 0.0f}};
             // Curves are indexed in the order the pads have in the file, so 1 is PadLoud, 5 is
             // PadJaw and 0 is PadDyn. PadLoud has too few points to replace its curve, and PadDyn
             // is not in the file at all.
             return p.curves[1] == defaultCurvePoints() && p.curves[5] == jaw && p.curves[0] == defaultCurvePoints();
         }},
        {"a profile is no preset", "<Engine sensitivity=\"0.9\"/>", false,
         [] (VoiceEngine& e, InputRecorder&, VoicePresetPanelValues&) { return e.sensitivity.load() == 0.45f; }},
    };
    for (const auto& c : cases)
    {
        // New objects for every row, so a value read by one case cannot satisfy the next.
        VoiceEngine engine;
        InputRecorder recorder;
        recorder.autoGainOn.store (true);
        VoicePresetPanelValues panel;
        // The values from here to the load differ from what the rows expect to be written, which
        // lets "left as it was" be told from "read". They are shared by all rows, so changing one
        // can alter what several of them prove.
        panel.routeSpacingMs.fill (7);
        // Starting with two rows shows that a file without routeSlots empties the list instead of
        // keeping it. In the list "3,3,12,-1, 5" the second 3 is a repeat, 12 and -1 name none of
        // the eleven routes, and the space before 5 does no harm, which leaves 3 and 5.
        panel.routeSlots = {1, 2};
        panel.uiSwitch ("monExpr") = true;
        engine.routeInvert[1].store (true);
        juce::String message;
        const auto file = presetWith (c.body, c.reads ? "QOVoicePreset" : "VoiceProfile");
        EXPECT_EQ (loadVoicePresetFile ({engine, &recorder, {}, &panel}, file, false,
                                        [&] (const juce::String& m) { message = m; }),
                   c.reads)
            << c.what;
        // A load that succeeds must report no text, and a refused one exactly this sentence.
        EXPECT_EQ (message, c.reads ? juce::String() : juce::String ("Could not read preset")) << c.what;
        EXPECT_TRUE (c.holds (engine, recorder, panel)) << c.what;
    }

    // At start (quiet) the monitor switch stays as it is; the other switches are read.
    VoiceEngine engine;
    VoicePresetPanelValues panel;
    std::vector<juce::String> told;
    const auto file = presetWith ("<UI previewMonitor=\"1\" recTrigs=\"1\"/>");
    // Loading works without a recorder and without a message callback. The hook collects the key
    // of each switch the loader sets.
    ASSERT_TRUE (loadVoicePresetFile ({engine, nullptr, [&] (const juce::String& k, bool) { told.push_back (k); }, &panel},
                                      file, true, {}));
    EXPECT_FALSE (panel.uiSwitch ("previewMonitor"));
    EXPECT_TRUE (panel.uiSwitch ("recTrigs"));
    // The hook hears only of the switch that was taken over: neither the skipped monitor switch
    // nor those absent from the file are announced.
    EXPECT_EQ (told, std::vector<juce::String>{"recTrigs"});
}

TEST (VoicePreset, SaveThenLoadKeepsEveryValueAndTheEngineOrder)
{
    VoiceEngine written;
    InputRecorder recorder;
    // Every keyed setting away from its default.
    int n = 0;
    // Walks all engine settings and moves each keyed one off its default, so a key that is not
    // saved or not read shows up as a difference later. Settings without a key are passed over.
    // Byte switches are flipped. Other types get their default plus 1 to 5 in turn, so neighbours
    // differ: the first gets +1, the fifth +5, the sixth +1 again.
    written.forEachSetting ([&] (const char* key, auto& member, auto def) {
        if (key == nullptr)
            return;
        using T = std::decay_t<decltype (def)>;
        if constexpr (std::is_same_v<T, std::uint8_t>)
            member.exchange (def != 0 ? 0 : 1);
        else
            member.exchange ((T)(def + (T)(1 + n % 5)));
        ++n;
    });
    written.trigWait.exchange (3); // read back clamped to 1..3
    for (int r = 0; r < 11; ++r)
    {
        // Gives 0, 10 and so on up to 100, the very list the Python part expects to find as text.
        written.routeReleaseMs[(size_t)r].exchange (10 * r);
        written.routeInvert[(size_t)r].exchange (r % 2 == 1);
        written.routeCcScope[(size_t)r].exchange (r % 4);
    }
    recorder.templateWeight.store (0.55f);
    VoicePresetPanelValues panel;
    panel.exprSpacingMs = 17;
    // Holds both ends of the range, 0 and 60, and leaves out 1, which would be read back as 2.
    panel.routeSpacingMs = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 60};
    // Deliberately not in ascending order: the rows must come back in the order they were shown.
    panel.routeSlots = {3, 5, 0};
    panel.cardAudio = 2.5f;
    panel.cardVowel = 0.5f;
    panel.cardPitch = 4.0f;
    panel.stripExtra = 120;
    panel.stripPinned = true;
    panel.style = 1;
    panel.scale = 2;
    panel.curvePreset = 3;
    panel.scaleSel = 5;
    for (size_t i = 0; i < panel.switches.size(); ++i)
        panel.switches[i] = i % 3 != 1;
    // Start and end heights depend on the pad, so curves swapped between two pads would be
    // noticed. Pad 2, for example, starts at 0.1 and ends at 0.96.
    for (int pad = 0; pad < curvePadCount; ++pad)
        panel.curves[(size_t)pad] = {{0.0f, 0.05f * (float)pad, 0.0f}, {0.375f, 0.5f, -0.25f}, {1.0f, 1.0f - 0.02f * (float)pad, 0.5f}};
    panel.curves[4] = {}; // an empty curve writes an empty element and reads back as it was

    const auto file = folder().getChildFile ("Mine");
    ASSERT_TRUE (writeVoicePresetFile ({written, &recorder, {}, &panel}, file));
    const auto saved = file.withFileExtension ("qvp");
    ASSERT_TRUE (saved.existsAsFile()) << "a name without extension gets \".qvp\"";

    VoiceEngine read;
    InputRecorder readRecorder;
    VoicePresetPanelValues readPanel;
    ASSERT_TRUE (loadVoicePresetFile ({read, &readRecorder, {}, &readPanel}, saved, true, {}));
    // Both engines write their settings again and the texts are compared, so the check covers each
    // attribute the writer produces without naming any here. An attribute missing from the second
    // element reads as an empty string.
    juce::XmlElement a ("Engine"), b ("Engine");
    written.writeEngineSettings (a);
    read.writeEngineSettings (b);
    for (int i = 0; i < a.getNumAttributes(); ++i)
        EXPECT_EQ (b.getStringAttribute (a.getAttributeName (i)), a.getAttributeValue (i)) << a.getAttributeName (i);
    for (size_t r = 0; r < 11; ++r)
    {
        EXPECT_EQ (read.routeReleaseMs[r].load(), written.routeReleaseMs[r].load());
        EXPECT_EQ (read.routeInvert[r].load(), written.routeInvert[r].load());
        EXPECT_EQ (read.routeCcScope[r].load(), written.routeCcScope[r].load());
    }
    EXPECT_EQ (readPanel.exprSpacingMs, 17);
    EXPECT_EQ (readPanel.routeSpacingMs, panel.routeSpacingMs);
    EXPECT_EQ (readPanel.routeSlots, panel.routeSlots);
    EXPECT_FLOAT_EQ (readRecorder.templateWeight.load(), 0.55f);
    EXPECT_EQ (readPanel.cardAudio, 2.5f);
    EXPECT_EQ (readPanel.cardVowel, 0.5f);
    EXPECT_EQ (readPanel.cardPitch, 4.0f);
    EXPECT_EQ (readPanel.stripExtra, 120);
    EXPECT_TRUE (readPanel.stripPinned);
    EXPECT_EQ (readPanel.style, 1);
    EXPECT_EQ (readPanel.scale, 2);
    EXPECT_EQ (readPanel.curvePreset, 3);
    EXPECT_EQ (readPanel.scaleSel, 5);
    auto monitorKept = panel.switches;
    // Index 11 was saved as on, since 11 % 3 is 2, while a new panel has it off.
    monitorKept[11] = false; // "previewMonitor": a quiet load leaves it
    EXPECT_EQ (readPanel.switches, monitorKept);
    for (int pad = 0; pad < curvePadCount; ++pad)
        EXPECT_EQ (readPanel.curves[(size_t)pad], pad == 4 ? defaultCurvePoints() : panel.curves[(size_t)pad]) << pad;

    // Every keyed engine setting has its place in the file's order.
    std::set<juce::String> ordered (voicePresetEngineKeys().begin(), voicePresetEngineKeys().end());
    // A set drops repeats, so a key listed twice would make this less than 82.
    EXPECT_EQ (ordered.size(), 82u);
    for (int i = 0; i < a.getNumAttributes(); ++i)
        EXPECT_EQ (ordered.count (a.getAttributeName (i)), 1u) << a.getAttributeName (i);

    // An outside reader finds the 82 attributes in that order, the route lists ending in ",".
    if (!juce::File (testenv::systemPython).existsAsFile())
        GTEST_SKIP() << "needs /usr/bin/python3";
    // The skip ends the test where Python is missing, so this part has to stay last: everything
    // above has been checked by then.
    juce::ChildProcess python;
    ASSERT_TRUE (python.start (juce::StringArray{
        testenv::systemPython, "-c",
        "import sys, xml.etree.ElementTree as E\n"
        "e = E.parse(sys.argv[1]).getroot().find('Engine')\n"
        "print(' '.join(e.attrib.keys()))\n"
        "print(e.attrib['routeReleaseMs'])\n"
        "r = E.parse(sys.argv[1]).getroot()\n"
        "print(' '.join(c.tag for c in r))\n"
        "print(' '.join(r.find('UI').attrib.keys()))\n",
        saved.getFullPathName()}));
    // The script prints four lines. Any other count stops the test before lines are taken by
    // index.
    const auto lines = juce::StringArray::fromLines (python.readAllProcessOutput().trim());
    ASSERT_EQ (lines.size(), 4);
    const auto names = juce::StringArray::fromTokens (lines[0], " ", "");
    ASSERT_EQ (names.size(), 82);
    for (int i = 0; i < 82; ++i)
        EXPECT_EQ (names[i], voicePresetEngineKeys()[(size_t)i]) << i;
    EXPECT_EQ (lines[1], "0,10,20,30,40,50,60,70,80,90,100,");
    // PadTongue is present although its curve was empty, as the writer keeps an element for every
    // pad.
    EXPECT_EQ (lines[2], "Layout Engine Recorder UI PadDyn PadLoud PadMouth PadNoise PadTongue PadJaw PadPitch PadGrowl "
                         "PadReso PadBend PadClip PadPunch");
    EXPECT_EQ (lines[3], "style scale curvePreset flatNotes anchorQuiet recNotes voiceTrace recExpr recTrigs monNotes "
                         "monExpr monTrigs gateSame scan previewMonitor scaleSel previewPlayback");
}
