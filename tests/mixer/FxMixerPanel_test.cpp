// The FX mixer panel on the processor's real chain: strip rows and height, the shared rectangles,
// the learn row, what it paints (probed by pixel), presses and drags that write the chain's
// atomics, the 33 ms tick's repaints and clamp, and the chain callbacks it installs and empties.

#include "mixer/MixerRig.h"
#include "settings/ThemeColours.h"
#include "support/PostedCalls.h"

using namespace mixertest;

//==================================================================================================
TEST_F (MixerTest, RowsAndHeightFollowTheOccupiedSlots)
{
    // The panel keeps one empty strip below the last loaded one, so an empty chain still shows a
    // row. Height is 44 per row plus 277 for everything else: 1 * 44 + 277 = 321.
    EXPECT_EQ (panel->getStripRowCount(), 1);
    EXPECT_EQ (panel->getPreferredHeight(), 321);
    EXPECT_EQ (panel->getPreferredWidth(), 330);

    // A sketch's slot whose plug-in is not here keeps its entry but shows as empty.
    chain.getSlot (1).name = "Gone Reverb";
    // The name alone must not make the slot count as occupied, or the panel would grow to three
    // rows here.
    chain.getSlot (1).missing = true;
    EXPECT_EQ (panel->getStripRowCount(), 1);

    // The row count goes by the highest loaded index, not by how many slots are loaded: slot 1
    // gives rows 0 and 1 plus the spare row 2. Slot 3 would give five by the same sum, but the
    // count stops at the four slots.
    ASSERT_TRUE (load (1));
    EXPECT_EQ (panel->getStripRowCount(), 3);
    EXPECT_EQ (panel->getPreferredHeight(), 3 * 44 + 277);
    ASSERT_TRUE (load (3));
    EXPECT_EQ (panel->getStripRowCount(), 4);
    chain.clearSlot (1);
    EXPECT_EQ (panel->getStripRowCount(), 4) << "slot 3 alone still shows four strips";

    // Both scale settings get the same value, so the expected size holds whichever of the two the
    // panel reads.
    AppSettings::instance().uiScale = AppSettings::instance().uiScalePlugin = 150;
    // The scaled sum is 264 + 415.5 = 679.5 and the cast cuts it to 679. Rounding up in the panel
    // would fail here by one pixel.
    EXPECT_EQ (panel->getPreferredHeight(), (int) (4 * 44 * 1.5f + 277 * 1.5f));
    EXPECT_EQ (panel->getPreferredWidth(), 495);
}

// Checks the rectangles as a function of width, scale and row count alone. computeAreas is called
// without the fixture's panel, so neither the chain nor the settings play a part.
TEST_F (MixerTest, AreasByTheTableAtTwoScales)
{
    struct Row
    {
        float scale;
        int rows;
    };
    // The row count changes along with the scale, so an offset that is left unscaled, or that
    // ignores the rows above it, shows up in the second pass.
    for (const auto& [s, rows] : {Row{1.0f, 2}, Row{1.5f, 3}})
    {
        const float W = 330.0f * s;
        const auto a = FxMixerPanel::computeAreas (W, s, rows);
        SCOPED_TRACE (s);
        EXPECT_EQ (a.close, juce::Rectangle<float> (W - 30 * s, 5 * s, 20 * s, 20 * s));
        EXPECT_EQ (a.learnRow, juce::Rectangle<float> (12 * s, 52 * s, W - 24 * s, 26 * s));
        EXPECT_EQ (a.bypassButton, juce::Rectangle<float> (W - 74 * s, 94 * s, 34 * s, 18 * s));
        EXPECT_EQ (a.source, juce::Rectangle<float> (12 * s, 122 * s, W - 98 * s, 30 * s));
        EXPECT_FLOAT_EQ (a.learnLabelTop, 36 * s);
        EXPECT_FLOAT_EQ (a.pad, 12 * s);
        for (int i = 0; i < FxMixerPanel::slots; ++i)
        {
            const auto k = (size_t) i;
            // Strips start at 172 and follow each other every 44, both scaled. At 1.5 the third
            // strip starts at 258 + 2 * 66 = 390.
            const float y = 172 * s + (float) i * 44 * s;
            if (i < rows)
            {
                // Positions that add up several scaled terms are compared with a small tolerance,
                // because the order of the float additions may differ from the one used here.
                EXPECT_NEAR (a.strip[k].getY(), y, 1e-3f) << i;
                EXPECT_EQ (a.mixKnob[k].getX(), W - 136 * s);
                EXPECT_NEAR (a.gainBar[k].getY(), y + 12 * s, 1e-3f);
                EXPECT_NEAR (a.remove[k].getY(), y + 11 * s, 1e-3f);
            }
            else
            {
                // Rows that are not shown must have empty rectangles in all four arrays. An empty
                // rectangle contains no point, so a hit test over all the slots can't land on a
                // leftover strip.
                EXPECT_TRUE (a.strip[k].isEmpty() && a.mixKnob[k].isEmpty() && a.gainBar[k].isEmpty() && a.remove[k].isEmpty()) << i;
                EXPECT_EQ (a.strip[k].getPosition(), juce::Point<float>()) << "nothing there reacts to the mouse";
            }
        }
        // Everything from here down moves with the row count. At scale 1 with two rows the master
        // part starts at 176 + 88 = 264, which puts the fader at 276 and the meter at 308.
        EXPECT_NEAR (a.masterTop, 176 * s + (float) rows * 44 * s, 1e-3f);
        EXPECT_NEAR (a.fader.getY(), a.masterTop + 12 * s, 1e-3f);
        EXPECT_NEAR (a.meter.getY(), a.masterTop + 44 * s, 1e-3f);
        EXPECT_NEAR (a.meter.getWidth(), W - 24 * s, 1e-3f);
    }
}

