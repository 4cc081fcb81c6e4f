/*
 * Checks the three views by what they hold and draw after ticks that the tests drive themselves.
 * The XY tests write sines into the rings and tick a whole window. The Groove tests mostly call
 * the view directly, with the playhead, the note query and the clock as plain variables. The Chord
 * tests use a bare view for the text and the spin, and a window for the curve. The order matters
 * throughout: a source is changed first, a tick takes it in, and then the figure, dots, repaint
 * count or picture is read.
 */
#include "ScopeSines.h"

#include "pianoroll/scope/ScopeFeeds.h"
#include "support/ComponentPictures.h"

#include <gtest/gtest.h>

#include <cmath>

// The XY, Groove and Chord views: the XY figure from the rings written with sines, the Groove dots
// from note lists under a moving playhead and a fake clock, the Chord curve and its interval text.

using namespace quillotone;
using scopesines::ScopeOnFeed;
using View = OscilloscopeWindow::View;

namespace
{
    // Takes the first point of each path element. That is the whole vertex list while the figure
    // is made of moveTo and lineTo; a curve element would give a control point here, not its end.
    std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
    {
        std::vector<juce::Point<float>> points;
        for (juce::Path::Iterator it (path); it.next();)
            points.push_back ({ it.x1, it.y1 });
        return points;
    }

    // The brightness of a JUCE colour is its largest channel, so a cleared, transparent pixel
    // counts as unlit.
    int litPixels (const juce::Image& image, const std::function<bool (int, int)>& where)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += where (x, y) && image.getPixelAt (x, y).getBrightness() > 0.3f ? 1 : 0;
        return count;
    }
} // namespace

TEST (ScopeXYView, AMonoSignalAtOffsetZeroIsADiagonalAndAnOffsetOpensIt)
{
    // One step writes 768 samples, about three and a half periods of 220 Hz, so the sine's peak is
    // in the figure and the scaling can be checked against 1.
    ScopeOnFeed f;
    f.window.setView (View::xy);
    f.step (220.0);
    auto& xy = f.window.xy;
    auto points = pointsOf (xy.figure);
    // An empty figure would leave furthest at 0 and pass the diagonal check without showing
    // anything.
    ASSERT_GT (points.size(), 20u);
    float furthest = 0.0f, widest = 0.0f;
    for (auto p : points)
    {
        furthest = std::max (furthest, std::abs (p.x + p.y)); // right = left: y = -x
        widest = std::max (widest, std::abs (p.x));
    }
    EXPECT_LT (furthest, 1.0e-5f);
    EXPECT_NEAR (widest, 1.0f, 0.01f) << "scaled to its peak";

    xy.setParameter (0, 0.1f); // 1 ms: 48 samples, a quarter of a 220 Hz period would be 54
    f.step (220.0);
    points = pointsOf (xy.figure);
    furthest = 0.0f;
    for (auto p : points)
        furthest = std::max (furthest, std::abs (p.x + p.y));
    // 48 of 218.2 samples is a shift of about 79 degrees, so x + y swings to 2 sin (39.6 degrees),
    // about 1.27. Without a shift it stays at 0.
    EXPECT_GT (furthest, 1.0f) << "an ellipse";
    EXPECT_FLOAT_EQ (xy.offsetMs, 1.0f);
    testenv::savePng (testenv::paintInto (f.window), "scope-xy.png");
}

