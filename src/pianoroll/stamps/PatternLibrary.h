#pragma once

#include "pianoroll/stamps/PatternBrowser.h"
#include "pianoroll/stamps/SaveStampForm.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PianoRollEditor;

// What the roll keeps for saved patterns: the Patterns tab's search, tag filter and selection (the
// scroll is the wheel's, mouse.stampWheel), its search field, and the Save as Pattern form's pending
// stamp, name, tags, name field and failure text. The roll owns one in its plumbing; the operations
// are members of the roll (stamps/PatternLibrary.cpp). Message thread.
namespace quillotone
{
    struct PatternLibraryState
    {
        int selectedStampIndex = -1;
        juce::String searchText, tagFilter;
        std::unique_ptr<juce::TextEditor> searchEditor; // "stampSearch", while the browser shows
        patternbrowser::Layout browser;                  // as last painted (empty area: not shown)
        juce::String ghostLabel;                         // the pattern ghost's label as last painted
        juce::Rectangle<float> ghostLabelBox;            // (empty: no ghost)

        Stamp pendingStamp;
        juce::String pendingName;
        juce::StringArray pendingTags;
        std::unique_ptr<juce::TextEditor> nameEditor; // "stampName", exactly while the form is open
        saveform::Layout form;                         // as last painted
        juce::String formError;                        // a failed save's message, shown in the form

        // Opens a folder in the system's file browser (tests replace it).
        std::function<void (const juce::File&)> revealFolder = [] (const juce::File& f) { f.revealToUser(); };
    };

    inline constexpr int patternCardRename = 1, patternCardEditTags = 2, patternCardDelete = 3;
    // How long a failed rename or retag is shown.
    inline constexpr int patternEditFailureMs = 4000;

    // The "Add Tag" prompt's answer: trimmed, appended unless empty (duplicates allowed). The
    // browser's panel files tags in lower case; the Save as Pattern form keeps them as typed.
    enum class TagPromptPanel
    {
        saveForm,
        browser
    };
    bool addDraftTagFromPrompt (juce::StringArray& draftTags, const juce::String& text, TagPromptPanel);

    // Installs "Save as Pattern" among the roll's commands.
    void installPatternLibrary (PianoRollEditor&);

    // A key that reaches the roll while the Save as Pattern form is up: the form's, never a roll
    // command's behind it. Return saves, Escape closes, any other key goes to the name field, which
    // takes the focus (a menu's close can hand the focus back to the roll after the form took it).
    // False while the form is closed.
    bool saveStampFormKey (PianoRollEditor&, const juce::KeyPress&);
} // namespace quillotone