// The learn row is filled from the right: the learn button, then a square clear button, then the
// slot list in what is left. Without the list, resized() must leave the other two controls where
// they are.
TEST_F (MixerTest, LearnRowLaysOutOnlyWithASlotList)
{
    juce::TextButton learn ("Learn"), clear ("X");
    juce::ComboBox list;
    // Arbitrary bounds that no layout would produce, so an unwanted layout pass is noticed.
    learn.setBounds (1, 2, 3, 4);
    panel->setControl (FxMixerPanel::learnControl, &learn);
    panel->setControl (FxMixerPanel::clearControl, &clear);
    panel->resized();
    EXPECT_EQ (learn.getBounds(), juce::Rectangle<int> (1, 2, 3, 4)) << "nothing is laid out without a slot list";

    panel->setControl (FxMixerPanel::slotListControl, &list);
    panel->resized();
    // At scale 1 the row runs from x = 12 to 318. A learn button 100 wide would start at 218, the
    // clear button would span 188 to 214, and the list 16 to 184.
    const auto row = panel->getAreas().learnRow.toNearestInt();
    EXPECT_EQ (learn.getRight(), row.getRight());
    EXPECT_EQ (learn.getY(), row.getY());
    // The button's width is only bounded: at least 86, and never more than half the row, so that
    // the list keeps some room.
    EXPECT_LE (learn.getWidth(), row.getWidth() / 2);
    EXPECT_GE (learn.getWidth(), 86);
    EXPECT_EQ (clear.getWidth(), row.getHeight());
    EXPECT_EQ (clear.getRight(), learn.getX() - 4);
    EXPECT_EQ (list.getX(), row.getX() + 4);
    EXPECT_EQ (list.getRight(), clear.getX() - 4);
    // The three controls are locals and are destroyed before the fixture's panel, so the panel has
    // to let go of them first.
    panel->releaseLearnControls();
    EXPECT_EQ (panel->getControl (FxMixerPanel::slotListControl), nullptr);
}

