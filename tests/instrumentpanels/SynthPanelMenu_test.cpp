// The built-in synth panel's patch menu: its entries as data, the handler's tuning steps and pad
// reset, and the initialised patch (its saved form, its sound, its LFO tables), also while
// another thread renders.
#include "instrumentpanels/BuiltInPanels.h"
#include "instrumentpanels/SynthPanelMenu.h"
#include "instruments/synth/BuiltInSynth.h"
#include "instruments/synth/SynthPatch.h"
#include "instruments/synth/SynthPatchInit.h"

#include "SynthTestSignals.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    // Drives the patch menu from its entry tree to its effect on a synth. The helpers here search
    // that tree depth first and turn a whole patch into XML text, so two patches can be compared
    // as strings. The initialisation tests first move a synth far from the plain sound, then reset
    // it and look at the saved attributes, the parameter record and the rendered audio, once with
    // a second thread rendering meanwhile. The last test goes through the panel itself, with a
    // synth attached and after it is detached.
    const PluginMenuEntry* find (const std::vector<PluginMenuEntry>& entries, int id)
    {
        for (const auto& e : entries)
        {
            // The kind is tested along with the id, so a separator or submenu that shares the
            // number is passed over; its children are still searched below.
            if (e.kind == PluginMenuEntry::Kind::item && e.id == id)
                return &e;
            if (const auto* inner = find (e.children, id))
                return inner;
        }
        return nullptr;
    }

    // Collects the ticked ids in menu order, a parent's before its children's, so the tests can
    // compare against a plain list.
    std::vector<int> tickedIds (const std::vector<PluginMenuEntry>& entries)
    {
        std::vector<int> ids;
        for (const auto& e : entries)
        {
            if (e.kind == PluginMenuEntry::Kind::item && e.ticked)
                ids.push_back (e.id);
            for (int id : tickedIds (e.children))
                ids.push_back (id);
        }
        return ids;
    }

    PitchPoint point (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }

    // Gives the saved form as one text. Equal texts mean equal patches only as far as
    // writeSynthPatch writes the settings. The tag name is just a container for the attributes.
    juce::String patchXml (const BuiltInSynth& synth)
    {
        juce::XmlElement e ("Sketch");
        writeSynthPatch (synth, e);
        return e.toString();
    }

    // A sound far from the plain one: every group of settings moved.
    void makeBusyPatch (BuiltInSynth& s)
    {
        s.setOscWave (3, 0);
        s.loadFactoryWavetable (4, 0);
        s.setWavetablePosition (0.6, 0);
        s.setUnison (7, 0);
        s.setDetune (40.0, 0);
        s.setUnisonMode (2, 0);
        s.setOctave (1);
        s.setTuning (432.0);
        s.setOscOn (true, 1);
        s.setOscWave (2, 1);
        s.setOscPitch (1, 1, 7, 12.0);
        s.setOscShape (3, 0.4, 1);
        s.setFilterOn (true);
        s.setFilterType (4);
        s.setFilterCutoff (800.0);
        s.setFilterResonance (0.6);
        s.setSubOscillator (true, 2, -2, 0.9);
        s.setNoise (true, 1, 0.7);
        s.setLevelDb (-3.0f);
        s.setAttack (0.3);
        s.setPressureToCutoff (0.8);
        s.setPan (-0.4);
        s.setGlide (0.2);
        // The four LFOs get different shapes and rates and a drawn curve that is no triangle, so a
        // reset that skips one of them is noticed later.
        for (int n = 0; n < 4; ++n)
        {
            s.setLfoShape (n % 7, n);
            s.setLfoRate (5.0 + n, n);
            s.setLfoSync (false, n);
            s.setLfoCustomShape ({point (0.0, 0.3), point (1.0, -0.8)}, n);
        }
        s.setExpressionCurve (1, {point (0.0, 0.2), point (1.0, 0.9)});
        s.setModRoute (modSrcLfo1, modTgtCutoff, 0.5, true);
        s.setModRoute (modSrcPressure, modTgtLevelA, 0.3, false);
        s.rebuildModRoutes();
        s.setMacro (2, 0.7);
        s.setMacroName (2, "Grit");
    }
} // namespace

