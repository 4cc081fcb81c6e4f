#pragma once

#include "editor/SketchOpenDialog.h"
#include "export/FileChooserRequest.h"
#include "sketch/BackgroundSave.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class AppSettings;
class QuillotoneAudioProcessor;

// The main editor's file actions for whole sketches: Open (chooser, open dialog, full or partial
// load), Save, Save As and the timed autosave, with the recent-sketch list kept. Everything that
// needs a window or the clock goes through hooks, so the actions run without one in tests.
// Message thread only.
class SketchFileActions
{
public:
    using ChooserRequest = FileChooserRequest;
    using ChooserCallback = FileChooserCallback;

    struct Hooks
    {
        // Default: the framework's asynchronous file chooser.
        ChooseFileHook chooseFile;
        // Default: the framework's asynchronous warning box.
        std::function<void (const juce::String& title, const juce::String& text)> showWarning;
        // The roll's status line and toast; default: nothing.
        std::function<void (const juce::String& text, int durationMs)> showStatus;
        std::function<void (const juce::String& title, const juce::String& subtitle)> showToast;
        // Milliseconds since 1970; default: the system clock. Autosave stamps are this time, local.
        std::function<juce::int64()> nowMs;
        // Whether a mouse button is held; default: the framework's real-time modifier state.
        std::function<bool()> mouseButtonDown;
        // The hosted plug-in editor goes out of the way while the open dialog is up.
        std::function<void()> hidePluginEditor, showPluginEditor;
        // The hosted synth's name, empty when none is loaded.
        std::function<juce::String()> hostedPluginName;
        std::function<void()> repaintRoll;
        // The interface scale the open dialog is drawn at; default 1.
        std::function<float()> interfaceScale;
        // The application-data folder; default: the program's own.
        std::function<juce::File()> appDataFolder;
    };

    // The open dialog goes over dialogParent's whole area (none: the dialog is made but not shown,
    // as in tests). The tag for untitled autosaves is drawn from tagSource.
    SketchFileActions (QuillotoneAudioProcessor& processor, AppSettings& settings, Hooks hooks = {},
                       juce::Component* dialogParent = nullptr, juce::Random tagSource = juce::Random());
    ~SketchFileActions();

    // Where the file choosers go from now on (tests answer them; empty: the framework's dialogs).
    void setChooseFile (ChooseFileHook hook) { hooks.chooseFile = std::move (hook); }

    void openSketch();
    void openSketchFile (const juce::File& file);
    void applySketchOpenChoice (int choice, const juce::MemoryBlock& bytes, const juce::String& path);
    void saveSketch();
    void saveSketchAs();
    bool writeSketchFile (const juce::File& file, bool quiet, const juce::String& revisionKind);
    void autosaveIfDue();

    // A sketch that reached the processor some other way (a file handed to the program) counts as
    // opened: current file, recent list and the autosave baseline follow it.
    void noteSketchOpened (const juce::File& file);
    // A new workspace: no file, and what is there now counts as saved (the autosave sees nothing new).
    void forgetCurrentSketch();

    // The recent sketches whose files still exist, newest first: the File menu's Open Recent.
    juce::StringArray getOpenRecentEntries() const;

    SketchOpenDialog* getOpenDialog() const noexcept { return sketchOpenDialog.get(); }
    juce::int64 getLastAutosaveCheckTime() const noexcept { return lastAutosaveCheckTime; }
    std::uint64_t getLastStoredVersion() const noexcept { return lastStoredVersion; }
    const juce::String& getAutosaveTag() const noexcept { return autosaveTag; }
    // The file the last autosave wrote (empty before the first).
    const juce::File& getLastAutosaveFile() const noexcept { return lastAutosaveFile; }
    // Autosaves encode and write on this saver's thread; every other save waits for it first.
    quillotone::BackgroundSave& getBackgroundSave() noexcept { return backgroundSave; }

private:
    juce::String currentSketchFile() const;
    void setCurrentSketchFile (const juce::String& path);
    void markSaved (std::uint64_t version);
    std::uint64_t noteVersion() const;
    void defaultChooseFile (const ChooserRequest& request, ChooserCallback callback);
    void warn (const juce::String& title, const juce::String& text);
    void status (const juce::String& text, int durationMs);

    QuillotoneAudioProcessor& processor;
    AppSettings& settings;
    Hooks hooks;
    juce::Component* dialogParent = nullptr;

    std::unique_ptr<juce::FileChooser> openFileChooser, saveFileChooser;
    std::unique_ptr<SketchOpenDialog> sketchOpenDialog, retiredDialog;
    juce::int64 lastAutosaveCheckTime = 0;
    std::uint64_t lastStoredVersion = 0;
    juce::String autosaveTag;
    juce::File lastAutosaveFile;
    quillotone::BackgroundSave backgroundSave;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SketchFileActions)
    JUCE_DECLARE_NON_COPYABLE (SketchFileActions)
};