//==================================================================================================
TEST_F (MixerTest, PaintsTheStripsFromTheChain)
{
    // Loading slot 1 alone gives an empty strip above it and another below it, so both looks can
    // be probed in one picture.
    ASSERT_TRUE (load (1));
    auto image = tickAndPaint();
    // Asserted rather than expected, since the pixel positions below only mean something at this
    // layout.
    ASSERT_EQ (image.getHeight(), 3 * 44 + 277);
    savePng (image, "mixer-test-gain.png");
    const auto& a = panel->getAreas();

    // Slot 1's lamp is green while active, grey once bypassed.
    const auto lamp = juce::Point<float> (a.strip[1].getX() + 7.0f, a.strip[1].getCentreY() - 4.0f).toInt();
    EXPECT_TRUE (near (image.getPixelAt (lamp.x, lamp.y), juce::Colour (0xFF22C55Eu))) << describe (image.getPixelAt (lamp.x, lamp.y));
    chain.getSlot (1).bypass = true;
    // No tick runs between the write and the paint. Painting itself has to notice the new bypass
    // value, even though the panel keeps a picture of its body.
    image = paintInto (*panel);
    EXPECT_TRUE (near (image.getPixelAt (lamp.x, lamp.y), juce::Colour (0xFF475569u))) << describe (image.getPixelAt (lamp.x, lamp.y));
    chain.getSlot (1).bypass = false;
    image = paintInto (*panel);

    // Slot 1 names its plug-in in white; the empty strips around it say "+ Add effect" in grey.
    const auto name1 = juce::Rectangle<float> (a.strip[1].getX() + 20, a.strip[1].getY(), 80, a.strip[1].getHeight()).toNearestInt();
    // Text is antialiased and depends on the font, so the test counts pixels close to the colour
    // within an area instead of probing a single one.
    EXPECT_GT (countNear (image, name1, juce::Colours::white, 60), 20);
    for (int empty : {0, 2})
    {
        const auto r = a.strip[(size_t) empty].toNearestInt().withSizeKeepingCentre (90, 14);
        EXPECT_GT (countNear (image, r, juce::Colour (0xFF64748Bu), 40), 10) << empty;
        EXPECT_EQ (countNear (image, r, juce::Colours::white, 60), 0) << empty;
    }

    // The GAIN bar: at -24 dB the fill runs from the left end to the unity mark; at unity only a sliver.
    const auto bar = a.gainBar[1];
    // The bar has a one-pixel border, and unity sits 0.8 of the way along the inside. The probe is
    // halfway between the left end and that mark, so it is covered at -24 dB and bare at unity.
    const float u = bar.getX() + 1.0f + 0.8f * (bar.getWidth() - 2.0f);
    const auto probe = juce::Point<float> ((bar.getX() + 1.0f + u) * 0.5f, bar.getCentreY()).toInt();
    const auto barBack = juce::Colour (0xFF060A12u);
    // The fill is translucent, so the expected colour is the blend with the bar's background. For
    // red that is 124 * 0.85 + 6 * 0.15, about 106.
    const auto cutFill = over (juce::Colour (0xFF7C8A9Cu).withAlpha ((juce::uint8) 0xD9), barBack);
    chain.getSlot (1).gain = dbGain (-24.0f);
    image = paintInto (*panel);
    savePng (image, "mixer-gain-low.png");
    EXPECT_TRUE (near (image.getPixelAt (probe.x, probe.y), cutFill)) << describe (image.getPixelAt (probe.x, probe.y));
    chain.getSlot (1).gain = 1.0f;
    image = paintInto (*panel);
    EXPECT_TRUE (near (image.getPixelAt (probe.x, probe.y), barBack)) << describe (image.getPixelAt (probe.x, probe.y));
    // The mark's x is usually fractional and may be drawn in either of two neighbouring columns,
    // so the brighter one counts.
    EXPECT_GT (std::max (image.getPixelAt ((int) u, probe.y).getBrightness(), image.getPixelAt ((int) u + 1, probe.y).getBrightness()),
               0.3f)
        << "the unity mark";
}

// The status text is timed by the fixture's clock, which the test moves by hand, so nothing here
// waits. Expiry is decided while painting: no tick runs after the clock is moved.
TEST_F (MixerTest, StatusLineShowsForTwelveSeconds)
{
    panel->tick();
    const auto& a = panel->getAreas();
    // The status line's place is worked out from the generator row: 6 below it, 12 high, from x =
    // 12 + 110 = 122 and 330 - 24 - 110 = 196 wide.
    const auto line = juce::Rectangle<float> (a.pad + 110, a.genRow.getBottom() + 6, 330 - 2 * a.pad - 110, 12).toNearestInt();
    const auto amber = juce::Colour (0xFFF59E0Bu);
    // A count of zero before the report shows that nothing else in this area is amber, so the
    // later counts can only come from the text.
    EXPECT_EQ (countNear (paintInto (*panel), line, amber, 40), 0);

    panel->reportMissingSlot (2, "Gone Reverb");
    // Slots are counted from 0 in code and from 1 in the text.
    EXPECT_EQ (panel->getStatusText(), juce::String ("Slot 3: Gone Reverb not found - kept, will re-save"));
    now += 11000;
    auto image = paintInto (*panel);
    savePng (image, "mixer-status.png");
    EXPECT_GT (countNear (image, line, amber, 40), 10);
    // Exactly 12000 ms after the report the line is already gone, so the limit itself is excluded.
    now += 1000;
    EXPECT_EQ (countNear (paintInto (*panel), line, amber, 40), 0);
    // A slot without a stored name must still give a readable sentence, so "effect" stands in for
    // the name.
    panel->reportMissingSlot (0, {});
    EXPECT_EQ (panel->getStatusText(), juce::String ("Slot 1: effect not found - kept, will re-save"));
}

