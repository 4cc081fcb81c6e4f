// The editor window in-process: construction, sizing, header fit results, painting snapshots.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "ui/PlatformWindowing.h"
#include "processor/ProcessorRecords.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include "editor/FakeWindowing.h"
#include "ui/StyleDrawing.h"
#include "ui/UiScale.h"
#include "support/TestEnvironment.h"
#include "support/MessagePump.h"
#include "support/TimerTicks.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    juce::File snapshotFolder()
    {
        static const juce::File folder (juce::String (testenv::makeTempSubfolder ("editor-snapshots").string()));
        return folder;
    }

    juce::Image snapshot (juce::Component& c, const juce::String& name)
    {
        auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        juce::PNGImageFormat png;
        const auto file = snapshotFolder().getChildFile (name + ".png");
        juce::FileOutputStream out (file);
        if (out.openedOk())
        {
            out.setPosition (0);
            out.truncate();
            png.writeImageToStream (image, out);
        }
        return image;
    }

    // Every call posted so far has run (the editor posts its start size as it is made).
    void runPostedCalls() { ASSERT_TRUE (testenv::drainPostedCalls()); }

    // Scale and theme set for a test, put back after it.
    struct LookGuard
    {
        AppSettings& s = AppSettings::instance();
        int uiScale = s.uiScale, plugin = s.uiScalePlugin;
        bool inPlugin = s.isPluginInstance, dismissed = s.pillCalloutDismissed, scope = s.headerScopeShown;
        int theme = ThemeRegistry::instance().current;
        void set (int percent, int themeIndex)
        {
            // The processor decides the context; the same choice in both gives the percent.
            s.uiScale = percent;
            s.uiScalePlugin = percent;
            ThemeRegistry::instance().setCurrent (themeIndex);
        }
        ~LookGuard()
        {
            s.uiScale = uiScale;
            s.uiScalePlugin = plugin;
            s.isPluginInstance = inPlugin;
            s.pillCalloutDismissed = dismissed;
            s.headerScopeShown = scope;
            ThemeRegistry::instance().setCurrent (theme);
        }
    };

    // An editor of a fixed size, painted after its header has measured itself once.
    struct EditorRig
    {
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        EditorRig (int w, int h)
        {
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            runPostedCalls(); // the posted start size first
            editor->setSize (w, h);
            juce::Image scratch (juce::Image::ARGB, w, h, true);
            juce::Graphics g (scratch);
            editor->paintEntireComponent (g, true);
            runPostedCalls();
        }
    };

    juce::Colour px (const juce::Image& img, float x, float y) { return img.getPixelAt ((int)x, (int)y); }
    float lum (juce::Colour c) { return c.getBrightness(); }
} // namespace

TEST (EditorWindow, StartSizeFromSavedSizeAndDisplay)
{
    using E = QuillotoneAudioProcessorEditor;
    struct Case
    {
        int savedW, savedH;
        float s;
        std::optional<juce::Rectangle<int>> user;
        int w, h, minW, minH;
    };
    const Case cases[] = {
        {500, 300, 1.0f, std::nullopt, 600, 400, 600, 400},
        {500, 300, 1.5f, std::nullopt, 900, 600, 900, 600},
        {1600, 1000, 1.0f, juce::Rectangle<int> (0, 0, 1280, 720), 1280, 680, 600, 400},
        {1600, 1000, 1.0f, juce::Rectangle<int> (0, 0, 200, 200), 1600, 1000, 600, 400}, // too small to count
        {1600, 1000, 2.0f, juce::Rectangle<int> (0, 0, 1000, 500), 1000, 460, 1000, 460},
    };
    for (const auto& c : cases)
    {
        const auto r = E::chooseStartSize (c.savedW, c.savedH, c.s, c.user);
        EXPECT_EQ (r.width, c.w) << c.savedW << " at " << c.s;
        EXPECT_EQ (r.height, c.h) << c.savedW << " at " << c.s;
        EXPECT_EQ (r.minWidth, c.minW);
        EXPECT_EQ (r.minHeight, c.minH);
    }
}

