// Hover hints, the synth quick-start card, the first-run output-mode choice and the microphone
// routing advice.
#include "editor/EditorRig.h"
#include "pianoroll/panels/StatesPanel.h"
#include "settings/AppSettings.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
    using edtest::EditorRig;
    using edtest::pumpUntil;

    // Builds an event for calling a handler directly, with no real pointer involved. The component
    // is both the event's target and its originator, the press position equals the current one and
    // the drag flag is false, so it reads as a single still click with no modifier keys or
    // buttons. It keeps a pointer to the component, which must outlive it.
    juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                                 p, now, 1, false);
    }
} // namespace

TEST (EditorHints, HoverHintFollowsTheMouse)
{
    EditorRig rig;
    auto buttons = rig.e().headerButtons();
    juce::Component a, b;
    // The returned listeners are kept so the test can call their enter and exit handlers itself.
    auto& first = rig.e().attachHoverHint (a, "First hint");
    auto& second = rig.e().attachHoverHint (b, "Second hint");
    first.mouseEnter (eventAt (a, {1.0f, 1.0f}));
    EXPECT_EQ (rig.e().hoverHint, "First hint");
    // Straight from one control onto the next: the first's exit, then the second's enter.
    first.mouseExit (eventAt (a, {1.0f, 1.0f}));
    second.mouseEnter (eventAt (b, {1.0f, 1.0f}));
    EXPECT_EQ (rig.e().hoverHint, "Second hint");
    // The hint string changes inside the mouse handlers, but the status text is read only after a
    // loop tick has run.
    rig.e().runLoopTickForTests();
    EXPECT_TRUE (rig.e().getStatusMessage().contains ("Second hint")) << rig.e().getStatusMessage();
    second.mouseExit (eventAt (b, {1.0f, 1.0f}));
    EXPECT_TRUE (rig.e().hoverHint.isEmpty());
    // Both listeners are detached while the components and the editor are still alive.
    a.removeMouseListener (&first);
    b.removeMouseListener (&second);
    juce::ignoreUnused (buttons);
}

// The States card's help circle and timing segments explain themselves in the status bar while
// the pointer is over them.
TEST (EditorHints, TheStatesCardsHintsReachTheStatusBar)
{
    EditorRig rig;
    auto& roll = rig.e().getPianoRoll();
    auto& panels = roll.getPanels();
    panels.statesPanelOpen = true;
    // Painting the whole window once comes before any card rectangle is read. The assert then
    // stops the test if the help circle has no area, as the centre of an empty rectangle would aim
    // the pointer at the wrong place.
    rig.e().createComponentSnapshot (rig.e().getLocalBounds(), true, 1.0f);
    ASSERT_FALSE (panels.states.help.isEmpty());
    const struct
    {
        juce::Point<float> at;
        juce::String hint;
    } cases[] = { { panels.states.help.getCentre(), quillotone::statespanel::helpHint() },
                  { panels.states.timing[2].getCentre(), quillotone::statespanel::timingHint() } };
    for (const auto& c : cases)
    {
        roll.mouseMove (eventAt (roll, c.at));
        rig.e().runLoopTickForTests();
        EXPECT_TRUE (rig.e().getStatusMessage().contains (c.hint)) << rig.e().getStatusMessage();
    }
    // 30 pixels left of the card's left edge is off the card. The timing hint is the one checked
    // because the loop above showed it last.
    roll.mouseMove (eventAt (roll, panels.states.panel.getTopLeft().translated (-30.0f, 10.0f)));
    rig.e().runLoopTickForTests();
    EXPECT_FALSE (rig.e().getStatusMessage().contains (quillotone::statespanel::timingHint())) << "the hint goes with the pointer";
}

