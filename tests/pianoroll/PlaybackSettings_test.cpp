// The Playback Settings card on the roll rig with a processor: painted into an image, its fields
// typed into, APPLY and CANCEL pressed with synthesized events, and the wheel on a short roll.

#include "pianoroll/RollRig.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/panels/ToolModals.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include "support/ComponentPictures.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    const juce::String infinity = juce::String::charToString ((juce::juce_wchar) 0x221E);

    struct PlaybackCard : ::testing::Test
    {
        QuillotoneAudioProcessor processor;
        rollrig::RollRig rig {1000, 600, &processor};
        RollPanels& panels = rig->getPanels();

        juce::Rectangle<float> rect (int control) { return toolmodals::controlRect (rig->getHitZones(), toolmodals::playbackIndex, control); }
        void open (const char* png = nullptr)
        {
            rig->openPlaybackSettings();
            const auto image = rig.paint();
            if (png != nullptr)
                rig.savePng (image, png);
        }
        void press (juce::Point<float> p)
        {
            rig.press (p);
            rig.release (p);
            rig.paint();
        }
        void apply (const juce::String& start, const juce::String& loop)
        {
            open();
            rig->getStartBarEditor()->setText (start);
            rig->getLoopCountEditor()->setText (loop);
            press (rect (toolmodals::applyButton).getCentre());
        }
    };
} // namespace

TEST_F (PlaybackCard, OpensWithTheDefaultsAndPlacesItsFields)
{
    open ("playback-defaults.png");
    ASSERT_NE (rig->getStartBarEditor(), nullptr);
    EXPECT_EQ (rig->getStartBarEditor()->getText(), "1.00");
    EXPECT_EQ (rig->getLoopCountEditor()->getText(), infinity);
    EXPECT_FALSE (rig->getStartBarEditor()->hasKeyboardFocus (true));
    EXPECT_EQ (rig->getStartBarEditor()->getBounds(), panels.startBarField.reduced (1.0f).toNearestInt());
    EXPECT_EQ (rig->getLoopCountEditor()->getBounds(), panels.loopCountField.reduced (1.0f).toNearestInt());
    EXPECT_FLOAT_EQ (rect (toolmodals::body).getHeight(), 268.0f);
    // A press on a label is swallowed; CANCEL closes and deletes the fields without applying.
    rig->getStartBarEditor()->setText ("3");
    press (panels.startBarField.getTopLeft().translated (4.0f, -20.0f));
    EXPECT_TRUE (panels.playbackSettingsOpen);
    press (rect (toolmodals::cancelButton).getCentre());
    EXPECT_FALSE (panels.playbackSettingsOpen);
    EXPECT_EQ (rig->getStartBarEditor(), nullptr);
    EXPECT_DOUBLE_EQ (rig->getState().playbackStartBar, 1.0);
}

TEST_F (PlaybackCard, AppliedValuesAndHowTheyShowNextTime)
{
    struct Case
    {
        const char* start;
        const char* loop;
        double startBar, loopCount;
        juce::String startShown, loopShown;
    };
    const Case cases[] = {
        {"2", "2.5", 2.0, 2.5, "2.00", "2.50"},
        {"0.5", "2", 2.0, 2.0, "2.00", "2"}, // an unusable start keeps the old bar
        {"", "", 2.0, 0.0, "2.00", infinity}, // an empty loop stores 0
        {"1.25", "0.5", 1.25, 0.0, "1.25", infinity},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " / " + c.loop);
        apply (c.start, c.loop);
        EXPECT_FALSE (panels.playbackSettingsOpen);
        EXPECT_DOUBLE_EQ (rig->getState().playbackStartBar, c.startBar);
        EXPECT_DOUBLE_EQ (rig->getState().playbackLoopCount, c.loopCount);
        EXPECT_DOUBLE_EQ (processor.getSketchSettings().loopStartBar, c.startBar);
        EXPECT_DOUBLE_EQ (processor.getSketchSettings().loopCount, c.loopCount);
        open();
        EXPECT_EQ (rig->getStartBarEditor()->getText(), c.startShown);
        EXPECT_EQ (rig->getLoopCountEditor()->getText(), c.loopShown);
        rig->closePlaybackSettings (false);
    }
    // Start bar 1.25 in 4/4: the sketch's beat 0 lies a quarter bar (one beat) into bar 1.
    EXPECT_DOUBLE_EQ (getPlaybackStartBeat (rig.view(), rig->getState()), 1.0);
}

