// The header's fit as a pure function of measured widths.
#include "editor/header/HeaderFit.h"

#include <gtest/gtest.h>

namespace
{
    // Widths close to what the real fonts measure at scale 1.
    HeaderMeasures measures (int width, float s = 1.0f)
    {
        HeaderMeasures m;
        // The width is taken as given while the text and brand measures are multiplied by s. At
        // 1.5 the pill label is 93 wide, so a caller must pass a wider window to get the same
        // room.
        m.width = width;
        m.scale = s;
        m.fullscreenShown = true;
        // A whole tempo prints without decimals, which gives the 92-wide tempo field the other
        // tests expect.
        m.tempo = 120.0;
        m.scopeSetting = true;
        m.pillLabelWidth = 62.0f * s;
        m.pillCompactLabelWidth = 28.0f * s;
        m.statusLongWidth = 70.0f * s;
        m.statusShortWidth = 32.0f * s;
        m.timelineWording = true;
        m.brandWideRight = 205.0f * s;
        m.brandNarrowRight = 150.0f * s;
        return m;
    }

    // The collapse steps, each read from the fit's result.
    struct Step
    {
        const char* name;
        // Tells whether this step has taken effect in a given fit.
        std::function<bool (const HeaderFit&)> collapsed;
    };

    // The list order is the expected collapse order, and the narrowing test compares neighbours in
    // it. The limits 56, 28, 92 and 100 are the full sizes at scale 1, so these predicates only
    // suit measures made at that scale. A hidden scope also counts as a narrower scope and a
    // narrower synth tab.
    std::vector<Step> steps()
    {
        return {
            {"scope narrower", [] (const HeaderFit& f) { return f.layout.scopeWidth < 56.0f || !f.layout.scopeShown; }},
            {"short status", [] (const HeaderFit& f) { return f.layout.shortStatus; }},
            {"follow out of budget", [] (const HeaderFit& f) { return !f.layout.followGroupInBudget; }},
            {"brand narrow", [] (const HeaderFit& f) { return !f.layout.brandWide; }},
            {"buttons shrink", [] (const HeaderFit& f) { return f.btn < 28 || f.bpmW < 92; }},
            {"synth tab narrower", [] (const HeaderFit& f) { return f.layout.synthTabWidth < 100 || !f.layout.scopeShown; }},
            {"scope hidden", [] (const HeaderFit& f) { return !f.layout.scopeShown; }},
            {"status text hidden", [] (const HeaderFit& f) { return !f.layout.statusTextShown; }},
            {"compact pill", [] (const HeaderFit& f) { return f.layout.compactPill; }},
            {"undo and redo hidden", [] (const HeaderFit& f) { return !f.layout.undoRedoShown; }},
            {"brand hidden", [] (const HeaderFit& f) { return !f.layout.brandShown; }},
        };
    }

    // Gives the centre group's width minus its room, so zero or less means it fits. With the right
    // group at 900, the left extent at 300 and scale 1 the room is 576, and a centre of 500 gives
    // -76.
    float overflowOf (const HeaderMeasures& m, const HeaderFit& f)
    {
        // Whatever the fit settled on, the centre group fits when anything is left to collapse.
        return f.centreWidth - ((float)f.layout.rightGroupStart - f.layout.leftExtent - 24.0f * m.scale);
    }
} // namespace

TEST (HeaderFit, NothingCollapsesOnAWideWindow)
{
    const auto f = fitHeader (measures (1400));
    const auto& l = f.layout;
    EXPECT_TRUE (l.brandWide && l.scopeShown && !l.shortStatus && l.statusTextShown && !l.compactPill && l.undoRedoShown
                 && l.brandShown && l.followGroupInBudget);
    // These are the starting sizes that the collapse steps reduce.
    EXPECT_EQ (l.synthTabWidth, 100);
    EXPECT_FLOAT_EQ (l.scopeWidth, 56.0f);
    EXPECT_EQ (f.btn, 28);
    EXPECT_EQ (f.bpmW, 92);
    EXPECT_LE (overflowOf (measures (1400), f), 0.0f);
}

TEST (HeaderFit, CollapsesInItsFixedOrderAsTheWindowNarrows)
{
    const auto all = steps();
    // Holds the widest window at which each step was seen, or -1 while it has not been seen.
    std::vector<int> firstWidth (all.size(), -1);
    // Going down one pixel at a time catches each step at the exact width where it first shows.
    for (int width = 1400; width >= 200; --width)
    {
        const auto m = measures (width);
        const auto f = fitHeader (m);
        for (size_t i = 0; i < all.size(); ++i)
            if (firstWidth[i] < 0 && all[i].collapsed (f))
                firstWidth[i] = width;
        // While something is left to collapse, the result fits.
        if (f.layout.brandShown)
        {
            // Hiding the brand is the last step, so a fit that still shows it has to be one that
            // fits.
            EXPECT_LE (overflowOf (m, f), 0.0f) << width;
        }
    }
    for (size_t i = 0; i < all.size(); ++i)
    {
        // A step that was never seen keeps its -1, which would otherwise pass the order check
        // below.
        EXPECT_GT (firstWidth[i], 0) << all[i].name << " never happens";
        if (i > 0)
        {
            // Equal widths are allowed, because one pixel less can trigger several steps together.
            EXPECT_LE (firstWidth[i], firstWidth[i - 1]) << all[i].name << " before " << all[i - 1].name;
        }
    }
    // The shrink loop stops at its floors.
    const auto narrow = fitHeader (measures (300));
    // The floors compare with full sizes of 28, 92 and 100 at scale 1.
    EXPECT_EQ (narrow.btn, 20);
    EXPECT_EQ (narrow.bpmW, 72);
    EXPECT_EQ (narrow.layout.synthTabWidth, 60);
}