TEST_F (MixerTest, MeterSegmentsAndTheLatchedClip)
{
    panel->tick();
    const auto m = panel->getAreas().meter;
    // The level bars leave 12 pixels at the right for the clip box and 2 more for borders.
    // Positions t from 0 to 1 refer to this shorter width.
    const float barW = m.getWidth() - 12.0f - 2.0f;
    // Two bars are stacked in the height that remains after 5 pixels of gaps. A quarter of that
    // height is half a bar, which leads from the bar's top to its middle.
    const float y = m.getY() + 1.5f + (m.getHeight() - 5.0f) / 4.0f; // the left bar's middle
    auto pixelAtT = [&] (const juce::Image& image, float t) { return image.getPixelAt ((int) (m.getX() + 1.0f + t * barW), (int) y); };
    const auto back = juce::Colour (0xFF060A12u);
    // Lit segments are drawn slightly translucent, so the expected colour is blended with the
    // background first.
    auto seg = [&] (juce::uint32 c) { return over (juce::Colour (c).withAlpha ((juce::uint8) 0xEB), back); };

    struct Probe
    {
        float db, t;
        juce::uint32 colour;
    };
    // Rising levels: the meter takes each at once.
    for (const auto& [db, t, colour] : {Probe{-20.0f, 0.50f, 0xFF22C55Eu}, Probe{-6.0f, 0.80f, 0xFFF59E0Bu}, Probe{-6.0f, 0.60f, 0xFF22C55Eu},
                                        Probe{1.0f, 0.915f, 0xFFEF4444u}})
    {
        publishPeak (dbGain (db));
        const auto image = tickAndPaint();
        EXPECT_TRUE (near (pixelAtT (image, t), seg (colour))) << db << " dB: " << describe (pixelAtT (image, t));
        // Just past the level the bar must be dark, which pins the length of the fill as well as
        // its colour. Levels near the top are skipped, as there is too little bar left to probe.
        const float past = FxMixerPanel::meterPosition (dbGain (db)) + 0.03f;
        if (past < 0.95f)
        {
            EXPECT_TRUE (near (pixelAtT (image, past), back, 20)) << db << " dB past the level: " << describe (pixelAtT (image, past));
        }
    }

    // +1 dB went past 0.999: the clip box stays red after the level falls, until the meter is clicked.
    EXPECT_TRUE (panel->isClipLatched());
    publishPeak (0.0f);
    // The fall takes several ticks. Sixty of them stand for about two seconds of the 33 ms timer.
    for (int i = 0; i < 60; ++i)
        panel->tick();
    EXPECT_LT (panel->getMeterLevel (0), 0.001f);
    const auto clipBox = juce::Point<float> (m.getRight() - 6.0f, m.getCentreY()).toInt();
    auto image = paintInto (*panel);
    savePng (image, "mixer-clip.png");
    EXPECT_TRUE (near (image.getPixelAt (clipBox.x, clipBox.y), juce::Colour (0xFFEF4444u))) << describe (image.getPixelAt (clipBox.x, clipBox.y));
    EXPECT_TRUE (near (pixelAtT (image, 0.3f), back, 20)) << "the level fell";

    // The click lands in the middle of the meter, not on the clip box: the whole meter resets the
    // latch, and the peak hold with it.
    panel->mouseDown (mouseAt (*panel, m.getCentre()));
    panel->mouseUp (mouseAt (*panel, m.getCentre()));
    EXPECT_FALSE (panel->isClipLatched());
    EXPECT_EQ (panel->getPeakHold (0), 0.0f);
    image = paintInto (*panel);
    EXPECT_TRUE (near (image.getPixelAt (clipBox.x, clipBox.y), juce::Colour (0xFF1A2230u))) << describe (image.getPixelAt (clipBox.x, clipBox.y));
}