TEST (EditorWindow, ConstructionAgainstAnInjectedDisplay)
{
    LookGuard look;
    look.set (100, 0);
    FakeWindowing windowing;
    windowing.setUserArea (1280, 720);
    {
        QuillotoneAudioProcessor processor;
        processor.getSketchSettings().editorW = 1600;
        processor.getSketchSettings().editorH = 1000;
        QuillotoneAudioProcessorEditor editor (processor);
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1280, 680));
        EXPECT_FALSE (editor.hasFullscreenButton()); // a plug-in has none
        EXPECT_GT (editor.getEditorStartMs(), 0u);
        EXPECT_TRUE (editor.getPianoRoll().isVisible());
        EXPECT_EQ (&editor.getPianoRoll().getSequence(), &processor.getLiveSequence());
        EXPECT_NE (processor.getPatternBank().firstBoundPattern(), nullptr);
    }
    {
        windowing.standalone = true;
        QuillotoneAudioProcessor processor;
        QuillotoneAudioProcessorEditor editor (processor);
        EXPECT_TRUE (editor.hasFullscreenButton());
        editor.setSize (1400, 850);
        EXPECT_FALSE (editor.getHeaderPlacement().fullscreen.isEmpty());
    }
}

TEST (EditorWindow, EditorsInTurnReopenAtTheStoredSizeAndAClosedOneRunsNoPostedStep)
{
    LookGuard look;
    look.set (100, 0);
    FakeWindowing windowing;
    windowing.setUserArea (1920, 1040);
    QuillotoneAudioProcessor processor;
    for (int i = 0; i < 3; ++i)
    {
        QuillotoneAudioProcessorEditor editor (processor);
        runPostedCalls(); // the posted start size first
        if (i > 0)
        {
            EXPECT_EQ (editor.getWidth(), 1000 + i - 1);
            EXPECT_EQ (editor.getHeight(), 700);
        }
        editor.setSize (1000 + i, 700);
        runPostedCalls();
    }
    // A size below the floor, or the synth view, is not remembered.
    {
        QuillotoneAudioProcessorEditor editor (processor);
        runPostedCalls();
        editor.setSize (500, 300);
    }
    EXPECT_EQ (processor.getSketchSettings().editorW, 1002);

    windowing.desktopQueries = 0;
    {
        QuillotoneAudioProcessorEditor editor (processor);
    }
    runPostedCalls();
    EXPECT_EQ (windowing.desktopQueries, 0); // the posted sizing found its editor gone
    {
        QuillotoneAudioProcessorEditor editor (processor);
        const int made = windowing.desktopQueries;
        runPostedCalls();
        EXPECT_GT (windowing.desktopQueries, made); // while it lives, the same step runs
    }
}

TEST (EditorWindow, HostScaleCallsAreKeptInOrder)
{
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    editor.setScaleFactor (1.25f);
    editor.setScaleFactor (2.0f);
    editor.setScaleFactor (1.0f);
    EXPECT_EQ (editor.getHostScaleHistory(), "1.250 2.000 1.000 ");
}



