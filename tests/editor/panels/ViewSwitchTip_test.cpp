// The synth tab's label and the card under it: where the editor places the card, which clicks it
// takes, its notch and close square as painted, its dismissal; and the synth quick-start card that
// the first visit to an empty synth view opens once per process.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "ui/StyleFonts.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
    struct TipTest : ::testing::Test
    {
        edtest::Scale100 scale;
        FakeWindowing windowing;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        AppSettings& settings = AppSettings::instance();

        void SetUp() override
        {
            settings.viewTipDismissed = false;
            settings.showSynthQuickStart = false;
            QuillotoneAudioProcessorEditor::quickStartShownThisRun = false;
        }
        void make() { editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor); }
        void TearDown() override { editor = nullptr; }

        ViewSwitchTip& tip() { return editor->getViewSwitchTip(); }
        static juce::Image paintTip (ViewSwitchTip& t)
        {
            juce::Image image (juce::Image::ARGB, t.getWidth(), t.getHeight(), true);
            juce::Graphics g (image);
            t.paint (g);
            return image;
        }
        static void release (ViewSwitchTip& t, juce::Point<float> at)
        {
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &t,
                                      &t, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
            t.mouseUp (e);
        }
    };
} // namespace

TEST_F (TipTest, TheCardSitsUnderTheTabWithinTheEditorAndItsLeaderReachesPastTheRollsTopBar)
{
    make();
    editor->setActiveTab (QuillotoneAudioProcessorEditor::pianoRollTab);
    ASSERT_TRUE (tip().isVisible());
    const auto tab = editor->getSynthTab().getBounds();
    const auto b = tip().getBounds();
    EXPECT_EQ (b.getY(), tab.getBottom() + 2);
    const int w = (int) std::ceil (sairaSemiBoldFont (13.0f).getStringWidthFloat (ViewSwitchTip::text) + 22.0f + 28.0f);
    EXPECT_EQ (b.getWidth(), w);
    EXPECT_GE (b.getX(), 4);
    EXPECT_LE (b.getRight(), editor->getWidth() - 4);
    EXPECT_FLOAT_EQ (tip().arrowX, (float) (tab.getCentreX() - b.getX()));
    auto& roll = editor->getPianoRoll();
    const float cardTop = (float) b.getY() + tip().leaderLength + 8.0f;
    EXPECT_GT (tip().leaderLength, 0.0f);
    EXPECT_GT (cardTop, (float) (roll.getY() + roll.getView().navBarHeight)) << "below the roll's top bar";
    EXPECT_EQ (b.getHeight(), (int) std::ceil (30.0f + 7.0f) + (int) tip().leaderLength);
    {
        const auto shot = editor->createComponentSnapshot ({0, 0, editor->getWidth(), 200}, true, 1.0f);
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("view-switch-tip.png");
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }

    // The synth view: the card reaches past the hosted panel's strip, so "Choose synth" and the gear
    // at its right end stay free; with the built-in shell shown there is no strip: a notch instead.
    // No instrument chosen, so the hosted panel shows (the built-in synth would show its card).
    processor.setRequestedInstrumentKind (quillotone::instrumentKindNone);
    editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    auto& hosted = editor->getHostedPanel();
    ASSERT_TRUE (hosted.isVisible());
    const auto card = tip().getBounds().withTrimmedTop ((int) tip().leaderLength + 7);
    EXPECT_GT (tip().leaderLength, 0.0f);
    EXPECT_GE (card.getY(), hosted.getY() + HostedPluginEditor::stripHeight()) << "below the strip";
    EXPECT_FALSE (card.intersects (hosted.getSynthButtonArea() + hosted.getPosition()));
    EXPECT_FALSE (card.intersects (hosted.getGearButtonArea() + hosted.getPosition()));
    hosted.setVisible (false);
    editor->updateViewSwitchTip();
    EXPECT_FLOAT_EQ (tip().leaderLength, 0.0f);

    // A narrow editor keeps the card 4 pixels in from its left edge.
    editor->setSize (300, editor->getHeight());
    editor->updateViewSwitchTip();
    EXPECT_EQ (tip().getX(), 4);
}

TEST_F (TipTest, ClicksOnTheLeaderPassThroughAndTheCloseSquareDismissesForGood)
{
    make();
    editor->setActiveTab (QuillotoneAudioProcessorEditor::pianoRollTab);
    auto& t = tip();
    const float L = t.leaderLength;
    ASSERT_GT (L, 0.0f);
    EXPECT_FALSE (t.hitTest (10, (int) L + 6));
    EXPECT_TRUE (t.hitTest (10, (int) L + 7));
    const auto onLeader = t.getBounds().getTopLeft() + juce::Point<int> ((int) t.arrowX, (int) L / 2);
    EXPECT_NE (editor->getComponentAt (onLeader), &t) << "the roll under the leader gets the click";

    paintTip (t);
    ASSERT_FALSE (t.closeArea.isEmpty());
    release (t, {t.closeArea.getX() - 20.0f, t.closeArea.getCentreY()});
    EXPECT_EQ (editor->getActiveTab(), QuillotoneAudioProcessorEditor::synthViewTab) << "the card switches the view";
    paintTip (t);
    release (t, t.closeArea.getCentre());
    EXPECT_TRUE (settings.viewTipDismissed);
    EXPECT_FALSE (t.isVisible());
    EXPECT_EQ (editor->getActiveTab(), QuillotoneAudioProcessorEditor::synthViewTab) << "closing does not switch";
    editor->setActiveTab (QuillotoneAudioProcessorEditor::pianoRollTab);
    EXPECT_FALSE (t.isVisible()) << "never again once dismissed";
    settings.viewTipDismissed = false;
}

