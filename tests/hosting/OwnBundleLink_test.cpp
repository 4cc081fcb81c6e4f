// Two instances of the program's own VST3 bundle in one host process, as a host with two tracks
// loads them: the in-tree synth host loads the built bundle twice, prepares both and shows both
// editors in windows of their own. The instances meet through the bundle's one registry, which
// this process can only see through their editors: the first one's Link panel lists the second by
// its name, and a note the second gets shows as a ghost in the first once its eye is opened.
// Positions and the expected name come from an editor of the same size made here.

#include "HostFakes.h"
#include "HostState.h"

#include "editor/FakeWindowing.h"
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "hosting/SynthHost.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "processor/SketchSettings.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    juce::File snapshotFolder()
    {
        static const juce::File folder (juce::String (testenv::makeTempSubfolder ("own-bundle-link").string()));
        return folder;
    }

    // A sketch as our processor saves it: its instance name, the Link panel's open state and notes.
    juce::MemoryBlock sketchState (const juce::String& name, bool linkPanelOpen, int notes, int lowestPitch = 60)
    {
        QuillotoneAudioProcessor source;
        source.setInstanceName (name);
        source.getSketchSettings().uiLinkPanel = linkPanelOpen;
        for (int i = 0; i < notes; ++i)
            source.getLiveSequence().addNote (lowestPitch + i, 1.0 + i, 2.0);
        juce::MemoryBlock state;
        source.getStateInformation (state);
        return state;
    }

    struct EditorWindow : juce::DocumentWindow
    {
        EditorWindow (const juce::String& title, juce::AudioProcessorEditor* editor)
            : juce::DocumentWindow (title, juce::Colours::black, 0)
        {
            setUsingNativeTitleBar (true);
            setContentNonOwned (editor, true);
            setTopLeftPosition (0, 0);
            setVisible (true);
        }
    };

    // One hosted instance of the bundle: its host, its host-side editor and the window showing it.
    struct HostedInstance
    {
        quillotone::SynthHost host;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<EditorWindow> window;

        bool load (const juce::PluginDescription& d)
        {
            host.prepareToPlay (rate, blockSize);
            juce::String error;
            juce::VST3PluginFormat format;
            auto instance = format.createInstanceFromDescription (d, rate, blockSize, error);
            return instance != nullptr && hostfakes::insert (host, instance.release(), d);
        }
        juce::AudioPluginInstance& plugin() { return *host.getPluginInstance(); }
        void setState (const juce::MemoryBlock& sketch)
        {
            const auto state = hoststate::asHostState (sketch);
            plugin().setStateInformation (state.getData(), (int) state.getSize());
        }
        bool show (const juce::String& title)
        {
            editor.reset (host.createPluginEditor());
            if (editor == nullptr)
                return false;
            window = std::make_unique<EditorWindow> (title, editor.get());
            return true;
        }
        void close()
        {
            window = nullptr;
            editor = nullptr;
        }
    };

    // The squared distance of two pictures' pixels, channel by channel, summed over a box: a box
    // whose pictures agree within a little antialiasing gives a small mean.
    double meanDifference (const juce::Image& a, juce::Point<int> inA, const juce::Image& b, juce::Point<int> inB, juce::Rectangle<int> box)
    {
        double sum = 0.0;
        for (int y = 0; y < box.getHeight(); ++y)
            for (int x = 0; x < box.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (inA.x + x, inA.y + y), q = b.getPixelAt (inB.x + x, inB.y + y);
                sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
            }
        return sum / (double) box.getWidth() / (double) box.getHeight();
    }

    // Pixels of a box that differ between two pictures by more than a rounding step.
    int differingPixels (const juce::Image& a, juce::Point<int> inA, const juce::Image& b, juce::Point<int> inB, juce::Rectangle<int> box)
    {
        int count = 0;
        for (int y = 0; y < box.getHeight(); ++y)
            for (int x = 0; x < box.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (inA.x + x, inA.y + y), q = b.getPixelAt (inB.x + x, inB.y + y);
                count += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue()) > 24 ? 1 : 0;
            }
        return count;
    }

    // Pixels in a box that differ from its top-left pixel: some when text is drawn there.
    int inkIn (const juce::Image& image, juce::Rectangle<int> box)
    {
        const auto ground = image.getPixelAt (box.getX(), box.getY());
        int ink = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                ink += std::abs (p.getRed() - ground.getRed()) + std::abs (p.getGreen() - ground.getGreen())
                               + std::abs (p.getBlue() - ground.getBlue()) > 90 ? 1 : 0;
            }
        return ink;
    }

    int distance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }
} // namespace