TEST (EditorWindow, SnapshotsDarkAndLight)
{
    struct Case
    {
        int w, h, theme;
        const char* name;
    };
    const Case cases[] = {{1400, 850, 0, "dark-1400x850"}, {1400, 850, 1, "light-1400x850"},
                          {640, 400, 0, "dark-640x400"},   {640, 400, 1, "light-640x400"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LookGuard look;
        look.set (100, c.theme);
        look.s.pillCalloutDismissed = false;
        look.s.headerScopeShown = true;
        EditorRig rig (c.w, c.h);
        auto& e = *rig.editor;
        const auto img = snapshot (e, c.name);
        const auto topBar = juce::Colour (themeTopBarColour (PianoColors::currentTheme()));
        const bool light = isArgbLight (topBar.getARGB());
        ASSERT_EQ (light, c.theme == 1);

        EXPECT_EQ (px (img, 0, 0).getARGB(), 0xFF01030Au);
        // The header's gradient runs from the lightened top bar colour to the darkened one.
        const auto top = px (img, 5, 3), bottom = px (img, 5, 46);
        const juce::Colour wantTop (lightenArgb (topBar.getARGB(), 0.97276264)), wantBottom (darkenArgb (topBar.getARGB(), 0.95969284));
        EXPECT_NEAR (top.getRed(), wantTop.getRed(), 2);
        EXPECT_NEAR (bottom.getGreen(), wantBottom.getGreen(), 2);
        EXPECT_NE (top, bottom);
        // Below the header: the roll's playback bar, shaded from the theme's toolbar colour.
        const auto& theme = PianoColors::currentTheme();
        const juce::Colour barBase (theme.toolbarBg != 0 ? theme.toolbarBg : themeBackground (theme));
        const auto barPixel = px (img, (float)c.w / 2, 52);
        EXPECT_NEAR (barPixel.getRed(), barBase.getRed(), 12) << barPixel.toDisplayString (true);
        EXPECT_NEAR (barPixel.getGreen(), barBase.getGreen(), 12) << barPixel.toDisplayString (true);
        EXPECT_NEAR (barPixel.getBlue(), barBase.getBlue(), 12) << barPixel.toDisplayString (true);

        // Shadows under the header buttons only on a dark header.
        const auto file = e.getHeaderPlacement().file;
        const auto under = px (img, (float)file.getCentreX(), (float)file.getBottom() + 1);
        const auto plain = px (img, 5, (float)file.getBottom() + 1);
        if (light)
            EXPECT_EQ (under, plain);
        else
            EXPECT_LT (lum (under), lum (plain));

        // Five separators in the transport group, at the buttons' edges.
        const auto t = e.getTransportGroup();
        const float midY = t.getCentreY();
        int separators = 0;
        const auto& hp = e.getHeaderPlacement();
        for (int x : {(int)(t.getX() + 0.5f) + hp.sound.getWidth(), hp.play.getRight(), hp.mic.getRight(), hp.record.getRight(),
                      hp.metronome.getRight()})
            if (lum (px (img, (float)x, midY)) > lum (px (img, (float)x + 3, midY)) + 0.02f)
                ++separators;
        EXPECT_EQ (separators, 5);

        // The mode label: amber on dark, near-black on light.
        int chip = 0;
        const auto logo = e.getLogoArea();
        for (int y = 24; y < 44; ++y)
            for (int x = (int)logo.getRight(); x < (int)logo.getRight() + 80; ++x)
            {
                const auto p = img.getPixelAt (x, y);
                if (light ? (p.getBrightness() < 0.5f && std::abs (p.getRed() - p.getBlue()) < 6)
                          : (p.getRed() > p.getBlue() + 60 && p.getGreen() > p.getBlue() + 30))
                    ++chip;
            }
        const auto& layout = e.getHeaderLayout();
        if (layout.brandShown && layout.brandWide)
        {
            EXPECT_GT (chip, 1);
        }
        else
        {
            EXPECT_EQ (c.w, 640);
            EXPECT_TRUE (e.getLogoArea().isEmpty() || !layout.brandShown);
        }

        // The callout needs 125 px of room beside the pill.
        EXPECT_EQ (!e.getCalloutArea().isEmpty(), c.w == 1400);
    }
}

TEST (EditorWindow, StatusDotAndHiddenBrand)
{
    for (int theme : {0, 1})
    {
        LookGuard look;
        look.set (100, theme);
        look.s.pillCalloutDismissed = true;
        look.s.headerScopeShown = false;
        EditorRig rig (1400, 850);
        auto& e = *rig.editor;
        const auto img = snapshot (e, theme == 0 ? "status-dark" : "status-light");
        const auto topBar = juce::Colour (themeTopBarColour (PianoColors::currentTheme()));
        const auto [text, colour] = e.statusIndicator (true);
        EXPECT_EQ (text, "IDLE");
        const auto dot = ensureReadableTextColour (colour, topBar);
        const float bw = e.getHeaderLayout().brandWidth;
        EXPECT_EQ (px (img, bw + 3, 24 + 1).getARGB(), dot.getARGB());
        EXPECT_TRUE (e.getCalloutArea().isEmpty());
    }
    LookGuard look;
    look.set (100, 0);
    EditorRig rig (330, 400);
    EXPECT_FALSE (rig.editor->getHeaderLayout().brandShown);
    EXPECT_TRUE (rig.editor->getLogoArea().isEmpty());
    snapshot (*rig.editor, "narrow-330");
}

TEST (EditorWindow, ScaledHeader)
{
    LookGuard look;
    look.set (150, 0);
    EditorRig rig (2100, 1275);
    auto& e = *rig.editor;
    EXPECT_EQ (e.getPianoRoll().getY(), 72);
    EXPECT_EQ (e.getHeaderPlacement().settings.getHeight(), 42);
    snapshot (e, "dark-150");
}

TEST (EditorWindow, LogoOpensTheConfiguredAddressOnly)
{
    LookGuard look;
    look.set (100, 0);
    EditorRig rig (1400, 850);
    auto& e = *rig.editor;
    std::vector<juce::String> opened;
    e.openLink = [&] (const juce::URL& url) { opened.push_back (url.toString (false)); };
    const auto logo = e.getLogoArea();
    ASSERT_FALSE (logo.isEmpty());
    auto click = [&] (juce::Point<float> p)
    {
        const juce::MouseEvent ev (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(), 1.0f, 0, 0, 0, 0, &e, &e,
                                   juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
        e.mouseDown (ev);
    };
    auto& settings = AppSettings::instance();
    const auto before = settings.productPageUrl;
    settings.productPageUrl = {};
    click (logo.getCentre());
    EXPECT_TRUE (opened.empty()); // empty by default: nothing opens
    settings.productPageUrl = "file:///etc/passwd";
    click (logo.getCentre());
    EXPECT_TRUE (opened.empty()); // only web addresses
    settings.productPageUrl = "https://example.org/quillotone";
    click ({logo.getRight() + 40, logo.getCentreY()});
    EXPECT_TRUE (opened.empty());
    click (logo.getCentre());
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], "https://example.org/quillotone");
    settings.productPageUrl = before;
}

