// The setup guide and the release notes over the editor: steps from the guide text, every way out,
// and the editor's slots that show and close them.
#include "dialogs/MpeGuideDialog.h"
#include "dialogs/WhatsNewDialog.h"
#include "editor/EditorRig.h"
#include "services/WhatsNewStore.h"
#include "settings/AppSettings.h"

#include "editor/Scale100.h"

#include <gtest/gtest.h>

using edtest::Scale100;

namespace
{
    // Builds a left-button press at p, in c's own coordinates, with c as both the event's
    // component and its originator. The tests hand it straight to mouseDown, so no real mouse or
    // window takes part.
    juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
    }

    // The old picture is deleted first because a juce::FileOutputStream on an existing file starts
    // writing at its end: without the delete, a second run would append to the first run's PNG.
    // Nothing is asserted about the picture; it is there to be looked at.
    void savePng (const juce::Image& image, const juce::String& name)
    {
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
} // namespace

TEST (MpeGuideDialog, StepsFromTheGuideText)
{
    // Character 31 is the ASCII unit separator. Where it occurs in the text it takes over from the
    // comma as the divider, so a step may then hold commas of its own.
    const juce::String unit = juce::String::charToString ((juce::juce_wchar) 31);
    struct Case
    {
        const char* name;
        juce::String text;
        juce::StringArray steps;
        bool pitchWheel;
    };
    // Steps are trimmed and blank ones dropped, so "  Enable MPE ,   , Set range to 48 " gives
    // two. A first step that starts with "No MPE" makes it a pitch wheel guide: with "basic MIDI
    // only" or "(Original)" in what follows, two fixed steps stand in for the text, otherwise the
    // text's own steps stay. When no step would be left, the whole text is the one step,
    // untrimmed, and an empty text gives one empty step.
    const Case cases[] = {
        {"commas, a blank middle", "  Enable MPE ,   , Set range to 48 ", {"Enable MPE", "Set range to 48"}, false},
        {"unit separator keeps commas", "Open settings, then MIDI" + unit + " Bend 48", {"Open settings, then MIDI", "Bend 48"}, false},
        {"no MPE, basic MIDI only",
         "No MPE, basic MIDI only, ignored step",
         {"Switch to Pitchwheel mode in MIDI Settings", "Set the plugin's pitch bend range to match Quillotone's Pitch Wheel range"},
         true},
        {"no MPE, an original synth", "No MPE,Foo (Original)",
         {"Switch to Pitchwheel mode in MIDI Settings", "Set the plugin's pitch bend range to match Quillotone's Pitch Wheel range"},
         true},
        {"no MPE with its own steps", "No MPE here,Use mono mode", {"No MPE here", "Use mono mode"}, true},
        {"nothing but blanks", " , ", {" , "}, false},
        {"empty", "", {""}, false},
    };
    for (const auto& c : cases)
    {
        // The trace puts the case's name into a failure message, which would otherwise point at
        // the same lines for all seven rows.
        SCOPED_TRACE (c.name);
        MpeGuideDialog dialog ("Synth", c.text);
        EXPECT_EQ (dialog.getSteps(), c.steps);
        EXPECT_EQ (dialog.isPitchWheelGuide(), c.pitchWheel);
        EXPECT_EQ (dialog.getSubtitle(), c.pitchWheel ? "PITCH WHEEL SETUP" : "MPE SETUP GUIDE");
    }
}

TEST (MpeGuideDialog, EveryWayOutClosesAndOtherKeysPassOn)
{
    Scale100 scale;
    MpeGuideDialog dialog ("Vital", "Enable MPE,Set the bend range to 48,Play");
    dialog.setSize (900, 640);
    int closes = 0;
    // The callback counts and leaves the dialog alive, so the same dialog can be left five times
    // in this test. A callback that destroyed it would end the test at the first press.
    dialog.onClose = [&] { ++closes; };
    const auto shot = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
    savePng (shot, "mpe_guide.png");

    const auto panel = dialog.getPanelBounds();
    ASSERT_FALSE (panel.isEmpty());
    EXPECT_FLOAT_EQ (panel.getWidth(), 540.0f);
    EXPECT_TRUE (panel.contains (dialog.getOkBounds()));
    EXPECT_TRUE (panel.contains (dialog.getCloseBounds()));
    // Three rows stand between the heading and OK.
    EXPECT_GT (dialog.getOkBounds().getY(), panel.getY() + 74.0f + 3 * 44.0f - 1.0f);

    // 60 below the panel's top, in the middle, is a spot with no control. A press there must be
    // swallowed, not taken for one on the backdrop.
    dialog.mouseDown (pressAt (dialog, panel.getCentre().withY (panel.getY() + 60.0f)));
    EXPECT_EQ (closes, 0) << "inside the panel on nothing";
    dialog.mouseDown (pressAt (dialog, dialog.getOkBounds().getCentre()));
    EXPECT_EQ (closes, 1);
    dialog.mouseDown (pressAt (dialog, dialog.getCloseBounds().getCentre()));
    EXPECT_EQ (closes, 2);
    dialog.mouseDown (pressAt (dialog, {4.0f, 4.0f}));
    EXPECT_EQ (closes, 3) << "the backdrop";

    // Escape and plain Return each close once, which takes the count from 3 to 5.
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (closes, 5);
    // Return with Shift held is not the plain key. The false matters as much as the unchanged
    // count: JUCE offers a key to the next component when keyPressed returns false.
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (closes, 5);
}