TEST_F (TipTest, TheNotchFollowsTheArrowWithinTheCardAndACardTooShortHasNoCloseSquare)
{
    struct Case
    {
        float arrowX, notchX;
    };
    const float width = 200.0f, height = 40.0f;
    const float right = width - 2.0f + 1.0f;
    for (const auto& c : {Case{5.0f, 13.0f}, Case{60.0f, 60.0f}, Case{195.0f, right - 12.0f}})
    {
        ViewSwitchTip t;
        t.setBounds (0, 0, (int) width, (int) height);
        t.arrowX = c.arrowX;
        const auto image = paintTip (t);
        const auto g = ViewSwitchTip::geometryFor (width, height, 0.0f, c.arrowX);
        EXPECT_FLOAT_EQ (g.notchX, c.notchX);
        // The notch rises 6.5 pixels above the card's top at its x and nowhere far from it.
        const int y = (int) (g.top - 3.0f);
        EXPECT_GT (image.getPixelAt ((int) c.notchX, y).getAlpha(), 0) << c.arrowX;
        EXPECT_EQ (image.getPixelAt ((int) c.notchX + 30 < (int) right ? (int) c.notchX + 30 : (int) c.notchX - 30, y).getAlpha(), 0);
    }

    // Height under L + 9: no card height, no close square, and every click switches.
    ViewSwitchTip t;
    t.setBounds (0, 0, 200, 8);
    int switches = 0, dismissals = 0;
    t.onSwitch = [&] { ++switches; };
    t.onDismiss = [&] { ++dismissals; };
    paintTip (t);
    EXPECT_TRUE (t.closeArea.isEmpty());
    release (t, {199.0f, 7.0f}); // where the close square would be
    release (t, {5.0f, 2.0f});
    EXPECT_EQ (switches, 2);
    EXPECT_EQ (dismissals, 0);

    // Before its first paint a release counts as outside the square.
    ViewSwitchTip fresh;
    fresh.setBounds (0, 0, 200, 40);
    fresh.onSwitch = [&] { ++switches; };
    release (fresh, {190.0f, 20.0f});
    EXPECT_EQ (switches, 3);
}

TEST_F (TipTest, TheTabShowsItsLabelWithTheMenuMarkInTheAccent)
{
    SynthTabButton tab;
    tab.setBounds (0, 0, 140, 28);
    tab.setLabel ("");
    EXPECT_EQ (tab.shownText(), juce::String ("  ") + juce::String::charToString ((juce::juce_wchar) 0x25BE));
    tab.setLabel ("Sampler");
    EXPECT_EQ (tab.shownText(), "Sampler  " + juce::String::charToString ((juce::juce_wchar) 0x25BE));
    juce::Image image (juce::Image::ARGB, 140, 28, true);
    {
        juce::Graphics g (image);
        tab.paint (g);
    }
    // The text is drawn in the accent: some pixel inside the frame has the accent's hue.
    const auto accent = juce::Colour (PianoColors::accent());
    int accentPixels = 0;
    for (int y = 4; y < 24; ++y)
        for (int x = 8; x < 132; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getAlpha() > 200 && std::abs (p.getRed() - accent.getRed()) < 12 && std::abs (p.getGreen() - accent.getGreen()) < 12
                && std::abs (p.getBlue() - accent.getBlue()) < 12)
                ++accentPixels;
        }
    EXPECT_GT (accentPixels, 20);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("synth-tab.png");
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

TEST_F (TipTest, TheQuickStartCardOpensOncePerProcessOnlyForAnEmptySynthView)
{
    settings.showSynthQuickStart = true;
    struct Case
    {
        std::uint8_t kind;
        bool pending, opens;
    };
    for (const auto& c : {Case{instrumentKindSampler, false, false}, Case{instrumentKindNone, true, false}, Case{instrumentKindNone, false, true}})
    {
        processor.setRequestedInstrumentKind (c.kind);
        processor.getSynthHost().loadPending.store (c.pending);
        make();
        editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
        EXPECT_EQ (editor->quickStartOpen, c.opens) << (int) c.kind << " " << c.pending;
        EXPECT_EQ (editor->getQuickStartOverlay() != nullptr, c.opens);
        processor.getSynthHost().loadPending.store (false);
        editor->setActiveTab (QuillotoneAudioProcessorEditor::pianoRollTab);
    }
    EXPECT_TRUE (QuillotoneAudioProcessorEditor::quickStartShownThisRun);
    // Back to the synth view, and in a new editor: not again in this process.
    editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    EXPECT_TRUE (editor->quickStartOpen) << "still open from before";
    editor = nullptr;
    make();
    editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    EXPECT_FALSE (editor->quickStartOpen);
    settings.showSynthQuickStart = false;
}