TEST (EditorWindow, RowsBelowTheHeader)
{
    using E = QuillotoneAudioProcessorEditor;
    struct Case
    {
        int tracks, remaining;
        float s;
        int expected;
    };
    for (const auto& c : {Case {8, 800, 1.0f, 168}, Case {0, 800, 1.0f, 64}, Case {3, 800, 1.0f, 96}, Case {8, 800, 1.5f, 252},
                          Case {8, 200, 1.0f, 100}, Case {8, 60, 1.0f, 40}, Case {8, 30, 1.0f, 30}})
        EXPECT_EQ (E::playlistStripHeight (c.tracks, c.remaining, c.s), c.expected) << c.tracks << " in " << c.remaining;

    // The floating mixer: its saved place kept inside the editor, else beside the right edge.
    EXPECT_EQ (E::mixerPanelBounds (1400, 850, 330, 400, -1, -1, 1.0f), juce::Rectangle<int> (1014, 100, 330, 400));
    EXPECT_EQ (E::mixerPanelBounds (1400, 850, 330, 400, 5000, 700, 1.0f), juce::Rectangle<int> (1070, 450, 330, 400));
    EXPECT_EQ (E::mixerPanelBounds (600, 300, 330, 400, 10, 500, 1.0f), juce::Rectangle<int> (10, 260, 330, 400));

    // A window lower than the header: the header takes it all, the roll nothing.
    LookGuard look;
    look.set (100, 0);
    EditorRig rig (800, 30);
    EXPECT_EQ (rig.editor->getPianoRoll().getHeight(), 0);
    EXPECT_EQ (rig.editor->getPianoRoll().getY(), 30);
}

TEST (EditorWindow, PluginScaleFitsTheDisplay)
{
    struct Case
    {
        int w, h, fit, automatic;
    };
    for (const auto& c : {Case {1600, 900, 100, 100}, Case {1280, 800, 75, 75}, Case {3840, 2160, 200, 125}, Case {150, 900, 100, 100}})
    {
        const int fit = quillotone::largestFittingPluginScale (c.w, c.h);
        EXPECT_EQ (fit, c.fit) << c.w << "x" << c.h;
        EXPECT_EQ (quillotone::defaultPluginScale (fit, 125), c.automatic) << c.w << "x" << c.h;
    }
}

