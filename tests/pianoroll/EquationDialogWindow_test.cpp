// The equation dialog on the test display, keys and clicks given to its window's peer: the keys
// typed into a field and the Place or Ctrl+Return after them arrive in one batch, before the
// message loop runs again, which is when a text editor tells its listeners of new text.

#include "pianoroll/equation/EquationDialog.h"
#include "support/PostedCalls.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace quillotone;

namespace
{
    // Hands the keys to the peer one after another without running the message loop, so the
    // editor's notice of new text is still waiting when this returns.
    void typeText (juce::ComponentPeer& peer, const juce::String& text)
    {
        for (auto c : text)
            peer.handleKeyPress (juce::KeyPress ((int) c, {}, c));
    }

    // A press with the left button held, then a release at the same point 1 ms later with no
    // button, which together make a click.
    void clickAt (juce::ComponentPeer& peer, juce::Point<float> at)
    {
        const auto now = juce::Time::currentTimeMillis();
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, now + 1);
    }
} // namespace

// Each of the eight fields is tried with both ways of placing, 16 runs, and each run has its own
// dialog so that no typed value carries over.
TEST (EquationDialogWindow, PlaceAndCtrlReturnTakeTheFieldsAsTheyStandRightAfterTheLastKey)
{
    using Field = juce::TextEditor& (*) (EquationDialog&);
    using Read = double (*) (const equation::Settings&);
    // One row names a field, what is typed there and the setting it must reach. The lambdas
    // capture nothing, which lets them convert to these plain function pointers.
    struct Case
    {
        const char* name;
        Field field;
        const char* typed;
        Read read;
        double expected;
    };
    // Bars are counted from 1 and turned into beats with the 4 beats per bar set below: bar 5
    // starts at (5 - 1) * 4 = 16, and a length of 3 bars is 12. The other fields arrive as typed.
    const Case cases[] = {
        {"start bar", [] (EquationDialog& d) -> juce::TextEditor& { return d.getStartBarEditor(); }, "5",
         [] (const equation::Settings& s) { return s.startBeat; }, 16.0},
        {"length", [] (EquationDialog& d) -> juce::TextEditor& { return d.getLengthEditor(); }, "3",
         [] (const equation::Settings& s) { return s.lengthBeats; }, 12.0},
        {"mapping", [] (EquationDialog& d) -> juce::TextEditor& { return d.getMappingEditor(); }, "24",
         [] (const equation::Settings& s) { return s.spanSemitones; }, 24.0},
        {"centre", [] (EquationDialog& d) -> juce::TextEditor& { return d.getCentreEditor(); }, "72",
         [] (const equation::Settings& s) { return s.centre; }, 72.0},
        {"x from", [] (EquationDialog& d) -> juce::TextEditor& { return d.getXFromEditor(); }, "2",
         [] (const equation::Settings& s) { return s.xFrom; }, 2.0},
        {"x to", [] (EquationDialog& d) -> juce::TextEditor& { return d.getXToEditor(); }, "7",
         [] (const equation::Settings& s) { return s.xTo; }, 7.0},
        {"break", [] (EquationDialog& d) -> juce::TextEditor& { return d.getBreakEditor(); }, "5",
         [] (const equation::Settings& s) { return s.breakSemitones; }, 5.0},
        {"clip", [] (EquationDialog& d) -> juce::TextEditor& { return d.getClipEditor(); }, "30",
         [] (const equation::Settings& s) { return s.clipSemitones; }, 30.0},
    };
    for (const bool byKey : {true, false})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (byKey ? ", Ctrl+Return" : ", Place"));
            EquationDialog dialog;
            dialog.beatsPerBar = 4.0;
            dialog.moreOpen = true;
            dialog.setSize (460, 640);
            // If the default already equalled the expected value, the run would pass even with the
            // typed text ignored.
            ASSERT_NE (c.read (dialog.settings), c.expected) << "the typed value is a change";
            std::optional<equation::Settings> placed;
            // Copies the settings at the moment of placing, so a later update from the message
            // loop cannot make up for a value missing then. An empty optional means nothing was
            // placed.
            dialog.onPlace = [&] { placed = dialog.settings; };
            dialog.addToDesktop (0);
            dialog.setVisible (true);
            // The peer exists only once the dialog is on the desktop, so it is fetched after
            // addToDesktop.
            auto* peer = dialog.getPeer();
            ASSERT_NE (peer, nullptr);

            // The window is mapped a moment after it is shown; focus given before then is refused.
            auto& field = c.field (dialog);
            ASSERT_TRUE (field.isShowing());
            ASSERT_TRUE (testenv::waitFor ([&field] {
                if (!field.hasKeyboardFocus (false))
                    field.grabKeyboardFocus();
                return field.hasKeyboardFocus (false);
            }));
            ASSERT_TRUE (testenv::runPostedCalls (2)); // nothing of the opening is left to come after the keys

            typeText (*peer, c.typed);
            // Compares the whole text, so old content left beside the typed keys fails here and
            // not later as a puzzling number.
            ASSERT_EQ (field.getText(), c.typed) << "the keys replaced the field's text";
            // Nothing is checked on the picture. The field's name is in the file name, so the runs
            // do not overwrite each other's images.
            if (!byKey)
            {
                // What the dialog shows at the moment of the click, to look at.
                const auto file = testenv::tempFolder() / (std::string ("equation-typed-") + c.name + ".png");
                juce::FileOutputStream out (juce::File (file.string()));
                juce::PNGImageFormat().writeImageToStream (dialog.createComponentSnapshot (dialog.getLocalBounds()), out);
            }
            // The command modifier is Ctrl on Linux and Windows. No message loop runs between the
            // last typed key and this one.
            if (byKey)
                peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::commandModifier, 0));
            else
                clickAt (*peer, dialog.getPlaceButton().getBounds().toFloat().getCentre());

            // The centre field is the exception for the key only; its Place run goes on to the
            // checks below and expects 72.
            if (byKey && std::string (c.name) == "centre")
            {
                EXPECT_FALSE (placed.has_value()) << "Ctrl+Return in the centre field does not place";
                continue;
            }
            // Has to stop the test on failure, because the next line dereferences the optional.
            ASSERT_TRUE (placed.has_value());
            EXPECT_DOUBLE_EQ (c.read (*placed), c.expected);
        }
}
