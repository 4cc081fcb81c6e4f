// The editor window in-process: construction, sizing, header fit results, painting snapshots.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/styles/PlatformWindowing.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include "editor/FakeWindowing.h"
#include "editor/styles/StyleDrawing.h"
#include "editor/styles/UiScale.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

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

    void pump (int ms = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    // Scale and theme set for a test, put back after it.
    struct LookGuard
    {
        AppSettings& s = AppSettings::instance();
        int uiScale = s.uiScale, plugin = s.uiScalePlugin;
        bool inPlugin = s.isPluginInstance, dismissed = s.pillCalloutDismissed, scope = s.headerScopeShown;
        int theme = ThemeRegistry::instance().current;
        void set (int percent, int themeIndex)
        {
            s.isPluginInstance = false;
            s.uiScale = percent;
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
            editor->setSize (w, h);
            pump();
            juce::Image scratch (juce::Image::ARGB, w, h, true);
            juce::Graphics g (scratch);
            editor->paintEntireComponent (g, true);
            pump();
        }
    };

    juce::uint32 px (const juce::Image& img, float x, float y) { return img.getPixelAt ((int)x, (int)y).getARGB(); }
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
        pump(); // the posted start size first
        if (i > 0)
        {
            EXPECT_EQ (editor.getWidth(), 1000 + i - 1);
            EXPECT_EQ (editor.getHeight(), 700);
        }
        editor.setSize (1000 + i, 700);
        pump();
    }
    // A size below the floor, or the synth view, is not remembered.
    {
        QuillotoneAudioProcessorEditor editor (processor);
        pump();
        editor.setSize (500, 300);
    }
    EXPECT_EQ (processor.getSketchSettings().editorW, 1002);

    windowing.desktopQueries = 0;
    {
        QuillotoneAudioProcessorEditor editor (processor);
    }
    pump (100);
    EXPECT_EQ (windowing.desktopQueries, 0); // the posted sizing found its editor gone
    {
        QuillotoneAudioProcessorEditor editor (processor);
        pump (100);
        EXPECT_GT (windowing.desktopQueries, 0); // while it lives, the same step runs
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


