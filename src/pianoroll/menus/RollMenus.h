#pragma once

#include "model/NoteData.h"
#include "model/NoteSequence.h"
#include "pianoroll/core/RollContext.h"
#include "pianoroll/keys/NoteKeys.h"
#include "pianoroll/menus/MenuEntries.h"
#include "pianoroll/menus/NotePops.h"
#include "pianoroll/panels/NoteDesignerState.h"

#include <functional>
#include <memory>
#include <vector>

class PianoRollEditor;

namespace quillotone
{
    // A one-field prompt: title, message, a labelled text field and a confirm button beside Cancel.
    // onConfirm gets the field's text; Cancel calls nothing.
    struct ConfirmRequest
    {
        juce::String title, message, fieldLabel, initialText, confirmText;
        std::function<void (const juce::String& text)> onConfirm;
    };

    // The menus' own state and hooks: the presenter, the prompt, the delete pops, the design panel's
    // load and the chop-rhythm writer. Owned by the roll; message thread.
    struct RollMenus
    {
        menus::MenuPresenter presenter;                         // unset: showMenuAsync
        std::function<void (const ConfirmRequest&)> confirmDialog; // unset: an AlertWindow, asynchronously
        // A yes/no question (title, message, confirm text; the answer) and a warning; unset: alert windows.
        std::function<void (const juce::String&, const juce::String&, const juce::String&, std::function<void (bool)>)> question;
        std::function<void (const juce::String& title, const juce::String& text)> warning;
        NotePops pops;
        NoteDesignerState design; // the note designer (open while the panels' colourPickerOpen)
        juce::Colour themeNoteColour { 0xFF22C55E };
        std::unique_ptr<juce::Timer> popTimer; // the 16 ms pop timer, made on the first pop
        std::function<bool()> isShowing;        // unset: the roll's own isShowing (tests pretend)
        bool ccPointsFollowNotes = false;        // CC points of the active lane move with stretched notes
        double pitchClipboard = -1.0;            // the copied pitch of the pitch point and note menus (MIDI), negative: none
        int lastOutputChannel = 0;               // the note menu's last chosen output channel (0 Auto)
        // The pitch points the next range-taking entry point ("LFO on Range", "Chop on Range") opens on.
        struct PointRange
        {
            int noteId = -1, first = -1, last = -1;
        } entryRange;

        // The theme's note design last applied (the first sync only records it) and the stored
        // default design new notes receive while customDefaultDesign is set.
        juce::String noteDesignSignature;
        // The theme fields the note design comes from, as last looked at: the tick compares them
        // without allocating and syncs only when they moved.
        struct ThemeNoteFields
        {
            bool valid = false, gradient = true;
            std::uint32_t top = 0, note = 0;
            std::vector<ColourStop> stops;
        } themeSeen;
        std::uint32_t themeNoteColourA = 0, themeNoteColourB = 0;
        struct DefaultDesign
        {
            bool custom = false;
            std::uint32_t colourA = 0xFF22C55E, colourB = 0xFF16A34A;
            bool gradient = false;
            std::vector<ColourStop> stops;
            float lineWidth = -1.0f;
            bool pointColourOn = false;
            std::uint32_t pointColour = 0xFFFBBF24;
            int exprColour = 0, exprGradient = 0;
            std::vector<ExprGradientStop> exprStops;
            int exprCCLane = -1;
        } defaultDesign;
        std::uint32_t pointColour = 0xFFFBBF24;

        // The running groove as the canvas menu shows it, and the grid division submenu another
        // part may install (unset: the straight divisions of the note tools' grid).
        bool grooveActive = false;
        float grooveAmount = 0.0f;
        std::function<menus::MenuEntries()> gridDivisionMenu;
        std::function<bool (int id)> applyGridMenuChoice;
    };

    // Many edits, one published snapshot.
    struct ModelBatch
    {
        explicit ModelBatch (NoteSequence& s) : sequence (s) { sequence.beginBatch(); }
        ~ModelBatch() { sequence.endBatch(); }
        ModelBatch (const ModelBatch&) = delete;
        ModelBatch& operator= (const ModelBatch&) = delete;
        NoteSequence& sequence;
    };

    // What a menu works on: the roll's context, its pointer and keyboard state and the menus' state.
    struct MenuTarget
    {
        RollContext roll;
        RollMouse& mouse;
        RollKeys& keys;
        RollMenus& menus;

        KeyTarget keyTarget() { return {roll, mouse, keys}; }
        std::set<int>& selection() { return roll.state.selection.noteIds; }
        const NoteData* findLocal (int id) const
        {
            for (const auto& n : roll.model.localNotes)
                if (n.id == id)
                    return &n;
            return nullptr;
        }
        // Runs one of the roll's named entry points ("<name>: not available yet" when none is installed).
        void runEntryPoint (const juce::String& name);
    };
} // namespace quillotone