TEST (EditorHints, AudioSendHintByHost)
{
    using H = juce::PluginHostType;
    using E = QuillotoneAudioProcessorEditor;
    struct Row
    {
        int bus;
        H::HostType host;
        const char* text;
    };
    // The bus number becomes a letter counted from A, so 2 gives C and 7 gives H. Numbers outside
    // 0 to 7 are clamped: -3 still reads A and 12 reads H.
    const Row rows[] = {
        {0, H::Reaper, "Send your mic track here (input pins 1/2), or Quillotone Audio Send on bus A"},
        {-3, H::FruityLoops, "Add Quillotone Audio Send on bus A to your mic's mixer track"},
        {12, H::AppleGarageBand, "Add Quillotone Audio Send on bus H to your mic track"},
        {2, H::AppleLogic, "Side Chain menu (top of this window) -> your mic track, or Quillotone Audio Send on bus C"},
        {1, H::AbletonLive11, "Audio From on this device (if shown) -> your mic track, or Quillotone Audio Send on bus B"},
        {1, H::SteinbergCubase5Bridged,
         "Route your mic into this instrument's side-chain input if your host offers one, or Quillotone Audio Send on bus B"},
        {1, H::StudioOne,
         "Route your mic into this instrument's side-chain input if your host offers one, or Quillotone Audio Send on bus B"},
        {7, H::UnknownHost, "Side-chain your mic into this instrument if your host offers it, or add Quillotone Audio Send on bus H"},
    };
    for (const auto& r : rows)
        EXPECT_EQ (E::audioSendRoutingHint (r.bus, r.host), r.text) << r.bus;
}