TEST (EditorWindow, OpeningAnUnreadableSketchReportsUnlessQuiet)
{
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("open").string()));
    const auto junk = folder.getChildFile ("junk.qo");
    junk.replaceWithText ("not a sketch");
    auto* bar = [&]() -> StatusBar*
    {
        for (auto* c : editor.getChildren())
            if (auto* b = dynamic_cast<StatusBar*> (c))
                return b;
        return nullptr;
    }();
    ASSERT_NE (bar, nullptr);
    EXPECT_FALSE (editor.openSketchFile (junk, true));
    EXPECT_TRUE (bar->getShownText().isEmpty());
    EXPECT_FALSE (editor.openSketchFile (folder, false)); // folders are ignored without a word
    EXPECT_TRUE (bar->getShownText().isEmpty());
    EXPECT_FALSE (editor.openSketchFile (junk, false));
    EXPECT_EQ (bar->getShownText(), "Failed to read file: " + junk.getFullPathName());
}

namespace
{
    // Every device's identifier, and the receivers taken off them.
    struct RecordingInputs : StandaloneMidiInputs
    {
        juce::StringArray ids {"hw:1,0", "hw:2,0", "virtual-7"};
        std::vector<std::pair<juce::String, juce::MidiInputCallback*>> removed;
        juce::StringArray availableNames() override { return {}; }
        void enable (const juce::String&) override {}
        bool isEnabled (const juce::String&) override { return false; }
        juce::StringArray availableIdentifiers() override { return ids; }
        void removeCallback (const juce::String& id, juce::MidiInputCallback* c) override { removed.emplace_back (id, c); }
    };
} // namespace

TEST (EditorWindow, TeardownWhileTheAudioThreadRunsDetachesEverythingAndKeepsTheState)
{
    LookGuard look;
    look.set (100, 0);
    FakeWindowing windowing;
    windowing.setUserArea (1920, 1040);
    QuillotoneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    std::atomic<bool> stop {false};
    std::atomic<int> blocks {0};
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (!stop.load())
        {
            buffer.clear();
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + blocks.load() % 12, 0.5f), 3);
            processor.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    // The editors come and go while blocks are being processed.
    ASSERT_TRUE (testenv::waitFor ([&] { return blocks.load() > 0; }));
    for (int i = 0; i < 4; ++i)
    {
        auto held = std::make_shared<RecordingInputs>();
        auto& inputs = *held;
        {
            QuillotoneAudioProcessorEditor editor (processor);
            editor.midiInputsForTests = held;
            runPostedCalls();
            if (i > 0)
            {
                EXPECT_EQ (editor.getWidth(), 1000 + i - 1);
            }
            editor.setSize (1000 + i, 700);
            processor.setScopeActive (true);
            for (int t = 0; t < 5; ++t)
                editor.runLoopTickForTests();
            runPostedCalls();
        }
        EXPECT_FALSE (processor.isScopeActive());
        // The processor's MIDI receiver is off every device the system lists.
        ASSERT_EQ (inputs.removed.size(), (size_t)inputs.ids.size());
        for (size_t k = 0; k < inputs.removed.size(); ++k)
        {
            EXPECT_EQ (inputs.removed[k].first, inputs.ids[(int)k]);
            EXPECT_EQ (inputs.removed[k].second, &processor.getMidiInputPorts());
        }
    }

    // The tab and the roll's view come back in the next editor's hands.
    {
        QuillotoneAudioProcessorEditor editor (processor);
        editor.getPianoRoll().getView().zoomX = 3.5f;
        editor.getPianoRoll().getView().scrollX = 12.0f;
    }
    EXPECT_FLOAT_EQ ((float)processor.getSketchSettings().viewZoomX, 3.5f);
    EXPECT_FLOAT_EQ ((float)processor.getSketchSettings().viewScrollX, 12.0f);
    processor.getSketchSettings().uiTab = 1;
    {
        QuillotoneAudioProcessorEditor editor (processor);
        EXPECT_EQ (editor.getActiveTab(), 1);
    }
    EXPECT_EQ (processor.getSketchSettings().uiTab, 1);
    EXPECT_EQ (processor.getSketchSettings().editorW, 1003);

    stop.store (true);
    audio.join();
    EXPECT_GT (blocks.load(), 10);
    processor.releaseResources();
}