//==================================================================================================
TEST_F (MixerTest, PressesWriteTheChainsValues)
{
    ASSERT_TRUE (load (1));
    panel->tick();
    panel->layoutAreas();
    // A copy, not a reference: the presses below use the positions laid out for three strips,
    // whatever the panel lays out later.
    const auto a = panel->getAreas();
    auto& slot = chain.getSlot (1);
    auto click = [&] (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        panel->mouseDown (mouseAt (*panel, p, mods));
        panel->mouseUp (mouseAt (*panel, p, mods));
    };

    // The bypass lamp, left of x + 18.
    click ({a.strip[1].getX() + 7.0f, a.strip[1].getCentreY()});
    EXPECT_TRUE (slot.bypass.load());
    click ({a.strip[1].getX() + 7.0f, a.strip[1].getCentreY()});
    EXPECT_FALSE (slot.bypass.load());

    // The GAIN bar: a press at its left end is -24 dB, a double click restores unity.
    const juce::Point<float> barLeft (a.gainBar[1].getX(), a.gainBar[1].getCentreY());
    // The press alone sets the gain from the pointer's position, without any drag. -24 dB is a
    // factor of about 0.063.
    click (barLeft);
    EXPECT_NEAR (20.0f * std::log10 (slot.gain.load()), -24.0f, 1e-3f);
    panel->mouseDoubleClick (mouseAt (*panel, barLeft, {}, 2));
    EXPECT_EQ (slot.gain.load(), 1.0f);

    // MIX: up 65 px from 0.5 is full, a double click restores it.
    slot.mix = 0.25f;
    const auto mix = a.mixKnob[1].getCentre();
    panel->mouseDown (mouseAt (*panel, mix));
    EXPECT_EQ (panel->getDragMode(), FxMixerPanel::dragMix);
    // Upward is negative y. The full range takes 130 pixels, so 13 pixels add 0.1 to the starting
    // 0.25. The last argument of mouseAt is where the press began.
    panel->mouseDrag (mouseAt (*panel, mix.translated (0, -13.0f), {}, 1, mix));
    EXPECT_NEAR (slot.mix.load(), 0.35f, 1e-4f);
    panel->mouseUp (mouseAt (*panel, mix.translated (0, -13.0f)));
    panel->mouseDoubleClick (mouseAt (*panel, mix, {}, 2));
    EXPECT_EQ (slot.mix.load(), 1.0f);

    // Master fader: 0.12 dB a pixel, 0.03 with Shift, stopping at +6 dB.
    const auto fader = a.fader.getCentre();
    panel->mouseDown (mouseAt (*panel, fader));
    panel->mouseDrag (mouseAt (*panel, fader.translated (25.0f, 0), {}, 1, fader));
    EXPECT_NEAR (20.0f * std::log10 (chain.masterGain.load()), 3.0f, 1e-3f);
    // Each drag event is measured from the press, not from the previous event: with Shift the same
    // 25 pixels give 0.75 dB in total, not 3 + 0.75.
    panel->mouseDrag (mouseAt (*panel, fader.translated (25.0f, 0), juce::ModifierKeys::shiftModifier, 1, fader));
    EXPECT_NEAR (20.0f * std::log10 (chain.masterGain.load()), 0.75f, 1e-3f);
    // 200 pixels would be 24 dB, so this reaches the upper stop.
    panel->mouseDrag (mouseAt (*panel, fader.translated (200.0f, 0), {}, 1, fader));
    EXPECT_NEAR (20.0f * std::log10 (chain.masterGain.load()), 6.0f, 1e-3f);
    panel->mouseUp (mouseAt (*panel, fader));
    panel->mouseDoubleClick (mouseAt (*panel, fader, {}, 2));
    EXPECT_EQ (chain.masterGain.load(), 1.0f);

    // The generator knob: 0.25 dB a pixel upward from 0 dB, down to its -24 dB floor.
    const auto knob = a.generatorKnob.getCentre();
    panel->mouseDown (mouseAt (*panel, knob));
    // Dragging 40 pixels down at 0.25 dB a pixel gives -10 dB.
    panel->mouseDrag (mouseAt (*panel, knob.translated (0, 40.0f), {}, 1, knob));
    EXPECT_NEAR (20.0f * std::log10 (chain.generatorGain.load()), -10.0f, 1e-3f);
    panel->mouseUp (mouseAt (*panel, knob));

    // Close and the source name call out.
    int closed = 0, source = 0;
    panel->onClosed = [&] { ++closed; };
    panel->onShowSynth = [&] { ++source; };
    click (a.close.getCentre());
    click ({a.source.getX() + 60.0f, a.source.getCentreY()});
    EXPECT_EQ (closed, 1);
    EXPECT_EQ (source, 1);

    // The remove cross clears the slot; the chain's callback takes the slot's window with it.
    panel->adoptSlotWindow (1, std::make_unique<FxMixerPanel::FxEditorWindow> ("Test Gain"));
    click (a.remove[1].getCentre());
    EXPECT_EQ (slot.plugin, nullptr);
    EXPECT_EQ (panel->getSlotWindow (1), nullptr);
    // With its only plug-in gone the panel is back to the single empty strip.
    EXPECT_EQ (panel->getStripRowCount(), 1);
}

// Drags the panel by its title far past the parent's corner, then shrinks the parent under it. In
// both cases the whole panel must end up inside.
TEST_F (MixerTest, TitleDragStaysInsideTheParent)
{
    juce::Component parent;
    parent.setSize (800, 600);
    parent.addAndMakeVisible (*panel);
    panel->setTopLeftPosition (100, 100);
    std::vector<juce::Point<int>> moves, ends;
    panel->onMoved = [&] (juce::Point<int> p) { moves.push_back (p); };
    panel->onMoveEnded = [&] (juce::Point<int> p) { ends.push_back (p); };
    // A point in the title bar away from the close button, which would otherwise take the press.
    const juce::Point<float> grab (60.0f, 12.0f);
    panel->mouseDown (mouseAt (*panel, grab));
    EXPECT_EQ (panel->getDragMode(), FxMixerPanel::dragMove);
    panel->mouseDrag (mouseAt (*panel, grab.translated (2000.0f, 2000.0f), {}, 1, grab));
    // The limit is the parent's size less the panel's own, so x stops at 800 - 330 = 470.
    EXPECT_EQ (panel->getPosition(), juce::Point<int> (800 - 330, 600 - panel->getHeight()));
    panel->mouseUp (mouseAt (*panel, grab));
    // The end of a move is reported once, with the clamped position and not the one the pointer
    // asked for.
    ASSERT_EQ (ends.size(), 1u);
    EXPECT_EQ (ends[0], panel->getPosition());
    EXPECT_FALSE (moves.empty());

    // A panel put beyond its parent is clamped back at the next size check.
    parent.setSize (400, 380);
    // Resizing the parent does not move the panel by itself. The new version makes the next tick
    // check the size, and the clamp comes with it: x = 400 - 330 = 70 and y = 380 - 321 = 59.
    chain.version += 1;
    panel->tick();
    EXPECT_EQ (panel->getPosition(), juce::Point<int> (400 - 330, 380 - panel->getHeight()));
    // The fixture owns the panel and the parent is a local, so the panel is detached before the
    // parent goes.
    parent.removeChildComponent (panel.get());
}