TEST (ScopeXYView, GainStopsAt10000AndAStillSignalIsOnePoint)
{
    ScopeOnFeed f;
    f.window.setView (View::xy);
    struct Case
    {
        float amplitude;
        float gain;
        const char* level;
    } cases[] = { { 0.5f, 2.0f, "-6.0 dB" }, { 1.0e-6f, 10000.0f, "-80.0 dB" } };
    // The gain is one over the peak: 0.5 gives 2, while 1.0e-6 would ask for a million and is held
    // at 10000. The text follows the gain in use, -20 log10 (10000) = -80 dB, not the signal's own
    // -120 dB.
    for (const auto& k : cases)
    {
        // 4096 samples push the case before out of what the view reads. Samples left over at 0.5
        // would keep the gain at 2.
        f.write (220.0, 4096, false, k.amplitude);
        f.window.tickOnScreen();
        EXPECT_NEAR (f.window.xy.gain, k.gain, k.gain * 1e-3f);
        EXPECT_EQ (f.window.xy.levelText(), k.level);
    }
    // At the highest gain 1.0e-6 reaches 0.01, a hundredth of the way to the edge, hence the bound
    // of 0.011.
    for (auto p : pointsOf (f.window.xy.figure))
        EXPECT_LE (std::abs (p.x), 0.011f) << "inside the square";
    // With silence every point falls on the first one, which is kept, so the figure has one point
    // and is not empty.
    f.write (0.0, 4096);
    f.window.tickOnScreen();
    EXPECT_EQ (pointsOf (f.window.xy.figure).size(), 1u) << "points closer than 0.01 merged";
}

TEST (ScopeXYView, PersistKeepsRepaintingUntilTheTrailHasFaded)
{
    EXPECT_EQ (scope::XYView::fadeFrames (0.98f), 549);
    struct Case
    {
        float persistPosition;
        int repaints; // over the silent ticks: the active ones and the one after them
    } cases[] = { { 0.0f, 1 + 1 }, { 1.0f, 549 + 2 + 1 } };
    for (const auto& k : cases)
    {
        ScopeOnFeed f;
        f.window.setView (View::xy);
        f.window.xy.setParameter (1, k.persistPosition);
        f.step (220.0);
        int asked = 0;
        // 700 ticks leave room for the longest case, 552 repaints, after the few ticks in which
        // the sine can still be seen. Nothing is painted in this loop, so the fade has to run on
        // ticks alone.
        for (int i = 0; i < 700; ++i)
        {
            const int before = f.window.getRepaintRequests();
            f.step (0.0);
            // Ticks that still see the sine repaint anyway, so counting starts with the first
            // silent one.
            if (f.window.captureState().silentTicks > 0)
                asked += f.window.getRepaintRequests() - before;
        }
        EXPECT_EQ (asked, k.repaints) << "persist " << f.window.xy.persist;
    }
}

TEST (ScopeXYView, AGlowAtOrBelow03DrawsNoGlowStroke)
{
    // Each picture gets its own feed and window, so the sine's phase and the figure are the same
    // in all four and only the glow can make pixels differ.
    const auto picture = [] (float glow) {
        ScopeOnFeed f;
        f.window.setView (View::xy);
        f.window.xy.glow = glow;
        f.step (220.0);
        return testenv::paintInto (f.window);
    };
    const auto none = picture (0.0f), at = picture (0.3f), over = picture (0.4f), wide = picture (4.0f);
    testenv::savePng (wide, "scope-xy-glow.png");
    EXPECT_TRUE (testenv::samePixels (none, at)) << "0.3 draws what 0 draws: the 0.8 px stroke only";
    EXPECT_FALSE (testenv::samePixels (none, over));
    // A wide glow changes pixels well off the diagonal (the plot's centre is at 210, 122).
    int off = 0;
    // The mono line runs where the two distances from the centre add up to 0. A sum above 4 lies
    // at least 2.8 px off it, beyond the reach of the 0.8 px stroke.
    for (int y = 62; y < 182; ++y)
        for (int x = 150; x < 270; ++x)
            off += std::abs ((x - 210) + (y - 122)) > 4 && wide.getPixelAt (x, y) != none.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (off, 50);
}