TEST (EditorWindow, APluginWritesItsWindowReportAfterFourSecondsAndTheProgramNone)
{
    LookGuard look;
    look.set (100, 0);
    auto settingsFolder = getAppDataFolder();
    const auto report = QuillotoneAudioProcessorEditor::getWindowReportFile();
    ASSERT_EQ (report.getParentDirectory(), settingsFolder);
    report.deleteFile();
    FakeWindowing windowing;
    windowing.setUserArea (1920, 1040);
    windowing.screen = {0, 0, 1920, 1040};
    QuillotoneAudioProcessor processor;
    {
        // Closed early: its delayed step goes with it. Had it run, it would have come before the
        // next editor's and written a report of its own first.
        QuillotoneAudioProcessorEditor editor (processor);
        runPostedCalls();
    }
    {
        const auto made = juce::Time::getMillisecondCounterHiRes();
        QuillotoneAudioProcessorEditor editor (processor);
        runPostedCalls(); // the posted start size first
        editor.setSize (1100, 720);
        editor.setScaleFactor (1.25f);
        // The report is looked for as often as the loop turns, so the first one seen is the first
        // written, and when.
        juce::String text;
        ASSERT_TRUE (testenv::waitFor ([&] {
            juce::MemoryBlock bytes;
            if (!report.existsAsFile() || !report.loadFileAsData (bytes) || bytes.getSize() == 0)
                return false;
            text = juce::String (static_cast<const char*> (bytes.getData()), bytes.getSize());
            return true;
        }, 10000));
        const double seenAfterMs = juce::Time::getMillisecondCounterHiRes() - made;
        // The framework's timer thread counts a new timer's time from its own last wake, so on a
        // loaded machine the call may come a few hundred milliseconds early; never seconds.
        EXPECT_GE (seenAfterMs, 3500.0) << "four seconds in, not before";
        EXPECT_TRUE (text.contains ("editor 1100x720")) << text;
        EXPECT_TRUE (text.contains ("\r\nhost_fit none\r\nhost_scale_calls 1.250 ")) << text;
        // Every line break is CR LF.
        EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);
        EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\r'), -1);
        EXPECT_TRUE (report.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.tmp*").isEmpty());
    }
    report.deleteFile();
    {
        windowing.standalone = true;
        QuillotoneAudioProcessorEditor editor (processor);
        // A timer started after the editor's own, of the same four seconds, ticks after it: by
        // then a report the program wrote would be there.
        ASSERT_TRUE (testenv::waitTimerTicks (4000, 1));
        EXPECT_FALSE (report.exists());
    }
}

TEST (EditorWindow, HeaderBackdropIsRedrawnOnlyWhenItsInputsChange)
{
    LookGuard look;
    look.set (100, 0);
    EditorRig rig (1400, 850);
    auto& editor = *rig.editor;
    juce::Image image (juce::Image::ARGB, 1400, 850, true);
    auto paint = [&]
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    };
    paint();
    const int settled = editor.getHeaderBackdropRebuilds();
    const auto before = image.getPixelAt (1000, 44);
    paint();
    paint();
    EXPECT_EQ (editor.getHeaderBackdropRebuilds(), settled);
    EXPECT_EQ (image.getPixelAt (1000, 44), before);

    // A light theme, a new width and a doubled pixel scale each draw it anew.
    ThemeRegistry::instance().setCurrent (1);
    paint();
    EXPECT_EQ (editor.getHeaderBackdropRebuilds(), settled + 1);
    EXPECT_NE (image.getPixelAt (1000, 44), before);
    editor.setSize (1300, 850);
    paint();
    EXPECT_GT (editor.getHeaderBackdropRebuilds(), settled + 1);
    const int afterResize = editor.getHeaderBackdropRebuilds();
    juce::Image doubled (juce::Image::ARGB, 2600, 1700, true);
    {
        juce::Graphics g (doubled);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        editor.paintEntireComponent (g, true);
    }
    EXPECT_EQ (editor.getHeaderBackdropRebuilds(), afterResize + 1);
}