TEST (SynthPanelMenu, EntriesFollowTheTuning)
{
    struct Case
    {
        double tuning;
        std::vector<int> ticked;
        const char* title;
    };
    // The title rounds to one decimal while the tick needs a closer match: 440.004 ticks entry
    // 104, but 440.02 ticks nothing although its title also reads 440.0. 443.26 is near no preset
    // and rounds up to 443.3.
    for (const auto& c : {Case{440.004, {104}, "Master tuning  (A4 = 440.0 Hz)"}, Case{440.02, {}, "Master tuning  (A4 = 440.0 Hz)"},
                          Case{430.539, {101}, "Master tuning  (A4 = 430.5 Hz)"}, Case{415.0, {100}, "Master tuning  (A4 = 415.0 Hz)"},
                          Case{443.26, {}, "Master tuning  (A4 = 443.3 Hz)"}})
    {
        const auto menu = synthpanelmenu::buildMenu (c.tuning);
        EXPECT_EQ (tickedIds (menu), c.ticked) << c.tuning;
        // Stops here on a wrong count, since the next lines index entry 3.
        ASSERT_EQ (menu.size(), 4u);
        EXPECT_EQ (menu[3].kind, PluginMenuEntry::Kind::submenu);
        EXPECT_EQ (menu[3].text, c.title);
    }
    const auto menu = synthpanelmenu::buildMenu (440.0);
    EXPECT_EQ (find (menu, 1)->text, "Initialize patch  (barebones sine)");
    EXPECT_EQ (find (menu, 2)->text, "Reset expression pads to 1:1");
    EXPECT_EQ (menu[2].kind, PluginMenuEntry::Kind::separator);
    EXPECT_EQ (find (menu, 101)->text, "430.5 Hz  (C = 256)");
    EXPECT_EQ (find (menu, 120)->text, "Nudge -0.5 Hz");
    EXPECT_EQ (find (menu, 121)->text, "Nudge +0.5 Hz");
    // Seven presets, the separator at index 7, then the two nudges.
    ASSERT_EQ (menu[3].children.size(), 10u);
    EXPECT_EQ (menu[3].children[7].kind, PluginMenuEntry::Kind::separator);
}

TEST (SynthPanelMenu, HandlerStepsTheTuningAndResetsThePads)
{
    BuiltInSynth synth;
    struct Case
    {
        double from;
        int id;
        double to;
    };
    // A nudge moves by 0.5 Hz and is held within 400..480: 479.8 + 0.5 = 480.3 becomes 480, and
    // 400.2 - 0.5 = 399.7 becomes 400. At 480 a further step changes nothing but still returns
    // true, because the id was handled. Presets set their own value whatever the tuning was.
    for (const auto& c : {Case{479.8, 121, 480.0}, Case{400.2, 120, 400.0}, Case{441.0, 120, 440.5}, Case{480.0, 121, 480.0},
                          Case{440.0, 100, 415.0}, Case{440.0, 101, 430.539}, Case{415.0, 106, 444.0}})
    {
        synth.setTuning (c.from);
        EXPECT_TRUE (synthpanelmenu::handle (&synth, c.id));
        EXPECT_NEAR (synth.getTuning(), c.to, 1e-9) << c.from << " with " << c.id;
    }
    // No synth, or an id the menu does not have, changes nothing.
    synth.setTuning (441.0);
    EXPECT_FALSE (synthpanelmenu::handle (nullptr, 121));
    // 0 is what a dismissed popup menu returns; the others lie just outside the ids in use.
    for (int id : {0, 3, 99, 107, 119, 122})
        EXPECT_FALSE (synthpanelmenu::handle (&synth, id)) << id;
    EXPECT_DOUBLE_EQ (synth.getTuning(), 441.0);

    // Moves some of the pad settings off their reset values first, so the reset has something to
    // undo.
    synth.setPan (0.6);
    synth.setPressureToCutoff (0.2);
    synth.setSlideCurve (3.0);
    synth.setVelocityAmount (0.4);
    EXPECT_TRUE (synthpanelmenu::handle (&synth, 2));
    juce::XmlElement e ("Sketch");
    writeSynthPatch (synth, e);
    // The fallback 9.0 matches no expected value, so an attribute that was not written fails the
    // check instead of passing as a default.
    EXPECT_DOUBLE_EQ (e.getDoubleAttribute ("bisPan", 9.0), 0.0);
    for (const char* key : {"bisPressCut", "bisPressCrv", "bisSlideCut", "bisSlideCrv", "bisVelAmt", "bisVelCrv"})
        EXPECT_DOUBLE_EQ (e.getDoubleAttribute (key, 9.0), 1.0) << key;
}