namespace
{
    // A Groove view driven by a playhead and a clock the test moves, with the roll's own hit rule.
    struct GrooveRig
    {
        NoteSequence::NoteList notes;
        double beat = 0.0, now = 1000.0;
        // The range of each query the view makes, so a test can check how far back it looked and
        // not just what it found.
        std::vector<std::pair<double, double>> asked;
        scope::GrooveView view;

        void add (double start, double length, int velocity = 100)
        {
            NoteData n;
            // Taken before the push, so the ids are unique and start at 1.
            n.id = (int) notes.size() + 1;
            n.noteNumber = 60;
            n.startBeat = start;
            n.lengthBeats = length;
            n.velocity = velocity;
            notes.push_back (n);
        }
        // Passes on the view's answer, which turns false once the last dot has gone; the fade test
        // counts ticks until then.
        bool tick()
        {
            return view.tick ([this] { return beat; },
                              [this] (double from, double to) {
                                  asked.push_back ({ from, to });
                                  return scope::grooveHits (notes, from, to);
                              },
                              now);
        }
    };
} // namespace

TEST (ScopeGrooveView, ALoopRestartLooksBackTwoHundredthsOfABeatOnly)
{
    GrooveRig g;
    g.add (0.3, 0.1);
    g.add (0.49, 0.1);
    g.add (3.0, 0.1);
    g.beat = 2.0;
    // The first tick must not report the notes at 0.3 and 0.49, which the playhead never passed.
    // The second then asks from 2.0 to 3.5 and finds just the one at 3.0. The clock stands still
    // in this test, so no dot fades and the counts add up.
    g.tick();
    g.beat = 3.5;
    g.tick();
    ASSERT_EQ (g.view.dots.size(), 1u);
    g.beat = 0.5; // back to the loop's start
    g.tick();
    EXPECT_NEAR (g.asked.back().first, 0.48, 1e-12);
    EXPECT_EQ (g.asked.back().second, 0.5);
    ASSERT_EQ (g.view.dots.size(), 2u) << "the note at 0.49 only";
    EXPECT_EQ (g.view.dots.back().start, 0.49);
    EXPECT_NEAR (g.view.dots.back().phase, 0.49f, 1e-6f);

    // A start equal to the query's lower bound is not reported again; one at the upper bound is.
    g.add (1.0, 0.1);
    g.add (1.5, 0.1);
    // The two queries share the bound 1.0: it is the upper end of the first and the lower end of
    // the second. Were both ends included, the note there would give two dots.
    g.beat = 1.0;
    g.tick();
    g.beat = 1.5;
    g.tick();
    int atOne = 0, atOneHalf = 0;
    // The comma keeps both sums in the one loop statement. Exact comparison works because a dot
    // carries its note's start unchanged.
    for (const auto& d : g.view.dots)
        atOne += d.start == 1.0, atOneHalf += d.start == 1.5;
    EXPECT_EQ (atOne, 1);
    EXPECT_EQ (atOneHalf, 1);

    // Hidden, the query resets: nothing passed meanwhile is replayed.
    g.view.lastQueryBeat = -1.0;
    // Without the reset the query would run from 1.5 to 3.2 and report the note at 3.0 a second
    // time.
    g.beat = 3.2;
    g.tick();
    EXPECT_NEAR (g.asked.back().first, 3.18, 1e-9);
}