TEST (HeaderFit, TempoWidthFollowsThePrintedTempo)
{
    struct Case
    {
        double tempo;
        float s;
        int expected;
    };
    // The expected widths match 80 plus 4 for each printed character, times the scale: 120 gives
    // 92, 120.5 gives 100 and 99.125 gives 104. 120.0004 is as wide as 120 because the extra
    // digits are not printed. At 1.5 the 92 becomes 138.
    for (const auto& c : {Case {120.0, 1.0f, 92}, Case {120.5, 1.0f, 100}, Case {120.0004, 1.0f, 92}, Case {99.125, 1.0f, 104},
                          Case {120.0, 1.5f, 138}, Case {120.5, 1.5f, 150}})
        EXPECT_EQ (headerTempoWidth (c.tempo, c.s), c.expected) << c.tempo << " at " << c.s;
    auto m = measures (1400);
    m.tempo = 120.5;
    EXPECT_EQ (fitHeader (m).bpmW, 100);
}

TEST (HeaderFit, FollowAndRevealPlacement)
{
    struct Case
    {
        int width;
        bool follow, reveal, followShown, revealShown;
    };
    // At 560 there is no spare room, so a button appears only if its own state is active.
    const Case cases[] = {
        {1400, false, false, true, true}, // room for both
        {560, true, true, true, true},    // both active: kept even without room
        {560, true, false, true, false},
        {560, false, true, false, true},
        {560, false, false, false, false},
    };
    for (const auto& c : cases)
    {
        auto m = measures (c.width);
        m.followOn = c.follow;
        m.revealActive = c.reveal;
        const auto fit = fitHeader (m);
        // Placement needs the same measures that produced the fit, since it reads both.
        const auto p = placeHeader (m, fit);
        // The message runs the width and the flags together, so 56010 means width 560, follow on
        // and reveal off.
        EXPECT_EQ (p.followShown, c.followShown) << c.width << c.follow << c.reveal;
        EXPECT_EQ (p.revealShown, c.revealShown) << c.width << c.follow << c.reveal;
        if (c.follow && c.reveal)
        {
            // With both active the pair is counted in the budget, so other parts have to give way
            // to it.
            EXPECT_TRUE (fit.layout.followGroupInBudget);
        }
    }
}

TEST (HeaderFit, PlacementOfTheRightGroupAndTransport)
{
    const auto m = measures (1400);
    const auto fit = fitHeader (m);
    const auto p = placeHeader (m, fit);
    // The right group is laid out from the window edge leftwards: 1362 + 28 leaves a margin of 10,
    // and (48 - 28) / 2 gives the top of 10.
    EXPECT_EQ (p.fullscreen, juce::Rectangle<int> (1362, 10, 28, 28));
    EXPECT_EQ (p.settings, juce::Rectangle<int> (1330, 10, 28, 28));
    // Its right edge is 1326, a gap of 4 before settings at 1330.
    EXPECT_EQ (p.synthTab, juce::Rectangle<int> (1226, 10, 100, 28));
    EXPECT_EQ (p.mixerNav.getX(), 1226 - 38);
    EXPECT_EQ (p.playlistNav.getX(), 1226 - 76);
    // This puts x at 1098 and the right edge at 1146, 4 short of the playlist button at 1150.
    EXPECT_EQ (p.file, juce::Rectangle<int> (1226 - 76 - 48 - 4, 10, 48, 28));
    EXPECT_EQ (p.redo.getRight() + 4, p.file.getX());
    // Transport buttons follow each other without gaps; the tempo comes 6 after.
    EXPECT_EQ (p.play.getX(), p.sound.getRight());
    // The transport width spans from the sound button's left edge to the loop button's right edge,
    // without the gap before the tempo.
    EXPECT_EQ (p.loop.getRight(), p.sound.getX() + fit.transportW);
    EXPECT_EQ (p.bpm.getX(), p.loop.getRight() + 6);
    EXPECT_EQ (p.pill.getRight() + 8, p.sound.getX());
    // The header is 48 high; at 1.5 every size grows with it.
    const auto big = fitHeader (measures (2000, 1.5f));
    EXPECT_EQ (big.headerH, 72);
    // The button height follows the scale as well: 28 x 1.5 = 42.
    EXPECT_EQ (big.btnH, 42);
}