TEST (SynthPanelMenu, InitialisingOnceEqualsTwiceAndPlaysAPlainA4)
{
    BuiltInSynth synth;
    makeBusyPatch (synth);
    // The first reset goes through the menu handler and the second calls the function directly.
    // Equal texts show that both give the same patch and that a repeat adds or shifts nothing.
    ASSERT_TRUE (synthpanelmenu::handle (&synth, synthpanelmenu::initialisePatch));
    const auto once = patchXml (synth);
    initialiseSynthPatch (synth);
    EXPECT_EQ (patchXml (synth), once);

    juce::XmlElement e ("Sketch");
    writeSynthPatch (synth, e);
    EXPECT_DOUBLE_EQ (e.getDoubleAttribute ("bisTune"), 440.0);
    // The fallback -1 tells a missing attribute from a stored 0, which matters for the filter
    // switch and the octave below.
    EXPECT_EQ (e.getIntAttribute ("bisUnison", -1), 1);
    EXPECT_EQ (e.getIntAttribute ("bisWtKind", -1), BuiltInSynth::tableFactory);
    EXPECT_EQ (e.getIntAttribute ("bisWtFactory", -1), 9);
    EXPECT_EQ (e.getIntAttribute ("bisBWave", -1), 1);
    EXPECT_EQ (e.getIntAttribute ("bisFiltOn", -1), 0);
    EXPECT_EQ (e.getIntAttribute ("bisOct", -1), 0);
    EXPECT_DOUBLE_EQ (e.getDoubleAttribute ("bisLevel"), -8.0);
    EXPECT_EQ (e.getIntAttribute ("bisFRoute", -1), 15);
    // Routes, curves and macros are read from the synth itself, where something left over from the
    // busy patch would show directly.
    EXPECT_TRUE (synth.getModRoutes().empty());
    EXPECT_TRUE (synth.getExpressionCurve (1).empty());
    EXPECT_EQ (synth.getStoredMacroName (2), "");
    EXPECT_DOUBLE_EQ (synth.getMacro (2), 0.0);
    EXPECT_FALSE (synth.isOscOn (1));

    // The drawn LFO shape is the triangle, in the record the voices read.
    const auto params = synth.getParams();
    // Index 255 of 512 points lies just before the peak: t = 0.49902 gives a triangle value of
    // 0.99609, stored as 0.5 * 0.99609 + 0.5 = 0.99804. The table runs 0..1, so the triangle's -1
    // at both ends becomes 0.
    const double t = 255.0 / 511.0;
    const double triangle = t < 0.5 ? -1.0 + 4.0 * t : 3.0 - 4.0 * t;
    for (int n = 0; n < 4; ++n)
    {
        EXPECT_EQ (params.lfo[n].shape, 7);
        EXPECT_NEAR (params.lfoTable[n][255], 0.5 * triangle + 0.5, 1e-5) << n;
        EXPECT_NEAR (params.lfoTable[n][0], 0.0, 1e-6);
        EXPECT_NEAR (params.lfoTable[n][511], 0.0, 1e-6);
    }

    // A4 afterwards: its strongest partial at 440 Hz, and no detuned unison copies beside it.
    constexpr double fs = 48000.0;
    synth.prepareToPlay (fs);
    synth.setVoiceSeeds (5);
    std::vector<float> out;
    juce::AudioBuffer<float> buf (2, 512);
    // Renders 40 blocks, 20480 samples. The first 4096 are skipped below so that the start of the
    // note stays out of the measurement, which leaves 16384 = 2^14 samples.
    for (int p = 0; p < 16384 + 4096; p += 512)
    {
        juce::MidiBuffer midi;
        // The buffer is new for each block, so the note on is sent once and the note stays held.
        // Note 69 is A4.
        if (p == 0)
            midi.addEvent (juce::MidiMessage::noteOn (2, 69, (juce::uint8)100), 0);
        synth.renderNextBlock (buf, midi);
        out.insert (out.end(), buf.getReadPointer (0), buf.getReadPointer (0) + 512);
    }
    const float* steady = out.data() + 4096;
    const auto peaks = synthtest::spectralPeaks (steady, 14, fs, 1);
    ASSERT_EQ (peaks.size(), 1u);
    EXPECT_NEAR (peaks[0], 440.0, 1.0);
    const double centre = synthtest::amplitudeAt (steady, 16384, fs, 440.0);
    // 25 cents above 440 Hz is about 6.4 Hz. The same distance in Hz is used below the note, and
    // both places must hold less than 5% of the amplitude at 440.
    const double cents25 = 440.0 * std::pow (2.0, 25.0 / 1200.0) - 440.0;
    EXPECT_LT (synthtest::amplitudeAt (steady, 16384, fs, 440.0 + cents25), 0.05 * centre);
    EXPECT_LT (synthtest::amplitudeAt (steady, 16384, fs, 440.0 - cents25), 0.05 * centre);
    EXPECT_EQ (synth.audioParams().osc[0].unisonCount, 1);
}