TEST (ScopeGrooveView, SustainingDotsOrbitWhileThePlayheadMovesAndFadeQuarterSecondAfterItStops)
{
    GrooveRig g;
    g.view.sustain = true;
    // The note lasts until beat 3.25 but the playhead halts at 1.5, so it is the halt that ends
    // the orbit and not the note's end.
    g.add (1.25, 2.0);
    g.beat = 1.2;
    g.tick();
    g.beat = 1.3;
    g.now += 16.0;
    g.tick();
    ASSERT_EQ (g.view.dots.size(), 1u);
    // This refers into the view's own list and is read again after the next tick, so no note that
    // would add a dot may be put in between.
    const auto& d = g.view.dots[0];
    EXPECT_TRUE (d.sustaining);
    g.beat = 1.5; // a quarter beat in: a quarter turn past its phase (0.25 + 0.25)
    g.now += 16.0;
    g.tick();
    // A phase of 0.5 is half a turn, opposite a dot on the beat, which would sit at 0, 1.
    EXPECT_NEAR (d.dx, 0.0f, 1e-5f);
    EXPECT_NEAR (d.dy, -1.0f, 1e-5f);
    // Stopped: still orbiting up to 250 ms after the playhead last moved, then fading.
    const double moved = g.now;
    // The beat stays at 1.5 from here and only the clock moves. Exactly 250 ms still counts as
    // moving; 251 ms does not.
    for (double t : { 100.0, 250.0 })
    {
        g.now = moved + t;
        g.tick();
        EXPECT_TRUE (g.view.dots[0].sustaining) << t;
    }
    g.now = moved + 251.0;
    g.tick();
    EXPECT_FALSE (g.view.dots[0].sustaining);
    // The birth time is set anew when the orbit ends, so the fade runs from that moment and not
    // from the note's start.
    EXPECT_EQ (g.view.dots[0].born, g.now);
}

TEST (ScopeGrooveView, TheNewest160AreKeptAndFadeTimesHold)
{
    GrooveRig g;
    // The starts run from 1.0 to 1.796, so the single query from 0.9 to 2.0 reports all 200 at
    // once. The first 40 have to go, which leaves number 40, at 1.16, in front.
    for (int i = 0; i < 200; ++i)
        g.add (1.0 + i * 0.004, 0.001);
    g.beat = 0.9;
    g.tick();
    g.beat = 2.0;
    g.tick();
    ASSERT_EQ (g.view.dots.size(), 160u);
    EXPECT_DOUBLE_EQ (g.view.dots.front().start, 1.0 + 40 * 0.004);
    EXPECT_DOUBLE_EQ (g.view.dots.back().start, 1.0 + 199 * 0.004);

    // Fade is in seconds and a dot lives up to and including that age: for 0.15, nine ticks are
    // 144 ms and ten are 160; for 4.0, tick 250 lands on 4000 ms exactly and the dot goes at 251.
    struct Case
    {
        float fade;
        int ticks; // 16 ms ticks until the dots are gone
    } cases[] = { { 0.15f, 10 }, { 4.0f, 251 } };
    for (const auto& k : cases)
    {
        GrooveRig h;
        h.view.fade = k.fade;
        h.add (1.0, 0.1);
        h.beat = 0.99;
        h.tick();
        h.beat = 1.01;
        ASSERT_TRUE (h.tick());
        int ticks = 0;
        // The cap makes a dot that never fades fail the count instead of hanging the test.
        while (ticks < 1000)
        {
            h.now += 16.0;
            ++ticks;
            if (!h.tick())
                break;
        }
        EXPECT_EQ (ticks, k.ticks) << "fade " << k.fade;
    }
}