TEST (EditorHints, QuickStartCard)
{
    EditorRig rig;
    auto& settings = AppSettings::instance();
    // The settings object is shared by the whole process, so the flag is set here rather than
    // assumed, and is put back on after the ticked close below.
    settings.showSynthQuickStart = true;
    rig.e().showQuickStartPanel();
    auto* overlay = rig.e().getQuickStartOverlay();
    ASSERT_NE (overlay, nullptr);
    rig.e().showQuickStartPanel();
    EXPECT_EQ (rig.e().getQuickStartOverlay(), overlay) << "two openings keep one overlay";
    EXPECT_EQ (overlay->getBounds(), rig.e().getLocalBounds());
    // The curve value matches 1 - (1 - 0.3)^3 = 1 - 0.343 = 0.657.
    EXPECT_NEAR (QuillotoneAudioProcessorEditor::quickStartEase (0.3f), 0.657f, 0.001f);

    // At 0.3 the card is offset by (1 - 0.657) x 18 and drawn faded; at 1 it sits in place.
    const auto l = QuillotoneAudioProcessorEditor::layoutQuickStartPanel (rig.e().getLocalBounds());
    // Paints the card alone into a cleared image. Pixels it leaves untouched stay transparent
    // black, with brightness 0, and cannot pass for the white line.
    const auto shot = [&]
    {
        juce::Image img (juce::Image::ARGB, rig.e().getWidth(), rig.e().getHeight(), true);
        juce::Graphics g (img);
        rig.e().paintQuickStartPanel (g);
        return img;
    };
    // No loop tick has run since the card opened, so this catches it at its starting progress of
    // 0.3. A tick before this line would move the card and break the row expected below.
    const auto early = shot();
    // Set directly instead of ticking: at 0.08 a tick, going from 0.3 to 1 would take nine ticks.
    rig.e().quickStartProgress = 1.0f;
    const auto settled = shot();
    const int x = (int)l.card.getCentreX();
    // Scans down the card's centre column from 2 pixels above its settled top to 39 below, enough
    // to cover the early offset of about 6 pixels. With no bright pixel it returns -1, which fails
    // the comparisons.
    const auto firstCardRow = [&] (const juce::Image& img)
    {
        for (int y = (int)l.card.getY() - 2; y < (int)l.card.getY() + 40; ++y)
            if (img.getPixelAt (x, y).getBrightness() > 0.5f)
                return y; // the white top line
        return -1;
    };
    EXPECT_EQ (firstCardRow (settled), (int)std::floor (l.card.getY() + 1.0f));
    // The offset is 0.343 x 18 = 6.17 pixels, so the line sits six or seven rows lower than when
    // settled, depending on the fraction in the card's top.
    EXPECT_EQ (firstCardRow (early), (int)std::floor (l.card.getY() + (1.0f - 0.657f) * 18.0f + 1.0f));
    const auto png = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quick-start.png");
    // A JUCE file stream opens an existing file at its end, so an older picture has to go first or
    // the new one would be appended to it.
    png.deleteFile();
    juce::FileOutputStream out (png);
    juce::PNGImageFormat().writeImageToStream (settled, out);

    // The body does nothing; the label within 200 of the box toggles; outside closes.
    rig.e().clickQuickStart (l.card.getCentreX(), l.card.getY() + 60.0f);
    EXPECT_TRUE (rig.e().quickStartOpen);
    rig.e().clickQuickStart (l.boxArea.getX() + 150.0f, l.boxArea.getCentreY());
    EXPECT_TRUE (rig.e().quickStartDontShowAgain);
    rig.e().clickQuickStart (l.boxArea.getX() + 150.0f, l.boxArea.getCentreY());
    EXPECT_FALSE (rig.e().quickStartDontShowAgain);
    // 230 from the box's left edge is past the 200 that toggles, yet still inside the card, so the
    // click neither ticks nor closes.
    rig.e().clickQuickStart (l.boxArea.getX() + 230.0f, l.boxArea.getCentreY());
    EXPECT_TRUE (rig.e().quickStartOpen) << "the rest of the label does nothing";
    rig.e().clickQuickStart (5.0f, 5.0f);
    EXPECT_FALSE (rig.e().quickStartOpen);
    EXPECT_EQ (rig.e().getQuickStartOverlay(), nullptr);
    EXPECT_TRUE (settings.showSynthQuickStart) << "closed unticked: the setting stays";

    rig.e().showQuickStartPanel();
    // The tick alone is not what this pass checks: the setting is read after the button has closed
    // the card, the counterpart of the unticked close above.
    rig.e().clickQuickStart (l.boxArea.getCentreX(), l.boxArea.getCentreY());
    rig.e().clickQuickStart (l.gotItArea.getCentreX(), l.gotItArea.getCentreY());
    EXPECT_FALSE (rig.e().quickStartOpen);
    EXPECT_FALSE (settings.showSynthQuickStart);
    settings.showSynthQuickStart = true;

    // The loop raises the progress by 0.08 a tick.
    rig.e().showQuickStartPanel();
    rig.e().runLoopTickForTests();
    // Reopening starts again from 0.3 although the progress was set to 1 earlier: 0.3 + 0.08 =
    // 0.38.
    EXPECT_NEAR (rig.e().quickStartProgress, 0.38f, 1.0e-5f);
}

TEST (EditorHints, OnboardingOnAFreshStartOnly)
{
    auto& settings = AppSettings::instance();
    // Raised before the editor is built, so that it is already on when the fresh start looks at
    // it.
    settings.showModeOnboarding = true;
    {
        EditorRig rig;
        EXPECT_TRUE (pumpUntil ([&] { return rig.e().getModeOnboarding() != nullptr; })) << "shown on a fresh start";
        EXPECT_EQ (rig.e().getModeOnboarding()->getBounds(), rig.e().getLocalBounds());
        // One choice has to reach the sketch's settings, the processor's live mode, the header
        // pill and the chosen flag, each checked below. The panel itself goes later, through the
        // message loop, hence the wait.
        rig.e().getModeOnboarding()->choose (1);
        EXPECT_EQ (rig.processor.getSketchSettings().midiOutputMode, 1);
        EXPECT_EQ (rig.processor.getMidiOutputMode(), 1);
        EXPECT_EQ (rig.e().headerButtons().pill.getLabel(), "PW: 12st");
        EXPECT_TRUE (rig.processor.outputModeChosen.load());
        EXPECT_TRUE (pumpUntil ([&] { return rig.e().getModeOnboarding() == nullptr; }));
        // Once chosen, never again.
        rig.e().showModeOnboarding();
        EXPECT_EQ (rig.e().getModeOnboarding(), nullptr);
    }
    // Raised again so that the missing panel below is down to the state load and not to a setting
    // left off.
    settings.showModeOnboarding = true;
    {
        // After a state load: not shown.
        EditorRig rig;
        juce::MemoryBlock state;
        rig.processor.getStateInformation (state);
        // The processor is given its own unchanged state, so it is the act of loading that counts,
        // not anything in the data.
        rig.processor.setStateInformation (state.getData(), (int)state.getSize());
        // Runs whatever the load posted before the panel is asked for.
        testenv::drainPostedCalls();
        rig.e().showModeOnboarding();
        EXPECT_EQ (rig.e().getModeOnboarding(), nullptr);
    }
    settings.showModeOnboarding = false;
}