//==================================================================================================
TEST_F (MixerTest, TickRepaintsOnlyWhatChanged)
{
    // Loaded before the panel: the panel's own timer must not see the change first.
    panel = nullptr;
    ASSERT_TRUE (load (1));
    makePanel();
    // A size that is certainly wrong, so the first tick has something to correct.
    panel->setSize (10, 10);
    panel->tick();
    EXPECT_EQ (panel->getHeight(), 3 * 44 + 277) << "the first tick sizes the panel";
    // Later checks compare against this count, since the number of repaints during the first
    // sizing is not fixed.
    const int first = panel->getRepaintCount();
    EXPECT_GE (first, 1);

    // Silent output, same chain: nothing.
    for (int i = 0; i < 5; ++i)
        panel->tick();
    EXPECT_EQ (panel->getRepaintCount(), first);

    // A cleared slot changes the revision: one resize, one repaint.
    chain.clearSlot (1);
    panel->tick();
    EXPECT_EQ (panel->getHeight(), 321);
    EXPECT_EQ (panel->getRepaintCount(), first + 1);
    // The tick remembers the version it has seen, so the same change is not painted twice.
    panel->tick();
    EXPECT_EQ (panel->getRepaintCount(), first + 1);

    // Sound: the meter area repaints while it is active, then once more as it falls silent.
    publishPeak (0.5f);
    panel->tick();
    EXPECT_EQ (panel->getRepaintCount(), first + 2);
    publishPeak (0.0f);
    int ticks = 0;
    // Either value above 0.001 keeps the meter active, so both have to fall before the count can
    // settle.
    while (panel->getMeterLevel (0) > 0.001f || panel->getPeakHold (0) > 0.001f)
        panel->tick(), ++ticks;
    ASSERT_LT (ticks, 2000);
    // The closing repaint belongs to the tick that ended the loop, so it is already in this count
    // and the two ticks below must add nothing.
    const int settled = panel->getRepaintCount();
    panel->tick();
    panel->tick();
    EXPECT_EQ (panel->getRepaintCount(), settled);

    // The learn glow repaints every tick while it runs.
    panel->pulse = [] { return 0.3f; };
    panel->tick();
    EXPECT_EQ (panel->getRepaintCount(), settled + 1);
    // A negative pulse means that no glow is running. Even the first tick after it stops adds no
    // repaint.
    panel->pulse = [] { return -1.0f; };
    panel->tick();
    EXPECT_EQ (panel->getRepaintCount(), settled + 1);
}