TEST (ScopeGrooveView, TheWindowShowsTheClockAndRepaintsOnceAfterTheDotsAreGone)
{
    ScopeOnFeed f;
    double beat = 0.0, now = 5000.0;
    NoteSequence::NoteList notes;
    for (int i = 0; i < 8; ++i)
    {
        NoteData n;
        n.id = i + 1;
        n.startBeat = 1.0 + i * 0.25;
        n.lengthBeats = 0.2;
        n.velocity = 40 + i * 12;
        notes.push_back (n);
    }
    auto& w = f.window;
    // The window reads these variables by reference, so changing beat or now takes effect at its
    // next tick.
    w.clocks.hiResMs = [&] { return now; };
    w.playheadBeat = [&] { return beat; };
    w.grooveHits = [&] (double from, double to) { return scope::grooveHits (notes, from, to); };
    w.setView (View::groove);
    w.tickOnScreen();
    beat = 3.0;
    now += 16.0;
    w.tickOnScreen();
    ASSERT_EQ (w.groove.dots.size(), 8u);
    const auto picture = testenv::paintInto (w);
    testenv::savePng (picture, "scope-groove.png");
    // The dots sit in the accent around the centre: more lit pixels than the bare clock.
    w.groove.dots.clear();
    const auto bare = testenv::paintInto (w);
    EXPECT_GT (testenv::differingColumns (picture, bare, 0, picture.getWidth(), { 0, picture.getHeight() }), 40);

    // The dots were cleared by hand and the beat stays at 3.0, so no new hits arrive: the first
    // tick repaints to wipe what was there and the other nine have nothing to do.
    int asked = 0;
    for (int i = 0; i < 10; ++i)
    {
        const int before = w.getRepaintRequests();
        now += 16.0;
        w.tickOnScreen();
        asked += w.getRepaintRequests() - before;
    }
    EXPECT_EQ (asked, 1) << "one repaint after the activity, then none";
}

TEST (ScopeChordView, IntervalsAreNamedAsJustRatiosFromTheLowestNote)
{
    // Four semitones are 400 cents and 5:4 is 386.3, hence +13.7; seven are 700 against 702.0 for
    // 3:2. An exact ratio shows no cents, and half a semitone is named in semitones, not as a
    // ratio.
    struct Case
    {
        std::vector<double> pitches;
        const char* text;
    } cases[] = {
        { { 60.0, 64.0, 67.0 }, "5:4  +13.7c   3:2  -2.0c" },
        { { 60.0, 60.5 }, "0.50st" },
        { { 60.0, 61.0 }, "13:12  -38.6c" },
        { { 48.0, 60.0 }, "2:1" },
        { { 60.0 }, "Drag to orbit" },
        { { 60.0, 64.0, 67.0, 72.0, 76.0 }, "5:4  +13.7c   3:2  -2.0c   2:1" }, // three at most
    };
    for (const auto& k : cases)
    {
        scope::ChordView chord;
        chord.pitches = k.pitches;
        // The middle dot is two bytes in UTF-8, so it needs fromUTF8; the plain juce::String
        // constructor expects ASCII.
        EXPECT_EQ (chord.intervalText(), juce::String (k.text) + juce::String::fromUTF8 ("  \xc2\xb7  from MIDI"));
    }
}