TEST (EditorHints, SwitchSynthCancelledKeepsEverything)
{
    EditorRig rig;
    const auto kind = rig.processor.getSketchDocument().instrumentMode.load();
    rig.e().confirmSwitchSynth();
    ASSERT_NE (rig.e().getConfirmDialog(), nullptr);
    // Answers through the dialog's callback, as no button is clicked. The dialog goes only once
    // messages are pumped, and the test waits for that before opening the next.
    rig.e().getConfirmDialog()->onResult (false);
    EXPECT_TRUE (pumpUntil ([&] { return rig.e().getConfirmDialog() == nullptr; }));
    EXPECT_EQ (rig.processor.getSketchDocument().instrumentMode.load(), kind);
    rig.e().confirmSwitchSynth();
    rig.e().getConfirmDialog()->onResult (true);
    EXPECT_TRUE (pumpUntil ([&] { return rig.e().getConfirmDialog() == nullptr; }));
    EXPECT_EQ (rig.processor.getSketchDocument().instrumentMode.load(), 0) << "no instrument until one is chosen";
}

// The Stamp tool's line names the audition key: a key chosen in the palette shows on the next tick,
// the pointer resting where it was.
TEST (EditorHints, TheStampLineNamesANewlyChosenAuditionKeyAtOnce)
{
    auto& settings = AppSettings::instance();
    // An empty key stands for the default, which the status line shows as Shift+Space. It is set
    // again at the end because the settings outlive this test.
    settings.setStampAuditionKey ({});
    EditorRig rig;
    auto& roll = rig.e().getPianoRoll();
    roll.setTool (5);
    // The button's rectangle is read after a paint with the Stamp tool selected.
    rig.e().createComponentSnapshot (rig.e().getLocalBounds(), true, 1.0f);
    const auto button = roll.getState().auditionKeyButtonRect;
    ASSERT_FALSE (button.isEmpty());
    rig.e().runLoopTickForTests();
    ASSERT_TRUE (rig.e().getStatusMessage().contains ("Shift+Space / Hold Space")) << rig.e().getStatusMessage();

    roll.mouseMove (eventAt (roll, button.getCentre()));
    roll.mouseDown (eventAt (roll, button.getCentre()));
    roll.mouseUp (eventAt (roll, button.getCentre()));
    ASSERT_TRUE (roll.getState().auditionKeyCaptureOn) << "the button waits for a key";
    // While the button waits, the roll takes the key press as the new audition key and reports it
    // as used.
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('q', juce::ModifierKeys::altModifier, 0)));
    // Only ticks run here, with no mouse event, so the new text cannot come from the pointer
    // moving.
    for (int tick = 0; tick < 3; ++tick)
        rig.e().runLoopTickForTests();
    EXPECT_TRUE (rig.e().getStatusMessage().contains ("Alt+Q / Hold Space")) << rig.e().getStatusMessage();
    settings.setStampAuditionKey ({});
}