TEST_F (PlaybackCard, FieldsTakeTenDigitsOrPoints)
{
    open();
    auto* field = rig->getStartBarEditor();
    field->setText ({});
    field->insertTextAtCaret ("-12a3456789012");
    EXPECT_EQ (field->getText(), "1234567890");
}

TEST (PlaybackCardShortRoll, TheWheelScrollsACardTallerThanTheRoll)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 250, &processor); // shorter than 268 + 20
    rig->openPlaybackSettings();
    rig.paint();
    const auto card = [&] { return toolmodals::controlRect (rig->getHitZones(), toolmodals::playbackIndex, toolmodals::body); };
    EXPECT_FLOAT_EQ (card().getY(), 10.0f);
    EXPECT_TRUE (rig->getPanels().modalScroll.overflows);
    rig.wheel (card().getCentre(), -1.0f);
    const auto image = rig.paint();
    rig.savePng (image, "playback-scrolled.png");
    // Lowered by 60 per unit, then bounded by what overflows: 268 + 20 - 250.
    EXPECT_FLOAT_EQ (rig->getPanels().modalScroll.offset, 38.0f);
    EXPECT_FLOAT_EQ (card().getY(), 10.0f - 38.0f);
    rig->closePlaybackSettings (false);
}

// Under the pointer the close box gets its faint fill and a white X, "APPLY" the full accent at its
// top and "CANCEL" the accent outline and a white label; leaving the roll puts them back.
TEST_F (PlaybackCard, TheCloseBoxAndButtonsLightUpUnderThePointer)
{
    open();
    const auto close = rect (toolmodals::closeButton), apply = rect (toolmodals::applyButton), cancel = rect (toolmodals::cancelButton);
    // Inside the close box clear of its X; near the top of each button clear of its label; on the
    // CANCEL outline halfway down its left side.
    const auto closeFill = close.getTopLeft().translated (3.0f, close.getHeight() * 0.5f).toInt();
    const auto applyTop = apply.getTopLeft().translated (apply.getWidth() * 0.25f, 3.0f).toInt();
    const auto cancelEdge = cancel.getTopLeft().translated (0.5f, cancel.getHeight() * 0.5f).toInt();
    const auto cancelTop = cancel.getTopLeft().translated (cancel.getWidth() * 0.25f, 3.0f).toInt();
    const auto plain = rig.paint();
    const auto move = [this] (juce::Point<float> p) { rig->mouseMove (rig.mouseAt (p)); };

    move (close.getCentre());
    EXPECT_EQ (panels.playbackHovered, toolmodals::closeButton);
    auto lit = rig.paint();
    rig.savePng (lit, "playback-close-hovered.png");
    EXPECT_GT (lit.getPixelAt (closeFill.x, closeFill.y).getBrightness(), plain.getPixelAt (closeFill.x, closeFill.y).getBrightness());
    const auto centre = close.getCentre().toInt();
    EXPECT_GT (lit.getPixelAt (centre.x, centre.y).getBrightness(), plain.getPixelAt (centre.x, centre.y).getBrightness()) << "the X turns white";

    move (apply.getCentre());
    EXPECT_EQ (panels.playbackHovered, toolmodals::applyButton);
    lit = rig.paint();
    rig.savePng (lit, "playback-apply-hovered.png");
    EXPECT_GT (lit.getPixelAt (applyTop.x, applyTop.y).getBrightness(), plain.getPixelAt (applyTop.x, applyTop.y).getBrightness());
    EXPECT_EQ (lit.getPixelAt (closeFill.x, closeFill.y), plain.getPixelAt (closeFill.x, closeFill.y)) << "the close box went back";

    move (cancel.getCentre());
    lit = rig.paint();
    rig.savePng (lit, "playback-cancel-hovered.png");
    const juce::Colour accent (PianoColors::accent());
    const auto edge = lit.getPixelAt (cancelEdge.x, cancelEdge.y), edgeBefore = plain.getPixelAt (cancelEdge.x, cancelEdge.y);
    EXPECT_NE (edge, edgeBefore);
    const auto towardsAccent = [&accent] (juce::Colour c)
    { return std::abs (c.getRed() - accent.getRed()) + std::abs (c.getGreen() - accent.getGreen()) + std::abs (c.getBlue() - accent.getBlue()); };
    EXPECT_LT (towardsAccent (edge), towardsAccent (edgeBefore)) << "the outline takes the accent";
    EXPECT_NE (lit.getPixelAt (cancelTop.x, cancelTop.y), plain.getPixelAt (cancelTop.x, cancelTop.y));
    EXPECT_EQ (lit.getPixelAt (applyTop.x, applyTop.y), plain.getPixelAt (applyTop.x, applyTop.y));

    // Off the controls, then out of the roll: nothing is lit.
    move (cancel.getCentre().translated (0.0f, -60.0f));
    EXPECT_EQ (panels.playbackHovered, -1);
    move (cancel.getCentre());
    rig->mouseExit (rig.mouseAt ({-5.0f, -5.0f}));
    EXPECT_EQ (panels.playbackHovered, -1);
    const auto left = rig.paint();
    EXPECT_EQ (left.getPixelAt (cancelTop.x, cancelTop.y), plain.getPixelAt (cancelTop.x, cancelTop.y));
    EXPECT_EQ (left.getPixelAt (cancelEdge.x, cancelEdge.y), edgeBefore);
}