TEST (OwnBundleLink, TwoInstancesInOneHostSeeEachOtherInTheLinkPanelAndAsGhosts)
{
    const auto described = hoststate::describeBundle (juce::File (QUILLOTONE_OWN_VST3));
    ASSERT_TRUE (described.has_value()) << QUILLOTONE_OWN_VST3;

    const auto firstState = sketchState ("Alpha", true, 0);
    const auto secondState = sketchState ("Bravo", false, 0);

    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    HostedInstance first, second;
    ASSERT_TRUE (first.load (*described));
    ASSERT_TRUE (second.load (*described));
    first.setState (firstState);
    second.setState (secondState);
    ASSERT_TRUE (first.show ("First instance"));
    const auto window = x11.waitForWindow ("First instance", getpid(), testenv::waitCeilingMs, [] { testenv::pumpFor (20); });
    ASSERT_NE (window, 0u) << "the first editor's window is on screen";
    ASSERT_TRUE (second.show ("Second instance"));
    ASSERT_NE (x11.waitForWindow ("Second instance", getpid(), testenv::waitCeilingMs, [] { testenv::pumpFor (20); }), 0u);
    x11.raise (window);

    // The same editor made here, with an instance of the same names beside it.
    FakeWindowing windowing;
    windowing.setUserArea (1920, 1040);
    QuillotoneAudioProcessor twin, twinOther;
    twin.setStateInformation (firstState.getData(), (int) firstState.getSize());
    twinOther.setStateInformation (secondState.getData(), (int) secondState.getSize());
    QuillotoneAudioProcessorEditor twinEditor (twin);
    twinEditor.setSize (first.editor->getWidth(), first.editor->getHeight());
    const auto paintTwin = [&]
    {
        juce::Image picture;
        for (int i = 0; i < 2; ++i)
        {
            picture = twinEditor.createComponentSnapshot (twinEditor.getLocalBounds(), true, 1.0f);
            testenv::drainPostedCalls();
        }
        return picture;
    };
    auto twinPicture = paintTwin();
    auto& roll = twinEditor.getPianoRoll();
    const auto inEditor = [&] (juce::Rectangle<float> r) { return twinEditor.getLocalArea (&roll, r).toNearestInt(); };
    // Where the note the second instance gets later will show, read from the view as it was
    // painted: the editor made here is never on screen, and a slow build lets it rearrange its rows
    // later, which the hosted editor on screen does not.
    const auto& view = roll.getView();
    const auto area = view.getNoteArea();
    // The row in the middle of the note area.
    int pitch = 0;
    for (int p = 1; p < 128; ++p)
        if (std::abs (view.noteNumberToY (p) - (area[1] + area[3] * 0.5f)) < std::abs (view.noteNumberToY (pitch) - (area[1] + area[3] * 0.5f)))
            pitch = p;
    ASSERT_TRUE (juce::Rectangle<float> (area[0], area[1], area[2], area[3]).contains (view.beatToX (1.5), view.noteNumberToY (pitch)))
        << "the note's place is in view";
    // The middle of the note's span, over the note area's whole height: the rows of the editor on
    // screen may lie otherwise than this one's, which is never shown, and only the columns are sure.
    const float rowHeight = view.getRowHeight();
    const auto noteBoxInEditor = inEditor ({view.beatToX (1.25), area[1], view.beatToX (2.75) - view.beatToX (1.25), area[3]});
    const auto& link = roll.getPanels().link;
    ASSERT_TRUE (roll.getPanels().linkPanelOpen) << "the saved open state opens the panel";
    ASSERT_FLOAT_EQ (link.bounds.getHeight(), 96.0f + 60.0f) << "one other instance listed here";
    const auto panel = inEditor (link.bounds);
    const auto nameBox = inEditor ({link.bounds.getX() + 56.0f, link.bounds.getY() + 86.0f, 150.0f, 16.0f});
    const auto dot = inEditor ({link.bounds.getX() + 42.0f, link.bounds.getY() + 90.0f, 8.0f, 8.0f}).getCentre();

    // Where the hosted editor's content lies in the window's picture.
    const auto windowOnScreen = x11.screenBounds (window);
    const auto origin = first.editor->getScreenPosition() - windowOnScreen.getPosition();
    const auto capture = [&] { return x11.capture (window); };
    const auto show = [&] (juce::Point<int> inEditorPoint) { return windowOnScreen.getPosition() + origin + inEditorPoint; };

    // The panel as the first editor draws it: one row, the second's name on it as drawn here.
    juce::Image shot;
    const bool listed = testenv::waitFor (
        [&]
        {
            shot = capture();
            return shot.isValid() && differingPixels (shot, origin + nameBox.getPosition(), twinPicture, nameBox.getPosition(), nameBox.withZeroOrigin()) <= 2;
        },
        [&]
        {
            x11.wake (window);
            testenv::pumpFor (30);
        });
    testenv::X11Session::savePng (shot, snapshotFolder().getChildFile ("first-listing-second.png"));
    testenv::X11Session::savePng (twinPicture, snapshotFolder().getChildFile ("twin.png"));
    EXPECT_TRUE (listed) << "the first instance's Link panel shows the second's name where this editor does; "
                         << differingPixels (shot, origin + nameBox.getPosition(), twinPicture, nameBox.getPosition(), nameBox.withZeroOrigin())
                         << " pixels differ";
    EXPECT_GT (inkIn (shot, nameBox + origin), 20) << "there is a name on the row";
    EXPECT_LT (meanDifference (shot, origin + panel.getPosition(), twinPicture, panel.getPosition(), panel.withZeroOrigin()), 12.0)
        << "the whole panel, as drawn here for one other instance";

    // A click on the row opens its eye; the dot takes the second instance's full colour.
    x11.movePointer (show (nameBox.getCentre()));
    x11.click();
    juce::Colour secondColour;
    const bool opened = testenv::waitFor (
        [&]
        {
            shot = capture();
            secondColour = shot.getPixelAt (origin.x + dot.x, origin.y + dot.y);
            return secondColour.getSaturation() > 0.4f && distance (secondColour, shot.getPixelAt (origin.x + dot.x - 8, origin.y + dot.y)) > 120;
        },
        [&]
        {
            x11.wake (window);
            testenv::pumpFor (30);
        });
    testenv::X11Session::savePng (shot, snapshotFolder().getChildFile ("eye-opened.png"));
    ASSERT_TRUE (opened) << "the row's dot in the second instance's colour, " << secondColour.toString();

    // A note arrives in the second instance: its ghost shows in the first one's note area.
    const auto secondWithNotes = sketchState ("Bravo", false, 1, pitch);
    const auto noteBox = noteBoxInEditor + origin;
    const auto before = capture();
    // Pixels of the box that moved from the picture before towards the second instance's colour.
    const auto ghostPixels = [&] (const juce::Image& image)
    {
        int count = 0;
        for (int y = noteBox.getY(); y < noteBox.getBottom(); ++y)
            for (int x = noteBox.getX(); x < noteBox.getRight(); ++x)
            {
                const auto was = before.getPixelAt (x, y), is = image.getPixelAt (x, y);
                count += distance (is, was) >= 6 && distance (is, secondColour) < distance (was, secondColour) ? 1 : 0;
            }
        return count;
    };
    // At least half of one row across the middle of the note.
    const int enough = noteBox.getWidth() * (int) rowHeight / 2;
    second.setState (secondWithNotes);
    int ghosted = 0;
    const bool shown = testenv::waitFor (
        [&]
        {
            shot = capture();
            ghosted = ghostPixels (shot);
            return ghosted >= enough;
        },
        [&]
        {
            x11.wake (window);
            testenv::pumpFor (30);
        });
    testenv::X11Session::savePng (shot, snapshotFolder().getChildFile ("ghost.png"));
    EXPECT_TRUE (shown) << ghosted << " of " << enough << " pixels moved towards " << secondColour.toString();

    second.close();
    first.close();
}