TEST (MpeGuideDialog, TheStripsGuidesCoverTheEditorAndCloseBackToThePlugIn)
{
    edtest::EditorRig rig (false);
    auto& e = rig.e();
    ASSERT_TRUE (e.getParamStrip().onMpeGuide != nullptr);
    // The strip's callback is called directly, as its guide button would, with the plug-in's name
    // and the guide text.
    e.getParamStrip().onMpeGuide ("Surge XT", "Open the menu,Enable MPE");
    auto* guide = dynamic_cast<MpeGuideDialog*> (e.getGuideDialog());
    ASSERT_NE (guide, nullptr);
    EXPECT_EQ (guide->getBounds(), e.getLocalBounds());
    EXPECT_EQ (guide->getSteps().size(), 2);
    // The hosted panel is hidden for as long as a guide is up; the end of the test checks that
    // closing brings it back.
    EXPECT_TRUE (e.getHostedPanel().isHiddenForModal());

    // The automation guide replaces it.
    ASSERT_TRUE (e.getParamStrip().onAutomationGuide != nullptr);
    e.getParamStrip().onAutomationGuide();
    // The slot is read again because the second guide has taken the first one's place, and the
    // earlier pointer must not be used any more.
    guide = dynamic_cast<MpeGuideDialog*> (e.getGuideDialog());
    ASSERT_NE (guide, nullptr);
    EXPECT_EQ (guide->getSteps().size(), 7);
    EXPECT_EQ (guide->getSteps()[0], "Pick a Param slot -- or let Learn take the first free one");

    guide->createComponentSnapshot (guide->getLocalBounds());
    // This press empties the editor's slot, so guide is not touched after it.
    guide->mouseDown (pressAt (*guide, guide->getOkBounds().getCentre()));
    EXPECT_EQ (e.getGuideDialog(), nullptr);
    EXPECT_FALSE (e.getHostedPanel().isHiddenForModal());
}

TEST (WhatsNewDialog, OpensOnTheNotesWithoutNewsAndEveryWayOutRecordsTheVersion)
{
    Scale100 scale;
    auto& settings = AppSettings::instance();
    // AppSettings::instance() is shared by all tests in the process. The startup setting is kept
    // here and put back in the last line, since the toggle below flips it.
    const bool startupBefore = settings.showWhatsNewOnStartup;
    edtest::EditorRig rig (false);
    auto& e = rig.e();

    struct Way
    {
        const char* name;
        std::function<void (WhatsNewDialog&)> leave;
    };
    // Each entry leaves the dialog in one way. The point (2, 2) lies outside the card, hence on
    // the backdrop.
    const Way ways[] = {
        {"Close", [] (WhatsNewDialog& d) { d.mouseDown (pressAt (d, d.getCloseButtonBounds().getCentre())); }},
        {"cross", [] (WhatsNewDialog& d) { d.mouseDown (pressAt (d, d.getCloseIconBounds().getCentre())); }},
        {"backdrop", [] (WhatsNewDialog& d) { d.mouseDown (pressAt (d, {2.0f, 2.0f})); }},
        {"Escape", [] (WhatsNewDialog& d) { EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); }},
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        // Set back to an old version on each pass. Otherwise the version recorded by the pass
        // before would satisfy the check at the end, even if this way out recorded nothing.
        settings.lastSeenWhatsNewVersion = "0.0.1";
        e.showWhatsNew (true);
        auto* dialog = dynamic_cast<WhatsNewDialog*> (e.getWhatsNewDialog());
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getBounds(), e.getLocalBounds());
        EXPECT_EQ (dialog->getActiveTab(), 1) << "no news entries: the release notes";
        // A second request while the dialog is open must neither replace nor close it: the slot
        // still holds the same object.
        e.showWhatsNew (true);
        EXPECT_EQ (e.getWhatsNewDialog(), dialog) << "one at a time";

        dialog->mouseDown (pressAt (*dialog, dialog->getPanelBounds().getCentre()));
        ASSERT_EQ (e.getWhatsNewDialog(), dialog) << "inside the card on nothing";
        // From here on the dialog may be gone, so the checks go through the editor's slot and the
        // settings, not through the pointer.
        way.leave (*dialog);
        EXPECT_EQ (e.getWhatsNewDialog(), nullptr);
        EXPECT_EQ (settings.lastSeenWhatsNewVersion, quillotone::whatsNewVersion);
    }

    // The tabs switch, and the box flips the startup setting.
    e.showWhatsNew (true);
    auto* dialog = dynamic_cast<WhatsNewDialog*> (e.getWhatsNewDialog());
    ASSERT_NE (dialog, nullptr);
    dialog->mouseDown (pressAt (*dialog, dialog->getTabBounds (0).getCentre()));
    EXPECT_EQ (dialog->getActiveTab(), 0);
    // Read just before the press, so the check holds whichever way the setting stood at the start.
    const bool before = settings.showWhatsNewOnStartup;
    dialog->mouseDown (pressAt (*dialog, dialog->getStartupToggleBounds().getCentre()));
    EXPECT_EQ (settings.showWhatsNewOnStartup, !before);
    dialog->mouseDown (pressAt (*dialog, dialog->getTabBounds (1).getCentre()));
    savePng (e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f), "whats_new.png");
    EXPECT_EQ (dialog->getActiveTab(), 1);
    settings.showWhatsNewOnStartup = startupBefore;
}