// The switch beside the close box flips "auditionWhilePlaying" and saves it, names the state it
// shows, and leaves the card open and the fields as they were.
TEST_F (PlaybackCard, TheSwitchBesideTheCloseBoxFlipsWhetherEditsSoundWhilePlaying)
{
    auto& settings = AppSettings::instance();
    settings.setAuditionWhilePlaying (true);
    open ("playback-hear-edits.png");
    const auto toggle = rect (toolmodals::auditionRow);
    ASSERT_FALSE (toggle.isEmpty());
    EXPECT_TRUE (rect (toolmodals::body).contains (toggle));
    EXPECT_LT (toggle.getRight(), rect (toolmodals::closeButton).getX()) << "left of the close box";
    EXPECT_LT (toggle.getBottom(), panels.startBarField.getY()) << "in the title row";
    const auto shown = [&] { return rig.paint().getClippedImage (toggle.getSmallestIntegerContainer()).createCopy(); };
    const auto differing = testenv::differingPixels;
    const auto hearing = shown();
    rig->getStartBarEditor()->setText ("3");

    press (toggle.getCentre());
    EXPECT_FALSE (settings.getAuditionWhilePlaying());
    EXPECT_FALSE ((bool) juce::JSON::parse (AppSettings::getSettingsFile()).getProperty ("auditionWhilePlaying", true)) << "saved";
    EXPECT_TRUE (panels.playbackSettingsOpen);
    EXPECT_EQ (rig->getStartBarEditor()->getText(), "3");
    rig.savePng (rig.paint(), "playback-silent.png");
    EXPECT_GT (differing (hearing, shown()), 20) << "the switch shows its new state";

    press (toggle.getCentre());
    EXPECT_TRUE (settings.getAuditionWhilePlaying());
    EXPECT_EQ (differing (hearing, shown()), 0);
}
