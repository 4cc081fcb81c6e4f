// The painted Chop Generator: its height by mode on a short roll, the slice boundaries of the
// envelopes, typing into the value labels, the tabs, boxes and sliders by mouse, the rhythm list's
// rows and user header, what a preview leaves when the roll goes, and the shared dialog rules.

#include "ToolDialogSuite.h"

#include "pianoroll/dialogs/ChopDialog.h"
#include "pianoroll/menus/ChopBake.h"
#include "pianoroll/menus/ChopRhythm.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "ui/UiScale.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
PitchPoint at (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// A press and release at a point of the dialog (or of one of its children), as the roll delivers them.
void clickAt (rollrig::RollRig& rig, juce::Component& target, juce::Point<float> local, int clicks = 1)
{
    const auto inRoll = rig->getLocalPoint (&target, local);
    const auto e = rig.mouseAt (inRoll, juce::ModifierKeys::leftButtonModifier, clicks).getEventRelativeTo (&target);
    target.mouseDown (e);
    target.mouseUp (e);
}

void clickOn (rollrig::RollRig& rig, ChopDialog& d, const juce::String& control)
{
    const auto r = d.findControl (control);
    ASSERT_FALSE (r.isEmpty()) << control;
    clickAt (rig, d, r.getCentre());
}

struct OpenChop
{
    explicit OpenChop (int rollHeight = 600, double length = 4.0) : rig (1000, rollHeight)
    {
        id = rig.addNote (60, 1.0, length);
        rig->resyncFromSequence();
        rig->getState().selection.noteIds = { id };
        rig->openChopDialog();
        d = rig->getChopDialog();
        if (d != nullptr)
        {
            const auto previous = d->onChange;
            d->onChange = [this, previous] (const std::vector<double>& cuts)
            {
                ++notifications;
                previous (cuts);
            };
        }
    }
    ~OpenChop()
    {
        if (rig->getChopDialog() != nullptr)
            rig->cancelChopDialog();
        testenv::waitFor ([&] { return rig->getChopDialog() == nullptr; });
    }
    NoteData note() { return *rig.sequence.findNote (id); }

    rollrig::RollRig rig;
    int id = -1;
    ChopDialog* d = nullptr;
    int notifications = 0;
};

juce::Image paintCard (ChopDialog& d)
{
    juce::Image card (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
    juce::Graphics g (card);
    g.fillAll (juce::Colours::black);
    d.paintEntireComponent (g, true);
    return card;
}

std::vector<double> lengthsOf (const std::vector<double>& cuts)
{
    std::vector<double> out;
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        out.push_back (cuts[i + 1] - cuts[i]);
    return out;
}
} // namespace

// The dialog is 438 high in slices mode and 484 in rhythm mode, and on a roll of 600 it stays
// inside the roll either way with every control inside the card.
TEST (ChopDialogPaint, TheHeightFollowsTheModeAndFitsAShortRoll)
{
    rhythm::rhythmsFolder().deleteRecursively();
    OpenChop c (600);
    ASSERT_NE (c.d, nullptr);
    auto& d = *c.d;
    EXPECT_EQ (d.getWidth(), 520);
    EXPECT_EQ (d.getHeight(), 438);
    EXPECT_LE (d.getBottom(), 600);
    const auto inside = [&d] (const char* control)
    {
        const auto r = d.findControl (control);
        EXPECT_FALSE (r.isEmpty()) << control;
        EXPECT_TRUE (d.getLocalBounds().toFloat().contains (r)) << control;
    };
    for (const char* control : { "Save", "Bake", "Cancel", "Follow Curve", "Preset Save", "Presets", "slices", "gap", "1/32", "Dot", "VELOCITY" })
        inside (control);
    EXPECT_TRUE (d.findControl ("rate").isEmpty()) << "no rate in slices mode";
    c.rig.savePng (c.rig.paint(), "chop-slices-on-roll.png");

    clickOn (c.rig, d, "Rhythm");
    EXPECT_EQ (d.mode, 1);
    EXPECT_EQ (d.getHeight(), 484);
    EXPECT_LE (d.getBottom(), 600);
    for (const char* control : { "Save", "Scan", "Open", "rate", "gap", "SPEED" })
        inside (control);
    EXPECT_TRUE (d.findControl ("slices").isEmpty());
    EXPECT_TRUE (d.getRhythmViewport().isVisible());
    c.rig.savePng (c.rig.paint(), "chop-rhythm-on-roll.png");
    juce::Image card (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
    {
        juce::Graphics g (card);
        g.fillAll (juce::Colours::black);
        d.paintEntireComponent (g, true);
    }
    c.rig.savePng (card, "chop-rhythm-card.png");
    EXPECT_TRUE (rollrig::nearColour (card.getPixelAt (d.getWidth() / 2, d.getHeight() - 4), juce::Colour (0xFF0E1220), 12))
        << "the panel reaches the card's bottom";

    clickOn (c.rig, d, "Slices");
    EXPECT_EQ (d.getHeight(), 438);
}

// At another interface scale every length is scaled and truncated on its own; the mode tabs keep
// their 80 by 28.
TEST (ChopDialogPaint, TheLayoutAtOneAndAHalf)
{
    auto& settings = AppSettings::instance();
    const int before = settings.uiScale;
    const bool plugin = settings.isPluginInstance;
    settings.isPluginInstance = false; // the standalone's scale is the one read
    settings.uiScale = 150;
    ASSERT_FLOAT_EQ (currentUiScaleFactor(), 1.5f);
    {
        ChopDialog d;
        d.setBounds (d.sizeAt (1.5f));
        EXPECT_EQ (d.getWidth(), 780);
        EXPECT_EQ (d.getHeight(), 657);
        EXPECT_EQ (d.getHits().rules[0], 186);
        EXPECT_EQ (d.getCanvas (0).getHeight(), 144);
        EXPECT_EQ (d.findControl ("Rhythm"), juce::Rectangle<float> (98.0f, 125.0f, 80.0f, 28.0f));
        const auto card = paintCard (d);
        juce::File file (juce::String ((testenv::makeTempSubfolder ("chop-scaled") / "chop-150.png").string()));
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (card, out);
        d.mode = 1;
        d.updateModeVisibility();
        EXPECT_EQ (d.getHeight(), 726);
        EXPECT_EQ (d.getRhythmViewport().getHeight(), 135);
    }
    settings.uiScale = before;
    settings.isPluginInstance = plugin;
}

// The slice boundaries: equal slices by default and with an envelope at 0 (read as 0.05), short
// slices where the speed is high.
TEST (ChopDialogPaint, TheSpeedEnvelopeShapesTheSlices)
{
    ChopDialog d;
    const auto cuts = d.computeSlicePositions();
    const std::vector<double> quarters { 0.0, 0.25, 0.5, 0.75, 1.0 };
    ASSERT_EQ (cuts.size(), quarters.size());
    for (size_t i = 0; i < cuts.size(); ++i)
        EXPECT_NEAR (cuts[i], quarters[i], 1e-9) << i;
    EXPECT_EQ (d.timingLine(), "4.00 beats  |  4 slices  |  1.000 beats each  |  500.0 ms at 120.0 BPM");

    d.setSlices (8);
    d.speed = { at (0.0, 0.0), at (1.0, 0.0) };
    const auto zero = lengthsOf (d.computeSlicePositions());
    ASSERT_EQ (zero.size(), 8u);
    for (const double l : zero)
        EXPECT_NEAR (l, 0.125, 1e-9);

    d.speed = { at (0.0, 1.0), at (1.0, 0.05) };
    const auto falling = lengthsOf (d.computeSlicePositions());
    ASSERT_EQ (falling.size(), 8u);
    for (size_t i = 0; i + 1 < falling.size(); ++i)
        EXPECT_LT (falling[i], falling[i + 1]) << "each slice longer than the one before, " << i;
    EXPECT_LT (falling.front() * 3.0, falling.back());
}

TEST (ChopDialogPaint, TypedSlicesAndRate)
{
    OpenChop c;
    ASSERT_NE (c.d, nullptr);
    auto& d = *c.d;
    c.notifications = 0;
    d.typeSlices ("300");
    EXPECT_EQ ((int) d.slices, 4);
    EXPECT_EQ (d.getSlicesText(), "300") << "the typed text stays";
    EXPECT_EQ (c.notifications, 0);
    d.typeSlices ("12");
    EXPECT_EQ ((int) d.slices, 12);
    EXPECT_EQ (d.getSlicesText(), "12");
    EXPECT_EQ (c.notifications, 1);
    EXPECT_EQ (c.note().chop.sliceCount, 12) << "the preview follows";

    // Through the label: a click opens its editor, Return takes the text.
    clickAt (c.rig, d, d.getHits().slicesValue.toFloat().getCentre());
    auto* editor = d.getValueEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("7", false);
    editor->onReturnKey();
    EXPECT_EQ (d.getValueEditor(), nullptr);
    EXPECT_EQ ((int) d.slices, 7);
    EXPECT_EQ (c.notifications, 2);

    clickOn (c.rig, d, "Rhythm");
    d.typeRate ("2.5x");
    EXPECT_DOUBLE_EQ (d.rate, 2.5);
    EXPECT_EQ (d.getRateText(), "2.5x");
    const int before = c.notifications;
    d.typeRate ("9");
    EXPECT_DOUBLE_EQ (d.rate, 2.5);
    EXPECT_EQ (d.getRateText(), "2.5x") << "shown again";
    EXPECT_EQ (c.notifications, before);
    // The rate label opens on a double click.
    clickAt (c.rig, d, d.getHits().rateValue.toFloat().getCentre(), 2);
    d.mouseDoubleClick (c.rig.mouseAt (c.rig->getLocalPoint (&d, d.getHits().rateValue.toFloat().getCentre())).getEventRelativeTo (&d));
    ASSERT_NE (d.getValueEditor(), nullptr);
    d.getValueEditor()->setText ("0.5 X", false);
    d.getValueEditor()->onReturnKey();
    EXPECT_DOUBLE_EQ (d.rate, 0.5);
    EXPECT_EQ (c.note().chop.rhythmRate, 0.5);
}

// A count typed into the open value editor and not yet taken by Return or a focus loss (that comes a
// message-loop turn after the click) is the one Save and Bake act on.
TEST (ChopDialogPaint, SaveAndBakeTakeTheCountStillInTheValueEditor)
{
    for (const char* button : {"Save", "Bake"})
    {
        SCOPED_TRACE (button);
        OpenChop c;
        ASSERT_NE (c.d, nullptr);
        auto& d = *c.d;
        int acted = 0;
        d.onApply = d.onBake = [&] { acted = (int) d.slices; };
        clickAt (c.rig, d, d.getHits().slicesValue.toFloat().getCentre());
        auto* editor = d.getValueEditor();
        ASSERT_NE (editor, nullptr);
        ASSERT_NE ((int) d.slices, 7);
        editor->setText ("7", true);
        ASSERT_TRUE (d.pressButton (button));
        EXPECT_EQ (acted, 7);
    }
}

TEST (ChopDialogPaint, TabsBoxesAndSlidersByMouse)
{
    OpenChop c (700, 1.0);
    ASSERT_NE (c.d, nullptr);
    auto& d = *c.d;
    c.notifications = 0;

    // The envelope tabs: the shown one does nothing, another shows its canvas only.
    clickOn (c.rig, d, "SPEED");
    EXPECT_EQ (c.notifications, 0);
    EXPECT_TRUE (d.getCanvas (0).isVisible());
    clickOn (c.rig, d, "GAP");
    EXPECT_EQ (d.curveTab, 1);
    EXPECT_EQ (c.notifications, 0);
    EXPECT_FALSE (d.getCanvas (0).isVisible());
    EXPECT_TRUE (d.getCanvas (1).isVisible());
    EXPECT_FALSE (d.getCanvas (2).isVisible());

    // The chosen mode tab notifies again.
    clickOn (c.rig, d, "Slices");
    EXPECT_EQ (c.notifications, 1);

    // On a 1-beat note "1/4" offers 1 slice: drawn disabled, a click does nothing; "1/8" gives 2.
    EXPECT_EQ (d.quickSliceCount (0), 1);
    clickOn (c.rig, d, "1/4");
    EXPECT_EQ ((int) d.slices, 4);
    EXPECT_EQ (c.notifications, 1);
    clickOn (c.rig, d, "1/8");
    EXPECT_EQ ((int) d.slices, 2);
    EXPECT_EQ (c.notifications, 2);
    {
        // The disabled box is dimmer than the chosen one.
        const auto card = paintCard (d);
        const auto brightness = [&card] (juce::Rectangle<float> r)
        {
            float sum = 0.0f;
            for (int y = (int) r.getY() + 3; y < (int) r.getBottom() - 3; ++y)
                for (int x = (int) r.getX() + 3; x < (int) r.getRight() - 3; ++x)
                    sum += card.getPixelAt (x, y).getBrightness();
            return sum;
        };
        EXPECT_LT (brightness (d.findControl ("1/4")) * 2.0f, brightness (d.findControl ("1/8")));
        c.rig.savePng (card, "chop-disabled-box.png");
    }
    clickOn (c.rig, d, "Trip");
    EXPECT_EQ (d.feel, 1);
    EXPECT_EQ ((int) d.slices, 2) << "the feel alone changes no count";
    EXPECT_EQ (c.notifications, 2);

    // A press on a slider's track sets it from the point; the drag follows.
    const auto gap = d.findControl ("gap");
    clickAt (c.rig, d, { gap.getX() + gap.getWidth() * 0.5f, gap.getCentreY() });
    EXPECT_NEAR (d.gapPercent, 50.0, 1.0);
    EXPECT_EQ (d.getGapText(), juce::String ((int) d.gapPercent) + "%");
    EXPECT_NEAR (c.note().chop.gap, d.gapPercent / 100.0, 1e-12);
    const auto slices = d.findControl ("slices");
    {
        // Pressed mid-track and dragged past its end.
        const auto from = c.rig->getLocalPoint (&d, slices.getCentre()), to = c.rig->getLocalPoint (&d, slices.getCentre().withX (slices.getRight() + 40.0f));
        const auto press = c.rig.mouseAt (from, juce::ModifierKeys::leftButtonModifier).getEventRelativeTo (&d);
        d.mouseDown (press);
        EXPECT_EQ ((int) d.slices, 129);
        d.mouseDrag (c.rig.mouseAt (to, juce::ModifierKeys::leftButtonModifier).getEventRelativeTo (&d));
        d.mouseUp (c.rig.mouseAt (to).getEventRelativeTo (&d));
    }
    EXPECT_EQ ((int) d.slices, 256);
    EXPECT_EQ (d.getSlicesText(), "256");

    // "Follow Curve" flips the flag into the record.
    ASSERT_TRUE (d.followCurve);
    clickAt (c.rig, *d.getGlowButton ("Follow Curve"), d.getGlowButton ("Follow Curve")->getLocalBounds().getCentre().toFloat());
    EXPECT_FALSE (d.followCurve);
    EXPECT_FALSE (c.note().chop.followCurve);

    c.rig.savePng (paintCard (d), "chop-slices-card.png");
}

// The list: nine rows (270 pixels) and no "USER" header without user rhythms; with one, the
// header and its row; a click on a row selects it and switches to rhythm mode.
TEST (ChopDialogPaint, TheRhythmListRowsAndTheUserSection)
{
    const auto folder = rhythm::rhythmsFolder();
    folder.deleteRecursively();
    {
        OpenChop c;
        ASSERT_NE (c.d, nullptr);
        EXPECT_EQ (c.d->getRhythmList().getHeight(), 270);
        EXPECT_FALSE (c.d->getRhythmList().hasUserSection());
        EXPECT_EQ (c.d->getRhythmList().rowAt (275), -1);
    }
    rhythm::ChopRhythm r;
    r.spans = { { 0.0, 0.25 }, { 1.0, 1.5 }, { 3.0, 3.75 } };
    r.loopLength = 4.0;
    ASSERT_TRUE (rhythm::writeRhythmFile (folder.getChildFile ("Mine.mid"), r));
    OpenChop c;
    ASSERT_NE (c.d, nullptr);
    auto& d = *c.d;
    auto& list = d.getRhythmList();
    ASSERT_EQ (d.rhythmNames[9], "Mine");
    EXPECT_EQ (list.getHeight(), 320);
    EXPECT_EQ (list.rowTop (9), 290);
    EXPECT_EQ (list.rowAt (280), -1) << "the header is no row";
    EXPECT_EQ (list.rowAt (295), 9);

    clickOn (c.rig, d, "Rhythm");
    auto& viewport = d.getRhythmViewport();
    EXPECT_EQ (viewport.getHeight(), 90);
    viewport.setViewPosition (0, list.getHeight() - viewport.getHeight());
    const auto row = d.findControl ("Mine");
    ASSERT_FALSE (row.isEmpty()) << "scrolled into view";
    c.notifications = 0;
    clickAt (c.rig, list, list.getLocalPoint (&d, row.getCentre()));
    EXPECT_EQ (d.mode, 1);
    EXPECT_EQ (d.rhythmIndex, 9);
    EXPECT_EQ (c.notifications, 1);
    EXPECT_EQ (d.getHeight(), 484);
    const auto n = c.note();
    EXPECT_EQ (n.chop.mode, 1);
    ASSERT_EQ (n.chop.sliceRanges.size(), 3u);
    EXPECT_NEAR (n.chop.sliceRanges[1].start, 0.25, 1e-6);
    EXPECT_NEAR (n.chop.sliceRanges[1].end, 0.375, 1e-6);

    juce::Image picture (juce::Image::ARGB, list.getWidth(), list.getHeight(), true);
    {
        juce::Graphics g (picture);
        g.fillAll (juce::Colour (0xFF060A12));
        list.paintEntireComponent (g, true);
    }
    c.rig.savePng (picture, "chop-rhythm-list.png");
    // The header's rule sits between the last built-in row and the user row.
    EXPECT_FALSE (rollrig::nearColour (picture.getPixelAt (list.getWidth() / 2, 280), juce::Colour (0xFF060A12), 8));
    EXPECT_TRUE (rollrig::nearColour (picture.getPixelAt (list.getWidth() / 2, 275), juce::Colour (0xFF060A12), 8));
    folder.deleteRecursively();
}

// "Scan" lists a rhythm file added while the dialog is open; "Open" shows the rhythm folder, made
// when missing; the presets box shows the menu, outlined while it is up.
TEST (ChopDialogPaint, ScanOpenAndThePresetsBox)
{
    const auto folder = rhythm::rhythmsFolder();
    folder.deleteRecursively();
    OpenChop c;
    ASSERT_NE (c.d, nullptr);
    auto& d = *c.d;
    clickOn (c.rig, d, "Rhythm");
    rhythm::ChopRhythm r;
    r.spans = { { 0.0, 2.0 } };
    r.loopLength = 4.0;
    ASSERT_TRUE (rhythm::writeRhythmFile (folder.getChildFile ("Late.mid"), r));
    EXPECT_FALSE (d.rhythmNames.contains ("Late"));
    c.notifications = 0;
    const auto press = [&c] (GlowButton& b) { clickAt (c.rig, b, b.getLocalBounds().getCentre().toFloat()); };
    ASSERT_NE (d.getGlowButton ("Scan"), nullptr);
    press (*d.getGlowButton ("Scan"));
    EXPECT_TRUE (d.rhythmNames.contains ("Late"));
    EXPECT_EQ (d.getRhythmList().getHeight(), 320);
    EXPECT_EQ (c.notifications, 1);

    juce::Array<juce::File> shown;
    d.openFolder = [&shown] (const juce::File& f) { shown.add (f); };
    folder.deleteRecursively();
    press (*d.getGlowButton ("Open"));
    ASSERT_EQ (shown.size(), 1);
    EXPECT_EQ (shown[0], folder);
    EXPECT_TRUE (folder.isDirectory());

    clickOn (c.rig, d, "Presets");
    ASSERT_EQ (c.rig.shownMenus.size(), 1u);
    EXPECT_TRUE (d.presetMenuOpen);
    const auto box = d.findControl ("Presets");
    EXPECT_EQ (c.rig.shownMenus[0].options.getTargetScreenArea(), d.localAreaToGlobal (box.toNearestInt()));
    const auto open = paintCard (d);
    c.rig.chooseMenuItem (0);
    EXPECT_FALSE (d.presetMenuOpen);
    const auto closed = paintCard (d);
    // The outline along the box's top edge turns from the accent back to slate.
    const auto edge = juce::Point<int> ((int) box.getCentreX(), (int) box.getY());
    EXPECT_TRUE (rollrig::nearColour (open.getPixelAt (edge.x, edge.y), juce::Colour (PianoColors::accent()), 90));
    EXPECT_FALSE (rollrig::nearColour (closed.getPixelAt (edge.x, edge.y), juce::Colour (PianoColors::accent()), 90));
    c.rig.savePng (open, "chop-presets-open.png");
    folder.deleteRecursively();
}

// A roll that goes while the dialog previews puts every chop record back as before the dialog.
TEST (ChopDialogPaint, ARollDestroyedMidPreviewRestoresTheChopRecords)
{
    rollrig::RollRig rig;
    const int plain = rig.addNote (60, 0.0, 2.0), chopped = rig.addNote (62, 3.0, 2.0);
    ChopSettings own;
    own.sliceCount = 3;
    own.cutPositions = { 0.0, 0.4, 1.0 };
    rig.sequence.editNote (chopped, [&] (NoteData& n) { n.chopOn = true, n.chop = own; });
    rig->resyncFromSequence();
    rig->getState().selection.noteIds = { plain, chopped };
    rig->openChopDialog();
    auto* d = rig->getChopDialog();
    ASSERT_NE (d, nullptr);
    d->setSlices (9);
    d->notifyChopChanged();
    ASSERT_EQ (rig.sequence.findNote (plain)->chop.sliceCount, 9);
    ASSERT_EQ (rig.sequence.findNote (chopped)->chop.sliceCount, 9);
    rig.roll.reset();
    EXPECT_FALSE (rig.sequence.findNote (plain)->chopOn);
    EXPECT_EQ (rig.sequence.findNote (plain)->chop, ChopSettings {});
    EXPECT_TRUE (rig.sequence.findNote (chopped)->chopOn);
    EXPECT_EQ (rig.sequence.findNote (chopped)->chop, own);
}

//==================================================================================================
namespace
{
ChopDialog* chopOf (toolsuite::DialogSketch& s) { return s.rig->getChopDialog(); }

toolsuite::DialogRow chopRow()
{
    toolsuite::DialogRow row;
    row.name = "chop";
    row.open = [] (toolsuite::DialogSketch& s) { s.rig->openChopDialog(); };
    row.dialog = [] (toolsuite::DialogSketch& s) -> juce::Component* { return chopOf (s); };
    row.change = [] (toolsuite::DialogSketch& s, int step)
    {
        auto* d = chopOf (s);
        static constexpr int counts[] = { 3, 6, 9 };
        static constexpr double gaps[] = { 0.2, 0.0, 0.5 };
        d->setSlices (counts[step]);
        d->setGapFraction (gaps[step]);
        d->notifyChopChanged();
    };
    row.apply = [] (toolsuite::DialogSketch& s) { EXPECT_TRUE (chopOf (s)->pressButton ("Save")); };
    row.takesKeys = false;
    return row;
}

toolsuite::DialogRow chopBakeRow()
{
    auto row = chopRow();
    row.name = "chopBake";
    row.apply = [] (toolsuite::DialogSketch& s) { EXPECT_TRUE (chopOf (s)->pressButton ("Bake")); };
    // Baking writes slice notes of their own in place of the previewed records.
    row.commitIsLastPreview = false;
    return row;
}
} // namespace

namespace toolsuite
{
INSTANTIATE_TEST_SUITE_P (Chop, ToolDialogSuite, ::testing::Values (chopRow(), chopBakeRow()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace toolsuite

//==================================================================================================
// The thinning of freshly baked slices: curves short enough to have been drawn by hand stay as
// they are, longer sampled ones keep only the points that leave the line between kept neighbours
// by more than the lane's tolerance.
TEST (ChopBakeThinning, ShortCurvesStayLongOnesKeepOnlyTheirBends)
{
    struct Row
    {
        const char* name;
        int count;
        std::function<double (int i, int n)> value; // the pitch at point i of n (times 0..1)
        std::vector<int> kept;                      // indices kept; empty: all of them
    };
    // A tent up to 0.5 semitone at the middle with a ripple of 0.01 (within tolerance) on it.
    const auto tent = [] (int i, int n)
    {
        const double half = (double) (n / 2);
        return 0.5 * (1.0 - std::abs (i - half) / half) + (i % 2 == 0 ? 0.0 : 0.01);
    };
    // Rising to 0.03 at point 4, falling to 0 at 12, with point 8 raised to 0.03: points 4 and 8
    // lie equally far (0.03) from the first chord. Split at 4 first, 8 is within tolerance of the
    // line from 4 to 12; split at 8 first, 4 would be within tolerance of the line from 0 to 8.
    const auto equalBends = [] (int i, int)
    {
        if (i == 4 || i == 8)
            return 0.03;
        return i < 4 ? 0.03 * i / 4.0 : 0.03 * (12 - i) / 8.0;
    };
    const std::vector<Row> rows {
        { "twelve points are left alone", 12, tent, {} },
        { "thirteen points keep their ends and the peak", 13, tent, { 0, 6, 12 } },
        { "a straight rise reduces to its ends", 40, [] (int i, int n) { return 3.0 * i / (n - 1); }, { 0, 39 } },
        { "of two equally far points the earlier is marked", 13, equalBends, { 0, 4, 12 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        NoteSequence sequence;
        const int id = sequence.addNote (60, 0.0, 1.0);
        std::vector<PitchPoint> points;
        for (int i = 0; i < row.count; ++i)
            points.push_back (at ((double) i / (row.count - 1), row.value (i, row.count)));
        sequence.setPitchPoints (id, points);
        menus::thinBakedSlices (sequence, { id });
        std::vector<PitchPoint> expected;
        if (row.kept.empty())
            expected = points;
        for (const int i : row.kept)
            expected.push_back (points[(size_t) i]);
        const auto after = sequence.findNote (id)->pitchPoints;
        ASSERT_EQ (after.size(), expected.size());
        for (size_t i = 0; i < after.size(); ++i)
        {
            EXPECT_DOUBLE_EQ (after[i].time, expected[i].time) << i;
            EXPECT_DOUBLE_EQ (after[i].value, expected[i].value) << i;
        }
    }
}

TEST (ChopBakeThinning, ExpressionLanesThinFromSeventeenPointsWithinTheirOwnTolerance)
{
    for (const int count : { 16, 17 })
    {
        SCOPED_TRACE (count);
        NoteSequence sequence;
        const int id = sequence.addNote (60, 0.0, 1.0);
        // A tent 0..1..0 with a wobble of 0.005 (inside 0.01) on it.
        std::vector<PitchPoint> lane;
        for (int i = 0; i < count; ++i)
            lane.push_back (at ((double) i / (count - 1), 1.0 - std::abs (i - 8) / 8.0 + (i % 2 == 0 ? 0.0 : 0.005)));
        sequence.setPressurePoints (id, lane);
        sequence.setPanPoints (id, lane);
        menus::thinBakedSlices (sequence, { id });
        const auto note = *sequence.findNote (id);
        for (const auto* thinned : { &note.pressurePoints, &note.panPoints })
        {
            if (count < 17)
            {
                EXPECT_EQ (thinned->size(), lane.size());
                continue;
            }
            ASSERT_EQ (thinned->size(), 3u);
            EXPECT_DOUBLE_EQ ((*thinned)[0].time, 0.0);
            EXPECT_DOUBLE_EQ ((*thinned)[1].time, 0.5) << "the peak";
            EXPECT_DOUBLE_EQ ((*thinned)[2].time, 1.0);
        }
    }
}

TEST (ChopDialogOnRoll, SaveAndBakeSeedTheNextOpeningOnUnchoppedNotes)
{
    for (const char* button : { "Save", "Bake" })
    {
        SCOPED_TRACE (button);
        rollrig::RollRig rig;
        const int first = rig.addNote (60, 0.0, 2.0), second = rig.addNote (64, 4.0, 2.0);
        rig->resyncFromSequence();
        rig->getState().selection.noteIds = { first };
        rig->openChopDialog();
        auto* d = rig->getChopDialog();
        ASSERT_NE (d, nullptr);
        EXPECT_EQ ((int) d->slices, 4) << "the defaults before any chop";
        d->setSlices (7);
        d->setGapFraction (0.3);
        d->notifyChopChanged();
        EXPECT_TRUE (d->pressButton (button));
        ASSERT_TRUE (testenv::waitFor ([&] { return rig->getChopDialog() == nullptr; }));

        rig->getState().selection.clear();
        rig->getState().selection.noteIds = { second };
        rig->openChopDialog();
        d = rig->getChopDialog();
        ASSERT_NE (d, nullptr);
        EXPECT_EQ ((int) d->slices, 7);
        EXPECT_NEAR (d->gapPercent, 30.0, 1e-9);
        EXPECT_EQ (rig.sequence.findNote (second)->chop.sliceCount, 7) << "the first preview is the remembered chop";
        rig->cancelChopDialog();
        ASSERT_TRUE (testenv::waitFor ([&] { return rig->getChopDialog() == nullptr; }));
        EXPECT_FALSE (rig.sequence.findNote (second)->chopOn);
    }
}