TEST (ScopeChordView, TheCurveSpinsOrbitsAndSnapsStraightUp)
{
    ScopeOnFeed f;
    double now = 2000.0;
    std::vector<double> chordNow { 60.0, 64.0, 67.0 };
    auto& w = f.window;
    w.clocks.hiResMs = [&] { return now; };
    w.chordPitches = [&] { return chordNow; };
    w.setView (View::chord);
    w.tickOnScreen();
    ASSERT_EQ (w.chord.points.size(), 1401u);
    EXPECT_NEAR (w.chord.yaw, 0.004f, 1e-6f) << "the default spin per tick";
    const auto picture = testenv::paintInto (w);
    testenv::savePng (picture, "scope-chord.png");
    EXPECT_GT (litPixels (picture, [&] (int, int y) { return y > 40 && y < 150; }), 300);

    struct Case
    {
        // Drag distances are worked back from the wanted angle: the view starts at a pitch of 0.35
        // and turns 0.008 per pixel. Stopping 0.04 short of upright is 2.3 degrees and snaps; 0.06
        // is 3.4 degrees and stays. 1000 px would be 8 radians and is held at the limit.
        float dy;
        float pitch;
    } cases[] = {
        { (juce::MathConstants<float>::halfPi - 0.35f - 0.04f) / 0.008f, juce::MathConstants<float>::halfPi }, // within 3 degrees
        { (juce::MathConstants<float>::halfPi - 0.35f - 0.06f) / 0.008f, juce::MathConstants<float>::halfPi - 0.06f },
        { 1000.0f, juce::MathConstants<float>::halfPi },
        { -1000.0f, -juce::MathConstants<float>::halfPi },
    };
    scope::TransportReading stopped;
    for (const auto& k : cases)
    {
        // Each case has to start from the default pitch, or its distance would add to the angle
        // the last one left.
        w.chord.resetOrbit();
        w.chord.startOrbit ({ 100.0f, 100.0f });
        w.chord.dragOrbit ({ 100.0f, 100.0f + k.dy }, stopped, 120.0, now);
        EXPECT_NEAR (w.chord.pitch, k.pitch, 1e-4f) << k.dy;
    }
    // No mouse-up is sent here, so the drag is ended by hand before the window ticks again.
    w.chord.orbiting = false;

    // A plot too small for a 6 px scale draws nothing, not even the hint.
    chordNow.clear();
    w.tickOnScreen();
    for (const auto& size : { juce::Rectangle<float> (0, 0, 200, 120), juce::Rectangle<float> (0, 0, 12, 12) })
    {
        // The image starts cleared and has the same size for both plots, so a stray pixel outside
        // the small plot would be counted too.
        juce::Image image (juce::Image::ARGB, 200, 120, true);
        juce::Graphics g (image);
        scope::ViewFrame frame;
        frame.plot = size;
        frame.colour = juce::Colours::white;
        w.chord.paint (g, frame);
        const int lit = litPixels (image, [] (int, int) { return true; });
        if (size.getWidth() > 100.0f)
            EXPECT_GT (lit, 20) << "Play or select notes";
        else
            EXPECT_EQ (lit, 0);
    }
}

TEST (ScopeChordView, SyncedSpinFollowsTheTransportOrRunsAtTheTempoWithStepsCapped)
{
    scope::ChordView chord; // spin division 1 bar: 4 beats in 4/4
    scope::TransportReading t;
    const double twoPi = juce::MathConstants<double>::twoPi;
    t.hostPlaying = true;
    t.hostBeat = 5.0;
    // 5 beats over 4 a bar is 1.25 turns, of which 0.25 is left.
    EXPECT_NEAR (chord.syncedSpinAngle (t, 120.0, 1000.0), 0.25 * twoPi, 1e-5);
    t.hostPlaying = false;
    t.internalRunning = true;
    t.internalBeat = 2.0;
    EXPECT_NEAR (chord.syncedSpinAngle (t, 120.0, 1100.0), 0.5 * twoPi, 1e-5);
    t.internalRunning = false;
    // The steps build on each other and on the internal beat of 2.0 read at 1100, where the free
    // run takes over: 100 ms at 120 BPM adds 0.2 beats, the capped 250 ms adds 0.5.
    struct Step
    {
        double at, tempo, beat;
    } steps[] = {
        { 1200.0, 120.0, 2.2 },  // 100 ms at 120 BPM
        { 5200.0, 120.0, 2.7 },  // a 4 s gap counts as 250 ms
        { 5300.0, 10.0, 2.7 + 100.0 / 60000.0 * 20.0 }, // at least 20 BPM
        { 5250.0, 120.0, 2.7 + 100.0 / 60000.0 * 20.0 }, // the clock went back: no advance
    };
    for (const auto& s : steps)
        EXPECT_NEAR (chord.syncedSpinAngle (t, s.tempo, s.at), std::fmod (s.beat / 4.0, 1.0) * twoPi, 1e-4) << s.at;
    t.numerator = 3;
    t.denominator = 8; // 1.5 beats a bar
    chord.spinDivision = 4; // a beat's worth of a bar: 0.375
    // The time is the same as in the last step, so freeBeat does not move in the call and it does
    // not matter which argument is worked out first.
    EXPECT_NEAR (chord.syncedSpinAngle (t, 120.0, 5250.0), std::fmod (chord.freeBeat / 0.375, 1.0) * twoPi, 1e-4);
}