// The initialisation runs on the message thread while the audio thread renders: the render keeps
// going through it (a data race here is what the thread sanitizer run reports).
TEST (SynthPanelMenu, InitialisingWhileAnotherThreadRenders)
{
    BuiltInSynth synth;
    makeBusyPatch (synth);
    synth.prepareToPlay (48000.0);
    // The test thread and the render thread share these three values besides the synth, so they
    // are atomic.
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio ([&] {
        juce::AudioBuffer<float> buf (2, 256);
        int n = 0;
        while (!stop.load())
        {
            juce::MidiBuffer midi;
            // n is already one higher when the channel and note are worked out: the first note
            // goes to channel 2 as note 57, and 64 blocks later channel 3 gets note 58. Channels
            // wrap after 8 steps and notes after 12.
            if (n++ % 64 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (2 + (n / 64) % 8, 57 + (n / 64) % 12, (juce::uint8)90), 0);
            synth.renderNextBlock (buf, midi);
            for (int i = 0; i < 256; ++i)
                if (!std::isfinite (buf.getSample (0, i)))
                    finite.store (false);
            blocks.fetch_add (1);
        }
    });
    // Waits until blocks are really being rendered, so that the changes below overlap with the
    // audio thread.
    ASSERT_TRUE (testenv::waitFor ([&] { return blocks.load() > 4; }));
    // Swaps between the plain and the busy patch, so rendering meets changes in both directions. A
    // last reset follows the loop, because each round ends on the busy patch.
    for (int round = 0; round < 20; ++round)
    {
        initialiseSynthPatch (synth);
        makeBusyPatch (synth);
    }
    initialiseSynthPatch (synth);
    // Counted after the last reset. One block may have been under way at that moment, so waiting
    // for more than four further ones makes sure some began with the plain patch in place.
    const int seen = blocks.load();
    ASSERT_TRUE (testenv::waitFor ([&] { return blocks.load() > seen + 4; }));
    stop.store (true);
    // The join comes before audioParams is read, so the render thread can no longer be changing
    // what the test looks at.
    audio.join();
    EXPECT_TRUE (finite.load());
    EXPECT_EQ (synth.audioParams().osc[0].unisonCount, 1) << "the render picked up the plain patch";
}

// The panel: a button in its header, the menu only while it has a synth, and its answer repaints.
TEST (SynthPanelMenu, PanelButtonAndDetachedPanel)
{
    BuiltInSynth synth;
    synth.setTuning (442.0);
    BuiltInSynthPanel panel;
    panel.setSynth (&synth);
    panel.setSize (640, 360);
    juce::Image shot (juce::Image::ARGB, 640, 360, true);
    {
        juce::Graphics g (shot);
        panel.paintEntireComponent (g, false);
    }
    const auto area = panel.getMenuArea();
    EXPECT_TRUE (panel.getLocalBounds().contains (area));
    EXPECT_LT (area.getBottom(), 60) << "in the header";
    // Entry 105 is the 442 Hz preset, so the tick shows that the panel builds its menu from the
    // attached synth's tuning.
    EXPECT_EQ (tickedIds (panel.buildPatchMenu()), std::vector<int> {105});
    panel.handlePatchMenuResult (121);
    EXPECT_DOUBLE_EQ (synth.getTuning(), 442.5);
    // Result 0 stands for a menu closed without a choice and must leave the tuning alone.
    panel.handlePatchMenuResult (0);
    EXPECT_DOUBLE_EQ (synth.getTuning(), 442.5);

    {
        // Paints again with the nudged tuning. The inner scope ends the Graphics before the image
        // is saved and its pixels are read.
        juce::Graphics g (shot);
        panel.paintEntireComponent (g, false);
    }
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("synth-panel").string()));
    juce::PNGImageFormat png;
    juce::FileOutputStream out (folder.getChildFile ("synth-panel-menu.png"));
    ASSERT_TRUE (out.openedOk());
    png.writeImageToStream (shot, out);
    // The button's box differs from the header around it.
    const auto inside = shot.getPixelAt (area.getX() + 3, area.getCentreY());
    const auto outside = shot.getPixelAt (area.getX() - 20, area.getBottom() + 30);
    EXPECT_NE (inside.getARGB(), outside.getARGB());

    panel.detachSynth();
    EXPECT_TRUE (panel.buildPatchMenu().empty());
    // The synth outlives the detach, so its unchanged 442.5 shows that the nudge no longer reaches
    // it.
    panel.handlePatchMenuResult (121);
    EXPECT_DOUBLE_EQ (synth.getTuning(), 442.5);
}
