/*
 * Paints a roll inside a rig and compares the bar's rectangles with fixed arithmetic, and the
 * painted pixels with expected colours. The layout tests build their own rigs, while the switch
 * tests share a fixture that ties one rig to one processor. A click there aims at the centre of a
 * bar rectangle, and the result is read back from the bar, the processor, its sketch settings and,
 * in AUTO, a processed block. Rectangles are read after a paint, so a test repaints before it
 * relies on a changed layout. Each rig given a processor holds it by raw pointer, so the processor
 * has to outlive the rig.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/core/TopBarRects.h"
#include "pianoroll/dialogs/MidiTriggerDialog.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/panels/TopBarPanel.h"
#include "pianoroll/panels/TopBarTools.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include "support/PostedCalls.h"
#include "support/ProcessorRig.h"
#include <gtest/gtest.h>

#include <memory>

// The playback bar across the roll's top: its layout at several widths for plug-in and standalone
// processors, the key label, and its switches reaching the processor, the sketch and the block.

using namespace quillotone;
using E = TopBarElement;

namespace
{
    std::unique_ptr<QuillotoneAudioProcessor> makeProcessor (bool standalone)
    {
        // JUCE keeps this type aside and the next AudioProcessor constructor picks it up, so it
        // has to be set before the processor is made; setting it afterwards would leave this one
        // unaffected.
        juce::AudioProcessor::setTypeOfNextNewPlugin (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                 : juce::AudioProcessor::wrapperType_Undefined);
        auto p = std::make_unique<QuillotoneAudioProcessor>();
        // Put back at once, or a processor built later without this helper could come up as
        // standalone too.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return p;
    }

    // Whether the pixel is nearer the lit colour than the unlit segment's.
    bool looksLit (const juce::Image& image, juce::Rectangle<float> r, juce::Colour lit)
    {
        // One pixel stands for the whole segment, 4 right of its left edge and 2 below its middle.
        // The casts drop the fraction, so a left edge at 100.7 samples column 104.
        const auto p = image.getPixelAt ((int) r.getX() + 4, (int) r.getCentreY() + 2);
        const juce::Colour unlit (getThemeShadeColour (false));
        const auto dist = [] (juce::Colour a, juce::Colour b)
        {
            return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
        };
        // The nearer of two reference colours wins instead of an exact match, so shading or
        // blending at the sampled pixel does not matter as long as it stays closer to the right
        // one. A tie counts as unlit.
        return dist (p, lit) < dist (p, unlit);
    }

    juce::Colour litFor (E e)
    {
        // OFF has its own grey when lit; the other segments share the play colour. Dividing by 1.1
        // darkens each channel a little, so the grey's red of 90 becomes about 82.
        const auto base = e == E::off ? juce::Colour (0xFF5A6577u) : juce::Colour (PianoColors::playColour());
        return juce::Colour::fromFloatRGBA (base.getFloatRed() / 1.1f, base.getFloatGreen() / 1.1f, base.getFloatBlue() / 1.1f, 1.0f);
    }

    int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<float> area)
    {
        int n = 0;
        // Rounds outwards, so edge pixels that are only partly covered are compared as well: a
        // span from 10.4 to 20.2 becomes columns 10 to 20.
        const auto r = area.getSmallestIntegerContainer();
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }
} // namespace

// Builds both kinds of bar at each width and checks the rules they share inside the inner loop.
// The rules that compare one kind with the other follow once both are stored.
TEST (PlaybackBarLayout, ThePillOnlyInPluginBuildsWithRoomAndTheBlockCentredWithoutIt)
{
    const float s = currentUiScaleFactor();
    for (const int width : { 600, 1000, 1400 })
    {
        SCOPED_TRACE (width);
        std::array<TopBarRects, 2> bars; // plug-in, standalone
        for (const bool standalone : { false, true })
        {
            auto processor = makeProcessor (standalone);
            // Declared after the processor, so it is destroyed first at the end of each pass and
            // its raw pointer never outlives the target.
            rollrig::RollRig rig (width, 600, processor.get());
            const auto image = rig.paint();
            const auto name = juce::String ("bar-") + juce::String (width) + (standalone ? "-standalone.png" : "-plugin.png");
            rig.savePng (image.getClippedImage ({ 0, 0, width, rig->getView().navBarHeight }), name.toRawUTF8());
            const auto& bar = rig->getPanels().topBar;
            // Stored as a copy, because the rig that owns this bar is gone before the two kinds
            // are compared.
            bars[standalone ? 1 : 0] = bar;

            // The selector: 50 + 64 + 40 at the scale, the gear 10 to its right, all in the bar.
            EXPECT_FLOAT_EQ (bar[E::off].getRight() - bar[E::autoMode].getX(), 154.0f * s);
            EXPECT_FLOAT_EQ (bar[E::playbackSettings].getX() - bar[E::off].getRight(), 10.0f * s);
            EXPECT_FLOAT_EQ (bar[E::playbackSettings].getWidth(), 22.0f * s);
            EXPECT_FLOAT_EQ (bar[E::trigger].getX(), bar[E::autoMode].getRight());
            EXPECT_FLOAT_EQ (bar[E::autoMode].getCentreY(), rig->getView().navBarHeight * 0.5f);

            // The tool cluster from the left: menu, tuning, snapping, groove, scale.
            EXPECT_FLOAT_EQ (bar[E::menu].getX(), 6.0f);
            EXPECT_FLOAT_EQ (bar[E::tuningSnap].getX(), bar[E::menu].getRight() + 6.0f);
            EXPECT_FLOAT_EQ (bar[E::snapping].getX(), bar[E::tuningSnap].getRight() + 2.0f);
            EXPECT_FLOAT_EQ (bar[E::groove].getX(), bar[E::snapping].getRight() + 2.0f);
            EXPECT_FLOAT_EQ (bar[E::scale].getX(), bar[E::groove].getRight() + 2.0f);
            EXPECT_FLOAT_EQ (bar.toolClusterEnd, bar[E::scale].getRight());
            EXPECT_FLOAT_EQ (rig->getState().playbackTextEnd, bar.toolClusterEnd) << "the navigation row reads it";

            if (standalone)
            {
                EXPECT_TRUE (bar[E::space].isEmpty());
            }
        }
        const auto& plugin = bars[0];
        const auto& standalone = bars[1];
        // A third rig, alive only inside this lambda, supplies the view and state the row layout
        // is computed from. Just the row's left edge leaves it, as a plain number.
        const float navLeft = [&] {
            auto processor = makeProcessor (false);
            rollrig::RollRig rig (width, 600, processor.get());
            rig.paint();
            return topbar::toolRowLayout (rig.view(), rig->getState(), s, true).firstX;
        }();
        // Only the outer widths fix whether the pill shows: hidden at 600, shown at 1400. At 1000
        // either is accepted, and the branch below checks the layout that goes with it.
        if (width == 600)
        {
            EXPECT_TRUE (plugin[E::space].isEmpty()) << "too narrow";
        }
        if (width == 1400)
        {
            EXPECT_FALSE (plugin[E::space].isEmpty());
        }
        if (plugin[E::space].isEmpty())
        {
            // Centred as if the pill did not exist: where the standalone puts it.
            EXPECT_FLOAT_EQ (plugin[E::autoMode].getX(), standalone[E::autoMode].getX());
        }
        else
        {
            // A centred block that grows by this width starts half of it further left. At scale 1
            // that is 151, so the plug-in's selector sits 75.5 left of the standalone's.
            const float pillW = 126.0f * s + 25.0f;
            EXPECT_NEAR (standalone[E::autoMode].getX() - plugin[E::autoMode].getX(), pillW * 0.5f, 0.01f);
            EXPECT_FLOAT_EQ (plugin[E::space].getWidth(), 62.0f * s);
            // At scale 1 the pill starts 10 + 21 + 64 = 95 past the gear and is 62 wide, so it
            // ends at 157 and the navigation row may start no earlier than 187.
            EXPECT_NEAR (plugin[E::space].getX(), plugin[E::playbackSettings].getRight() + 10.0f * s + 21.0f + 64.0f * s, 0.01f);
            EXPECT_GE (navLeft, plugin[E::space].getRight() + 30.0f) << "the row leaves the pill room";
        }
    }
}

TEST (PlaybackBarLayout, ThePillIsDrawnWhereItsRectangleIsAndNothingWhenHidden)
{
    auto plugin = makeProcessor (false), alone = makeProcessor (true);
    rollrig::RollRig withPill (1400, 600, plugin.get()), without (1400, 600, alone.get());
    const auto a = withPill.paint(), b = without.paint();
    // A copy, so the later paints are compared over the same area even if the bar is laid out
    // again.
    const auto pill = withPill->getPanels().topBar[E::space];
    ASSERT_FALSE (pill.isEmpty());
    // Right of the gear both bars have the same block; only the plug-in's has the pill there.
    EXPECT_GT (differingPixels (a, b, pill), (int) (pill.getWidth() * pill.getHeight() * 0.5f));
    const auto accent = juce::Colour (PianoColors::accent());
    const auto lit = juce::Colour::fromFloatRGBA (accent.getFloatRed() / 1.1f, accent.getFloatGreen() / 1.1f, accent.getFloatBlue() / 1.1f, 1.0f);
    EXPECT_TRUE (looksLit (a, pill, lit));

    // A click flips the target: DAW in the second accent.
    withPill.press (pill.getCentre());
    withPill.release (pill.getCentre());
    EXPECT_TRUE (withPill->getPanels().topBar.spaceGoesToDaw);
    const auto c = withPill.paint();
    withPill.savePng (c.getClippedImage ({ 0, 0, 1400, 40 }), "bar-1400-daw.png");
    EXPECT_GT (differingPixels (a, c, pill), 20) << "the pill's text and colour change";
}

TEST (PlaybackBarLayout, TheKeyLabelFollowsTheScaleHighlight)
{
    rollrig::RollRig rig (1200, 600);
    auto& state = rig->getState();
    rig->setScale (true, 7, 0, false); // G major
    const auto on = rig.paint();
    rig.savePng (on.getClippedImage ({ 0, 0, 400, 40 }), "key-label-on.png");
    // Has to be a copy: the label's rectangle is empty once the highlight is off, and the pixel
    // comparison at the end still needs the area it used to cover.
    auto bar = rig->getPanels().topBar;
    ASSERT_TRUE (state.scaleHighlight);
    const auto text = topbar::keyLabelText (state);
    EXPECT_EQ (text, "G Maj");
    ASSERT_FALSE (bar.keyLabel.isEmpty());
    EXPECT_FLOAT_EQ (bar.keyLabel.getX(), bar[E::scale].getRight() + 2.0f);
    // The tool cluster grows to take in the label: its end is the label's left edge plus the text
    // width in this font plus 4. The font here has to match the one used for the layout.
    EXPECT_NEAR (bar.toolClusterEnd, bar.keyLabel.getX() + juraSemiBoldFont (11.0f).getStringWidthFloat (text) + 4.0f, 0.01f);
    EXPECT_GT (bar.toolClusterEnd, bar[E::scale].getRight());

    rig->setScaleHighlight (false);
    const auto off = rig.paint();
    rig.savePng (off.getClippedImage ({ 0, 0, 400, 40 }), "key-label-off.png");
    const auto& after = rig->getPanels().topBar;
    EXPECT_TRUE (after.keyLabel.isEmpty());
    EXPECT_FLOAT_EQ (after.toolClusterEnd, after[E::scale].getRight());
    EXPECT_GT (differingPixels (on, off, bar.keyLabel), 10) << "the label's text goes";
    EXPECT_GT (differingPixels (on, off, bar[E::scale]), 10) << "the scale button is lit only with the highlight";
}

TEST (PlaybackBarLayout, TheGearIsTwelveArcsAndAnArcEndsWhereItWasAsked)
{
    juce::Path arc;
    arc.startNewSubPath (0.0f, 0.0f);
    // The path must already stand at the arc's start point, since the call only appends to the
    // open sub-path.
    topbar::addArcTo (arc, { 0.0f, 0.0f }, { 10.0f, 0.0f }, 5.0f, true);
    juce::Path::Iterator it (arc);
    int cubics = 0;
    juce::Point<float> end;
    // Counts the curves and keeps the last one's end point, which is the third point of a cubic;
    // the first two are control points.
    while (it.next())
        if (it.elementType == juce::Path::Iterator::cubicTo)
            ++cubics, end = { it.x3, it.y3 };
    EXPECT_EQ (cubics, 1);
    EXPECT_EQ (end, juce::Point<float> (10.0f, 0.0f));
    // A half circle of radius 5 bulges 5 to one side; the other flag bends it the other way.
    const auto mid = arc.getPointAlongPath (arc.getLength() * 0.5f);
    EXPECT_NEAR (mid.x, 5.0f, 0.05f);
    EXPECT_NEAR (std::abs (mid.y), 5.0f, 0.05f);
    juce::Path other;
    other.startNewSubPath (0.0f, 0.0f);
    topbar::addArcTo (other, { 0.0f, 0.0f }, { 10.0f, 0.0f }, 5.0f, false);
    EXPECT_NEAR (other.getPointAlongPath (other.getLength() * 0.5f).y, -mid.y, 0.05f);
    // A shallow arc (radius larger than half the chord) stays on the circle through both ends.
    juce::Path shallow;
    shallow.startNewSubPath (0.0f, 0.0f);
    topbar::addArcTo (shallow, { 0.0f, 0.0f }, { 6.0f, 0.0f }, 5.0f, true);
    const auto top = shallow.getPointAlongPath (shallow.getLength() * 0.5f);
    // Half the chord is 3, so the circle's centre lies 4 from the chord and the short way round
    // bulges 5 - 4 = 1. The long way round would give 9, so this also shows which of the two arcs
    // is drawn.
    EXPECT_NEAR (std::abs (top.y), 1.0f, 0.05f); // 5 - sqrt (25 - 9)

    const auto gear = topbar::gearIconPath();
    juce::Path::Iterator g (gear);
    // Reset because the counter still holds the 1 from the single arc, which would make the total
    // 17.
    cubics = 0;
    while (g.next())
        cubics += g.elementType == juce::Path::Iterator::cubicTo ? 1 : 0;
    EXPECT_EQ (cubics, 12 + 4); // the twelve arcs and the centre circle's four quarters
    EXPECT_TRUE (gear.getBounds().getCentre().getDistanceFrom ({ 12.0f, 12.0f }) < 0.5f);
}

namespace
{
    // The processor, the buffers and the block size come from the base fixture; this one adds a
    // rig on top and ties the bar's output switch to the processor's own flag.
    struct PlaybackSwitches : testenv::ProcessorBlockTest
    {
        void SetUp() override
        {
            ProcessorBlockTest::SetUp();
            rig = std::make_unique<rollrig::RollRig> (1200, 600, &processor);
            // The bar gets the address of the processor's flag, not a copy of its value, so the
            // switch and the processor look at the same state.
            bar().playbackEnabled = &processor.getOutputEnabledFlag();
            rig->paint();
        }
        void TearDown() override
        {
            // Undone in the reverse order of SetUp: first the pointer into the processor, then the
            // rig, then the base fixture.
            bar().playbackEnabled = nullptr;
            rig.reset();
            ProcessorBlockTest::TearDown();
        }
        TopBarRects& bar() { return (*rig)->getPanels().topBar; }
        // Aims at the rectangle the bar holds at this moment, so the bar must have been painted in
        // its current layout. Press and release at the same point make it a click and not a drag.
        void click (E e)
        {
            const auto at = bar()[e].getCentre();
            rig->press (at);
            rig->release (at);
        }
        // Whether an interface note played now comes out of the block.
        bool notesComeOut (int note)
        {
            processor.setInterfaceMidiRouting (1);
            // Emptied first, so a note-on left from an earlier block cannot count as this one's.
            midi.clear();
            EXPECT_TRUE (processor.pushUiMidi (juce::MidiMessage::noteOn (16, note, 0.9f)));
            buffer.setSize (2, blockSize, false, false, true);
            guardedBlock();
            // Matches on the note number alone, whatever the channel, so a change of channel on
            // the way through does not make the check fail.
            for (const auto m : midi)
                if (m.getMessage().isNoteOn() && m.getMessage().getNoteNumber() == note)
                    return true;
            return false;
        }
        std::unique_ptr<rollrig::RollRig> rig;
    };
} // namespace

TEST_F (PlaybackSwitches, EachSwitchReachesTheProcessorTheSketchTheBlockAndThePicture)
{
    struct Row
    {
        E press;
        int mode;          // roll and processor afterwards
        bool trigger;      // the sketch's "triggerEnabled"
        bool output;       // the block's flag and the sketch's "outputEnabled"
        E lit;             // the one segment shown active
    };
    // The rows are one sequence on one rig, so their order matters: the third expects mode 1 only
    // because the second switched to TRIGGER.
    const Row rows[] = {
        { E::off, 0, false, false, E::off },          // output off from AUTO: only OFF lit
        { E::trigger, 1, true, true, E::trigger },    // TRIGGER lights and turns output on
        { E::off, 1, true, false, E::off },           // OFF keeps the mode
        { E::autoMode, 0, false, true, E::autoMode }, // back on in AUTO
    };
    int step = 0;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (step);
        click (r.press);
        EXPECT_EQ (bar().playbackMode, r.mode);
        EXPECT_EQ (processor.getPlaybackMode(), r.mode);
        EXPECT_EQ (processor.getSketchSettings().playbackMode, r.mode);
        EXPECT_EQ (processor.getSketchSettings().triggerEnabled, r.trigger);
        EXPECT_EQ (processor.isOutputEnabled(), r.output);
        EXPECT_EQ (processor.getSketchSettings().outputEnabled, r.output);

        const auto image = rig->paint();
        rig->savePng (image.getClippedImage ({ 0, 0, 1200, 40 }), ("switch-" + juce::String (step++) + ".png").toRawUTF8());
        for (const auto e : { E::autoMode, E::trigger, E::off })
        {
            EXPECT_EQ (topbar::isSegmentActive (e, bar()), e == r.lit) << (int) e;
            // Works in both directions: the lit segment must be nearer its lit colour, and the
            // other two must be nearer the unlit shade.
            EXPECT_EQ (looksLit (image, bar()[e], litFor (e)), e == r.lit) << (int) e;
        }
        // Only the first and last rows are in AUTO, so the block is checked once with output off,
        // where the note must not appear, and once with it on, where it must.
        if (r.mode == 0)
        {
            EXPECT_EQ (notesComeOut (64), r.output) << "the block sends nothing while output is off";
        }
    }
}

// The two clicks leave mode 1 with output off. The second processor gets both only through the
// saved bytes, and the stored setting and the live flag are checked separately, since loading has
// to update both.
TEST_F (PlaybackSwitches, OffIsSavedWithTheSketch)
{
    click (E::trigger);
    click (E::off);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    QuillotoneAudioProcessor loaded;
    loaded.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (loaded.getSketchSettings().outputEnabled);
    EXPECT_FALSE (loaded.isOutputEnabled());
    EXPECT_EQ (loaded.getSketchSettings().playbackMode, 1);
}

TEST_F (PlaybackSwitches, TheGearOpensTheTriggerDialogOnlyInTrigger)
{
    auto& roll = *rig->roll;
    click (E::playbackSettings); // AUTO: the playback settings
    EXPECT_TRUE (roll.getPanels().playbackSettingsOpen);
    EXPECT_EQ (roll.getTriggerDialog(), nullptr);
    roll.closePlaybackSettings (false);
    // Painted again after the settings close, so the next clicks aim at up-to-date rectangles.
    rig->paint();

    click (E::trigger);
    click (E::playbackSettings);
    ASSERT_NE (roll.getTriggerDialog(), nullptr);
    EXPECT_FALSE (roll.getPanels().playbackSettingsOpen);
    EXPECT_EQ (roll.getTriggerDialog()->getParentComponent(), &roll);
    // Changed directly in the open dialog; the name turning up in the processor afterwards shows
    // that closing by the gear commits the edit.
    roll.getTriggerDialog()->cues[0].name = "From the gear";
    click (E::playbackSettings); // again: closes and commits
    EXPECT_EQ (roll.getTriggerDialog(), nullptr);
    ASSERT_EQ (processor.getTriggerCues().size(), 1u);
    EXPECT_EQ (processor.getTriggerCues()[0].name, "From the gear");
    // Runs the calls still queued while the rig and the processor exist, before TearDown destroys
    // them.
    ASSERT_TRUE (testenv::runPostedCalls());
}

TEST_F (PlaybackSwitches, GrooveScaleAndTheSnappingMenu)
{
    auto& roll = *rig->roll;
    click (E::groove);
    EXPECT_NE (roll.getGrooveDialog(), nullptr);
    roll.cancelGrooveDialog();
    rig->paint();

    click (E::scale);
    // Checked through the last logged command and not through a dialog. The size test comes first
    // because reading the last entry of an empty log is undefined.
    EXPECT_TRUE (roll.getKeys().commandLog.size() > 0 && roll.getKeys().commandLog.back() == "openScaleHighlightDialog");

    // Both passes use the same roll, so the second starts from the time snapping the first one
    // flipped; each pass therefore reads the current state instead of assuming it.
    for (const int id : { 1, 2 })
    {
        SCOPED_TRACE (id);
        rig->paint();
        click (E::snapping);
        ASSERT_FALSE (rig->shownMenus.empty());
        const auto& shown = rig->shownMenus.back();
        EXPECT_GE (shown.options.getMinimumWidth(), 180);
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (shown.menu); it.next();)
            texts.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
        // Read before an item is chosen, as these are both what the menu text must show and the
        // base for the check after the choice.
        const bool timeOn = roll.getState().timeSnapOn, pitchOn = roll.getState().pitchSnapOn;
        juce::StringArray expected;
        expected.add (juce::String ("1 Time Snapping  ") + (timeOn ? "(On)" : "(Off)"));
        expected.add (juce::String ("2 Pitch Snapping  ") + (pitchOn ? "(On)" : "(Off)"));
        EXPECT_EQ (texts, expected);
        rig->chooseMenuItem (id);
        // Choosing an item flips its own switch and leaves the other alone: with both on, item 1
        // leaves time off and pitch on.
        EXPECT_EQ (roll.getState().timeSnapOn, id == 1 ? !timeOn : timeOn);
        EXPECT_EQ (roll.getState().pitchSnapOn, id == 2 ? !pitchOn : pitchOn);
    }
}