// The panel holds windows and frames whose plug-in the chain or the generator may replace at any
// time. The callbacks let them close first, and they must not outlive the panel they refer to.
TEST_F (MixerTest, ChainCallbacksFollowThePanelsLife)
{
    ASSERT_TRUE ((bool) chain.onSlotChanging);
    ASSERT_TRUE ((bool) chain.onSlotMissing);
    ASSERT_TRUE ((bool) processor.getMidiGenerator().onPluginChanging);

    // Declared here so that it outlives the panel, which is destroyed further down. The host shows
    // the frames but doesn't own them.
    juce::Component host;
    panel->setFrameHost (&host);
    EXPECT_EQ (panel->getFrameHost(), &host);
    for (int i = 0; i < FxMixerPanel::slots; ++i)
    {
        panel->adoptSlotWindow (i, std::make_unique<FxMixerPanel::FxEditorWindow> ("FX " + juce::String (i + 1)));
        panel->adoptSlotFrame (i, std::make_unique<FxMixerPanel::FxEditorFrame>());
        host.addChildComponent (panel->getSlotFrame (i));
    }
    // Indices outside 0 to 3 must be ignored: every window and frame is still there afterwards.
    chain.onSlotChanging (7);
    chain.onSlotChanging (-1);
    for (int i = 0; i < FxMixerPanel::slots; ++i)
        EXPECT_TRUE (panel->getSlotWindow (i) != nullptr && panel->getSlotFrame (i) != nullptr) << i;
    chain.onSlotChanging (2);
    EXPECT_EQ (panel->getSlotWindow (2), nullptr);
    EXPECT_EQ (panel->getSlotFrame (2), nullptr);
    // One of four is gone. A JUCE component leaves its parent when it is destroyed, so the host
    // needs no call of its own.
    EXPECT_EQ (host.getNumChildComponents(), 3) << "the frame left its host";

    panel->adoptGeneratorWindow (std::make_unique<FxMixerPanel::GenFloatWindow> ("Arp - MIDI GEN"));
    processor.getMidiGenerator().onPluginChanging();
    EXPECT_EQ (panel->getGeneratorWindow(), nullptr);

    // A missing slot is reported through the message queue.
    chain.onSlotMissing (0, "Gone Reverb");
    EXPECT_TRUE (panel->getStatusText().isEmpty()) << "posted, not called at once";
    // Running the queue by hand delivers the report, so the test needs no message loop.
    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (panel->getStatusText(), juce::String ("Slot 1: Gone Reverb not found - kept, will re-save"));

    // One posted while the panel goes: nothing happens when it arrives.
    chain.onSlotMissing (1, "Late");
    panel = nullptr;
    EXPECT_TRUE (host.getNumChildComponents() == 0) << "the frames went with the panel";
    EXPECT_FALSE ((bool) chain.onSlotChanging);
    EXPECT_FALSE ((bool) chain.onSlotMissing);
    EXPECT_FALSE ((bool) processor.getMidiGenerator().onPluginChanging);
    // This runs the late call. The test passes only if it gets through without touching the
    // destroyed panel.
    EXPECT_TRUE (testenv::runPostedCalls());
}

// Moves the pointer over one point for each area and reads back the hover code, then checks what a
// change of hover paints.
TEST_F (MixerTest, HoverCodesFollowThePointer)
{
    // With slot 0 loaded, strip 1 is the spare empty one that the second half of the test hovers.
    ASSERT_TRUE (load (0));
    panel->tick();
    panel->layoutAreas();
    const auto a = panel->getAreas();
    struct Row
    {
        juce::Point<float> at;
        int code;
    };
    // Two areas share hoverSource, the generator row and the source name. The meter gives
    // hoverNothing although it takes clicks.
    const Row rows[] = {{a.close.getCentre(), FxMixerPanel::hoverClose},
                        {{60.0f, 12.0f}, FxMixerPanel::hoverTitle},
                        {a.midiGenRow.getCentre(), FxMixerPanel::hoverSource},
                        {{a.source.getX() + 40.0f, a.source.getCentreY()}, FxMixerPanel::hoverSource},
                        {a.fader.getCentre(), FxMixerPanel::hoverMaster},
                        {a.strip[1].getCentre(), FxMixerPanel::hoverStrip},
                        {a.meter.getCentre(), FxMixerPanel::hoverNothing}};
    for (const auto& [at, code] : rows)
    {
        panel->mouseMove (mouseAt (*panel, at));
        EXPECT_EQ (panel->getHoverCode(), code) << at.toString();
    }

    // A hovered empty strip draws its dashed outline and caption in the accent.
    panel->mouseMove (mouseAt (*panel, a.strip[1].getCentre()));
    const int before = panel->getRepaintCount();
    panel->mouseMove (mouseAt (*panel, a.strip[1].getCentre().translated (3.0f, 0.0f)));
    EXPECT_EQ (panel->getRepaintCount(), before) << "same code and slot: no repaint";
    const auto image = paintInto (*panel);
    savePng (image, "mixer-hover.png");
    const auto accent = juce::Colour (PianoColors::accent());
    const auto caption = a.strip[1].toNearestInt().withSizeKeepingCentre (90, 14);
    // The tolerance is tight here because any pixel of the idle colour counts as a failure, and
    // wider below, where antialiased text in the accent has to be found.
    EXPECT_EQ (countNear (image, caption, juce::Colour (0xFF64748Bu), 12), 0) << "not the idle grey";
    EXPECT_GT (countNear (image, caption, accent.interpolatedWith (juce::Colours::white, 0.23f), 60), 10);
    panel->mouseExit (mouseAt (*panel, {-5.0f, -5.0f}));
    EXPECT_EQ (panel->getHoverCode(), FxMixerPanel::hoverNothing);
}