TEST (EditorFullscreen, LeavingRestoresTheSavedBoundsOnlyWhenTheyFitTheUserArea)
{
    const juce::Rectangle<int> user (0, 0, 1920, 1040);
    struct Case
    {
        juce::Rectangle<int> saved, expected;
    };
    for (const auto& c : {Case {{}, {320, 90, 1280, 860}},                        // none saved: the default size, centred
                          Case {{10, 20, 1900, 1000}, {10, 20, 1900, 1000}},      // fits with room to spare
                          Case {{10, 20, 1915, 1000}, {320, 90, 1280, 860}},      // 1915 is not below 1920 - 8
                          Case {{1500, 900, 800, 600}, {1120, 440, 800, 600}}})  // kept inside the area
        EXPECT_EQ (QuillotoneAudioProcessorEditor::windowedBoundsAfterFullscreen (c.saved, user), c.expected) << c.saved.toString();
    // A small display: the default size shrinks with it.
    EXPECT_EQ (QuillotoneAudioProcessorEditor::windowedBoundsAfterFullscreen ({}, {0, 0, 1000, 700}),
               juce::Rectangle<int> (60, 60, 880, 580));
}

TEST (EditorFullscreen, F11TheMenuAndEscapeCoverTheDisplayAndGiveTheWindowBack)
{
    LookGuard look;
    look.set (100, 0);
    FakeWindowing windowing;
    windowing.standalone = true;
    windowing.display = PlatformWindowing::DisplayAreas {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    juce::DocumentWindow window ("Quillotone", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    window.setResizable (true, false);
    window.setContentNonOwned (&editor, true);
    // The editor's start first: its posted start size and its first tick, which gives a standalone
    // window the system's title bar once (a tick left for later would change the window's size in
    // the middle of what is checked here).
    ASSERT_TRUE (testenv::waitFor ([&] { return window.isUsingNativeTitleBar(); }));
    window.setBounds (100, 80, 1300, 860);
    const auto windowed = window.getBounds();
    const int titleBar = window.getTitleBarHeight();

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F11Key)));
    EXPECT_TRUE (editor.isFullscreenOn());
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 1922, 1082)); // one pixel past every edge, never negative
    EXPECT_EQ (window.getTitleBarHeight(), 0);
    EXPECT_FALSE (window.isUsingNativeTitleBar()) << "no frame of the system's either";
    EXPECT_FALSE (window.isResizable());
    EXPECT_GE (editor.getConstrainer()->getMaximumWidth(), 1920 + 64);
    // The roll's preferences see and use the same switch.
    auto& hooks = editor.getPianoRoll().getHooks();
    ASSERT_TRUE (hooks.isFullscreenQuery != nullptr && hooks.onToggleFullscreen != nullptr);
    EXPECT_TRUE (hooks.isFullscreenQuery());

    // Escape leaves only while full screen.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor.isFullscreenOn());
    EXPECT_EQ (window.getBounds(), windowed);
    EXPECT_EQ (window.getTitleBarHeight(), titleBar);
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isResizable());
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

    // The gear menu's item and the roll's row toggle the same state; Escape on the roll leaves too.
    editor.settingsMenuResult (8);
    EXPECT_TRUE (editor.isFullscreenOn());
    EXPECT_TRUE (editor.getPianoRoll().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor.isFullscreenOn());
    editor.settingsMenuResult (8);
    EXPECT_TRUE (editor.isFullscreenOn());
    hooks.onToggleFullscreen();
    EXPECT_FALSE (editor.isFullscreenOn());
    // The bounds set once more after the frame came back, and still the windowed ones.
    runPostedCalls();
    EXPECT_EQ (window.getBounds(), windowed);
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    window.clearContentComponent();
}

TEST (EditorFullscreen, APlugInHasNoSwitch)
{
    LookGuard look;
    look.set (100, 0);
    FakeWindowing windowing;
    windowing.standalone = false;
    windowing.setUserArea (1920, 1040);
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    juce::DocumentWindow window ("Host", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    window.setContentNonOwned (&editor, true);
    window.setBounds (100, 80, 1300, 860);
    const auto before = window.getBounds();
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F11Key)));
    EXPECT_FALSE (editor.isFullscreenOn());
    EXPECT_EQ (window.getBounds(), before);
    EXPECT_EQ (editor.getPianoRoll().getHooks().onToggleFullscreen, nullptr);
    window.clearContentComponent();
}