TEST_F (MixerTest, GeneratorRowLampBypassAndRemove)
{
    juce::PluginDescription d;
    // An ordinary test effect stands in for a generator. The row needs only a loaded instance and
    // the name given to setGenerator.
    auto instance = testbundles::create ("Test Gain", d);
    ASSERT_NE (instance, nullptr);
    auto& gen = processor.getMidiGenerator();
    gen.setGenerator (std::move (instance), "Chord Arp", testbundles::bundle ("Test Gain").getFullPathName());
    panel->tick();
    const auto a = panel->getAreas();
    const auto lamp = juce::Point<float> (a.midiGenRow.getX() + 66.0f, a.midiGenRow.getCentreY()).toInt();
    const auto accent = juce::Colour (PianoColors::accent());

    // Lit for 399 ms after the generator last ran.
    gen.lastActivityTime = now - 300;
    auto image = paintInto (*panel);
    savePng (image, "mixer-generator.png");
    EXPECT_TRUE (near (image.getPixelAt (lamp.x, lamp.y), accent)) << describe (image.getPixelAt (lamp.x, lamp.y));
    gen.lastActivityTime = now - 400;
    image = paintInto (*panel);
    EXPECT_TRUE (near (image.getPixelAt (lamp.x, lamp.y), juce::Colour (0xFF39404Du))) << describe (image.getPixelAt (lamp.x, lamp.y));

    // BYP flips the generator's bypass and lights the button amber.
    panel->mouseDown (mouseAt (*panel, a.bypassButton.getCentre()));
    panel->mouseUp (mouseAt (*panel, a.bypassButton.getCentre()));
    EXPECT_TRUE (gen.bypassed.load());
    image = paintInto (*panel);
    // Four pixels in from the corner lies inside the button but clear of its caption. The fill is
    // amber at 30 percent over the panel's colour: for red, 245 * 0.3 + 17 * 0.7, about 85.
    const auto bypCorner = a.bypassButton.getTopLeft().translated (4.0f, 4.0f).toInt();
    EXPECT_TRUE (near (image.getPixelAt (bypCorner.x, bypCorner.y), over (juce::Colour (0xFFF59E0Bu).withAlpha (0.3f), juce::Colour (0xFF111722u)), 30))
        << describe (image.getPixelAt (bypCorner.x, bypCorner.y));

    // The remove cross unloads it and takes its window along.
    panel->adoptGeneratorWindow (std::make_unique<FxMixerPanel::GenFloatWindow> ("Chord Arp - MIDI GEN"));
    panel->mouseDown (mouseAt (*panel, a.generatorRemove.getCentre()));
    panel->mouseUp (mouseAt (*panel, a.generatorRemove.getCentre()));
    EXPECT_EQ (gen.generator, nullptr);
    EXPECT_EQ (panel->getGeneratorWindow(), nullptr);
}

// The panel keeps its painted body between paints. The picture must be renewed when the hover or
// the chain changes, or it would go on showing old strips.
TEST_F (MixerTest, TheKeptBodyPictureFollowsHoverAndTheChain)
{
    ASSERT_TRUE (load (1));
    auto image = tickAndPaint();
    const auto& a = panel->getAreas();
    // Slot 1's outline, left edge mid-height: the accent at half strength, stronger while hovered.
    const juce::Point<int> edge ((int) a.strip[1].getX(), (int) a.strip[1].getCentreY() + 6);
    const auto plain = image.getPixelAt (edge.x, edge.y);
    panel->mouseMove (mouseAt (*panel, a.strip[1].getCentre()));
    image = paintInto (*panel);
    const auto hovered = image.getPixelAt (edge.x, edge.y);
    EXPECT_GT (hovered.getBrightness(), plain.getBrightness() + 0.05f) << describe (plain) << " " << describe (hovered);

    // After changes the kept picture draws what a panel painting everything afresh draws.
    panel->mouseExit (mouseAt (*panel, {-5.0f, -5.0f}));
    // Adds a fourth row, so the kept picture has to change its size as well as its contents. The
    // bypass is set before the tick, so both changes arrive together.
    ASSERT_TRUE (load (2));
    chain.getSlot (2).bypass = true;
    panel->tick();
    const auto kept = paintInto (*panel);
    FxMixerPanel fresh (processor);
    // Both panels read the same clock, so nothing that depends on time can differ between the two
    // pictures.
    fresh.clock = panel->clock;
    fresh.setSize (panel->getWidth(), panel->getHeight());
    fresh.setVisible (true);
    // The new panel needs a tick of its own to take in the chain's state before it is painted.
    fresh.tick();
    const auto afresh = paintInto (fresh);
    // The loop below reads both pictures at the same coordinates, so it may only run when their
    // sizes agree.
    ASSERT_EQ (kept.getBounds(), afresh.getBounds());
    // Unlike the probes above, this comparison has no tolerance: each pixel must be identical.
    int differing = 0;
    for (int y = 0; y < kept.getHeight(); ++y)
        for (int x = 0; x < kept.getWidth(); ++x)
            differing += kept.getPixelAt (x, y) != afresh.getPixelAt (x, y) ? 1 : 0;
    savePng (kept, "mixer-kept.png");
    savePng (afresh, "mixer-afresh.png");
    EXPECT_EQ (differing, 0);
}
