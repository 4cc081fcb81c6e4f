/*
 * Builds the entries of the canvas popup and carries out the one the user picks. The entry id is
 * the only link between the two halves: the builders number entries from the enums and choice
 * tables, and the handler subtracts the same bases to get back to a table index. Check marks,
 * counts and titles are read from the roll, view, settings and processor while building, so the
 * menu has to be built afresh for each showing. The handler tries follow-host, signatures, grid,
 * camera, single commands and pitch divisions in that order, which works because those id ranges
 * do not overlap.
 */
#include "pianoroll/menus/CanvasMenu.h"
#include "pianoroll/dialogs/PitchDivisionDialog.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/menus/NoteEdits.h"
#include "pianoroll/menus/NoteMenu.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"

#include <algorithm>
#include <cmath>

namespace quillotone::menus
{
    namespace
    {
        constexpr int tuneTool = 13;

        // Returns ids copied out of the roll's local notes, so the delete command can remove notes
        // from the sequence while it walks this list.
        std::vector<int> ghostIds (const MenuTarget& t)
        {
            std::vector<int> ids;
            for (const auto& n : t.roll.model.localNotes)
                if (n.ghosted)
                    ids.push_back (n.id);
            return ids;
        }

        // Without a processor this is false, and the signature list then marks the view's own
        // meter.
        bool following (const MenuTarget& t)
        {
            return t.roll.processor != nullptr && t.roll.processor->followHostMeter.load();
        }

        // The processor packs the meter into one atomic value, numerator in the high 16 bits and
        // denominator in the low 16, so both are read from the same moment. 6/8 is 6 * 65536 + 8 =
        // 393224 and unpacks to {6, 8}. Without a processor the result is {0, 0}, which callers
        // treat as no host meter.
        std::pair<int, int> hostSignature (const MenuTarget& t)
        {
            const auto packed = t.roll.processor != nullptr ? t.roll.processor->hostTimeSignature.load() : 0u;
            return {(int) (packed >> 16), (int) (packed & 0xFFFFu)};
        }

        // Outside EDO mode the answer is 12, whatever edoDivisions holds.
        int currentDivision (const MenuTarget& t) { return t.roll.view.isEdoMode() ? t.roll.view.edoDivisions : 12; }

        // Does nothing when the target's component is not a PianoRollEditor. fromHost tells the
        // roll whether the meter came from the host or from the user's pick.
        void setSignature (MenuTarget& t, int numerator, int denominator, bool fromHost)
        {
            // The roll keeps its signature and the processor's together.
            if (auto* roll = dynamic_cast<PianoRollEditor*> (&t.roll.component))
                roll->setTimeSignature (numerator, denominator, fromHost);
        }
    } // namespace

    // A position here is also an id offset from canvasPitch12: id 44 is index 4, so 24 divisions.
    // Reordering the values means reordering edoLabels in buildCanvasMenu as well, and 12 has to
    // stay first because its entry is added apart from the rest.
    const std::array<int, 8>& pitchDivisionChoices()
    {
        static const std::array<int, 8> d {12, 17, 19, 22, 24, 31, 41, 53};
        return d;
    }

    // The position is the id minus 701, in the builder and in the handler: id 709 is index 8,
    // which is 6/8.
    const std::array<std::pair<int, int>, 12>& timeSignatureChoices()
    {
        static const std::array<std::pair<int, int>, 12> s {{{4, 4}, {3, 4}, {2, 4}, {5, 4}, {6, 4}, {7, 4}, {3, 8}, {5, 8}, {6, 8}, {7, 8}, {9, 8}, {12, 8}}};
        return s;
    }

    // One stored index serves three families of entries, and the triplet and dotted flags tell
    // which family it belongs to. Index 3 is 1/16 when straight, 1/16T as triplet (row 1 + 2) and
    // 1/16D as dotted (row 2 + 1).
    MenuEntries buildGridDivisionMenu (MenuTarget& t)
    {
        using E = MenuEntry;
        const auto& s = t.roll.state;
        const int k = s.gridDivisionChoice;
        // A negative index means the automatic grid, so the fixed rows below test !isAuto before
        // comparing indices.
        const bool isAuto = k < 0, triplet = s.tripletGrid, dotted = s.dottedGrid;
        // Clamped so that a stored density outside 0..2 still marks one of the three entries.
        const int density = juce::jlimit (0, 2, AppSettings::instance().autoGridDensity);
        MenuEntries m;
        m.push_back (E::sectionHeader ("Snap / grid division"));
        m.push_back (E::item (gridAuto, "Auto  (follows zoom)", true, isAuto && !triplet));
        m.push_back (E::item (gridAutoTriplet, "Auto triplet", true, isAuto && triplet));
        m.push_back (E::sub ("Auto density", { E::item (gridDensitySparse, "Sparse  (finer lines later)", true, density == 0),
                                               E::item (gridDensitySparse + 1, "Normal", true, density == 1),
                                               E::item (gridDensitySparse + 2, "Dense  (1/16 sooner)", true, density == 2) }));
        m.push_back (E::sep());
        static const char* const straight[] = {"Bar", "1/4  (beat)", "1/8", "1/16", "1/32", "1/64"};
        for (int i = 0; i < 6; ++i)
            m.push_back (E::item (gridBar + i, straight[i], true, !isAuto && !triplet && !dotted && k == i));
        m.push_back (E::sep());
        static const char* const triplets[] = {"1/8T", "1/16T", "1/32T", "1/64T"};
        // The offset of 2 skips Bar and 1/4, which have no triplet row. applyGridMenuChoice
        // reaches the same index with id - 71.
        for (int i = 0; i < 4; ++i)
            m.push_back (E::item (gridTriplet8 + i, triplets[i], true, !isAuto && triplet && k == i + 2));
        m.push_back (E::sep());
        static const char* const dots[] = {"1/4D  (dotted)", "1/8D", "1/16D", "1/32D"};
        // Dotted rows start at 1/4, index 1, hence the offset of 1. It pairs with id - 80 in
        // applyGridMenuChoice.
        for (int i = 0; i < 4; ++i)
            m.push_back (E::item (gridDotted4 + i, dots[i], true, !isAuto && dotted && k == i + 1));
        return m;
    }

    // The return value tells the canvas handler whether to stop. An unknown id returns false
    // before anything is written, so the handler can go on to its own commands.
    bool applyGridMenuChoice (MenuTarget& t, int id)
    {
        auto& s = t.roll.state;
        if (id >= gridDensitySparse && id <= gridDensitySparse + 2)
        {
            // The automatic grid's density lives in the settings, not the sketch.
            static constexpr float factors[] = {0.75f, 1.0f, 1.6f};
            auto& settings = AppSettings::instance();
            // The density and the factor derived from it are written together and then saved, so
            // the two agree: id 93 gives density 2 and detail 1.6.
            settings.autoGridDensity = juce::jlimit (0, 2, id - gridDensitySparse);
            settings.gridDetail = factors[settings.autoGridDensity];
            settings.save();
            t.roll.repaint();
            return true;
        }
        int index = 0;
        bool triplet = false, dotted = false;
        // Keeping the index also keeps a negative one, so the triplet toggle turns Auto into Auto
        // triplet. The dotted flag is cleared either way.
        if (id == gridStraight || id == gridTripletToggle) // the grid kind only; the index stays
            index = s.gridDivisionChoice, triplet = id == gridTripletToggle;
        else if (id == gridAuto)
            index = -1;
        else if (id == gridAutoTriplet)
            index = -1, triplet = true;
        else if (id >= gridBar && id <= gridBar + 5)
            index = id - gridBar;
        else if (id >= gridTriplet8 && id <= gridTriplet8 + 3)
            index = id - 71, triplet = true;
        else if (id >= gridDotted4 && id <= gridDotted4 + 3)
            index = id - 80, dotted = true;
        else
            return false;
        // Index and both flags are replaced as a set, since the index alone is ambiguous between
        // the families. They are stored before the roll is asked for its grid divisions below.
        s.gridDivisionChoice = index;
        s.tripletGrid = triplet;
        s.dottedGrid = dotted;
        s.timeSnapOn = true; // choosing a grid means snapping to it
        // The pointer's own snapping grid follows a fixed straight or triplet division.
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&t.roll.component); roll != nullptr && !dotted)
            t.mouse.gridDivisionsPerBeat = std::max (1, roll->getGridDivisions());
        t.roll.repaint();
        return true;
    }

    // Builds the whole menu from the current state and changes nothing itself.
    MenuEntries buildCanvasMenu (MenuTarget& t)
    {
        using E = MenuEntry;
        const auto key = ToolCatalog::instance().getToolKeyLabel (tuneTool);
        // Collected once, for the enabled state of both ghost entries and for the count in the
        // delete label.
        const auto ghosts = ghostIds (t);
        MenuEntries m;
        m.push_back (E::item (canvasTunePoints, "Tune Points  (" + key + " / Ctrl+" + key + ")", !t.selection().empty()));
        m.push_back (E::sep());
        m.push_back (E::item (canvasMpeDefaults, t.mouse.audition.mpeDefaultsMode != 0 ? "MPE Defaults  (Manual)" : "MPE Defaults  (Auto)"));
        m.push_back (E::item (canvasKeyboard, t.keys.keyboardMidiOn ? "Computer Keyboard  (On)" : "Computer Keyboard"));
        m.push_back (E::item (canvasPoints, juce::String (t.roll.state.pointsHidden ? "Show Points" : "Hide Points") + "        Shift+P"));
        juce::String groove = "Groove";
        // The amount is a fraction shown as a whole percentage: 0.35 reads (35%).
        if (t.menus.grooveActive)
            groove << "  (" << juce::roundToInt (t.menus.grooveAmount * 100.0f) << "%)";
        m.push_back (E::item (canvasGroove, groove + "        Shift+G"));
        m.push_back (E::item (canvasCameraPath, "Camera Path Tool", true, t.roll.state.currentTool == 7));
        // An installed hook replaces the built-in submenu. The handler has a matching hook for the
        // results, so the two must agree on their ids.
        m.push_back (E::sub ("Grid Division", t.menus.gridDivisionMenu ? t.menus.gridDivisionMenu() : buildGridDivisionMenu (t)));

        const auto& v = t.roll.view;
        MenuEntries signatures;
        const auto [hn, hd] = hostSignature (t);
        // The host's meter is printed only when both halves are positive. The entry stays enabled
        // without one, so following can be switched on before the host reports a meter.
        signatures.push_back (E::item (canvasFollowHost, "Auto (follow host)" + (hn > 0 && hd > 0 ? "  -  host is " + juce::String (hn) + "/" + juce::String (hd)
                                                                                                   : juce::String ("  -  no host meter")),
                                       true, following (t)));
        signatures.push_back (E::sep());
        for (int i = 0; i < 12; ++i)
        {
            const auto [n, d] = timeSignatureChoices()[(size_t) i];
            // While the host is followed no fixed signature is marked, even if it equals the
            // current one; the mark is then on the follow entry alone.
            signatures.push_back (E::item (701 + i, juce::String (n) + "/" + juce::String (d), true,
                                           !following (t) && n == v.numerator && d == v.denominator));
        }
        m.push_back (E::sub ("Time Signature  (" + juce::String (v.numerator) + "/" + juce::String (v.denominator) + ")", signatures));
        m.push_back (E::sep());
        m.push_back (E::item (canvasUnghostAll, "Unghost All Notes", !ghosts.empty()));
        m.push_back (E::item (canvasDeleteGhosts, ghosts.empty() ? juce::String ("Delete All Ghost Notes")
                                                                 : "Delete All Ghost Notes (" + juce::String ((int) ghosts.size()) + ")",
                              !ghosts.empty()));

        const int division = currentDivision (t);
        const auto check = juce::String ("  ") + juce::String::fromUTF8 ("\xe2\x9c\x93");
        // The mark is part of the label text here, not the entry's ticked flag. A custom division
        // such as 29 matches no row, so it shows only in the submenu title.
        auto pitchItem = [&] (int id, int n, const juce::String& label) { return E::item (id, label + (n == division ? check : juce::String())); };
        static const char* const edoLabels[] = {"17-EDO", "19-EDO", "22-EDO", "24-EDO (Quarter-tone)", "31-EDO", "41-EDO", "53-EDO"};
        MenuEntries pitch;
        pitch.push_back (pitchItem (canvasPitch12, 12, "12-TET (Standard)"));
        pitch.push_back (E::sep());
        // Starts at 1 because 12 was added above the separator; edoLabels has no text for it,
        // hence i - 1.
        for (int i = 1; i < 8; ++i)
            pitch.push_back (pitchItem (canvasPitch12 + i, pitchDivisionChoices()[(size_t) i], edoLabels[i - 1]));
        pitch.push_back (E::sep());
        pitch.push_back (E::item (canvasPitchCustom, "Custom..."));
        m.push_back (E::sub (division == 12 ? juce::String ("Pitch Division  (12-TET)") : "Pitch Division  (" + juce::String (division) + "-EDO)", pitch));
        return m;
    }

    // False means the number was out of range and nothing changed. Choosing the division already
    // stored returns true but skips the entry point.
    bool setPitchDivision (MenuTarget& t, int divisions)
    {
        if (divisions < 2 || divisions > 128)
            return false;
        auto& v = t.roll.view;
        if (v.edoDivisions != divisions)
        {
            // Stored before the entry point runs, so that code reads the new division.
            v.edoDivisions = divisions;
            // The grid's rows and names follow the new division.
            t.runEntryPoint ("Change Pitch Division");
        }
        t.roll.repaint();
        return true;
    }

    // Each branch returns once it has acted, and an id that matches none falls through to the end
    // without effect.
    void handleCanvasMenuResult (MenuTarget& t, int id)
    {
        if (id == 0)
            return;
        if (id == canvasFollowHost)
        {
            if (auto* processor = t.roll.processor)
            {
                const bool on = !processor->followHostMeter.load();
                processor->followHostMeter.store (on);
                // Switching on adopts the host's meter at once if it is known; with {0, 0} the
                // current signature stays. Switching off leaves the signature as it is.
                if (const auto [n, d] = hostSignature (t); on && n > 0 && d > 0)
                    setSignature (t, n, d, true);
                t.roll.repaint();
            }
            return;
        }
        if (id >= 701 && id <= 712)
        {
            const auto [n, d] = timeSignatureChoices()[(size_t) (id - 701)];
            setSignature (t, n, d, false);
            return;
        }
        // Asked before the commands below, so a new canvas id must not fall in a grid range or it
        // would be taken here.
        if (t.menus.applyGridMenuChoice ? t.menus.applyGridMenuChoice (id) : applyGridMenuChoice (t, id))
            return;
        if (id == canvasCameraPath)
        {
            // The path's own tool has no button: this item switches to it and back to the Pencil.
            t.roll.state.currentTool = t.roll.state.currentTool == 7 ? 0 : 7;
            if (t.roll.hooks.showToolCursor)
                t.roll.hooks.showToolCursor();
            t.roll.repaint();
            return;
        }
        auto& sequence = t.roll.sequence;
        switch (id)
        {
            case canvasKeyboard: t.runEntryPoint ("Computer Keyboard"); return;
            case canvasUnghostAll:
            {
                const auto ghosts = ghostIds (t);
                // Pushed before the first change, so undo returns to the notes while they were
                // still ghosted.
                sequence.pushUndoState();
                {
                    // The inner braces close the batch before resync, so the roll reloads after
                    // the edits are finished.
                    ModelBatch batch (sequence);
                    for (int g : ghosts)
                        sequence.setGhosted (g, false);
                }
                t.roll.resync();
                t.roll.repaint();
                return;
            }
            case canvasMpeDefaults:
                t.roll.panels.mpeDefaultsOpen = true;
                t.roll.repaint();
                return;
            case canvasPoints:
                t.roll.state.pointsHidden = !t.roll.state.pointsHidden;
                t.roll.repaint();
                return;
            case canvasTunePoints:
                t.runEntryPoint ("Tune");
                t.roll.repaint();
                return;
            case canvasGroove:
                t.runEntryPoint ("Groove");
                t.roll.repaint();
                return;
            case canvasDeleteGhosts:
            {
                const auto ghosts = ghostIds (t);
                if (!ghosts.empty())
                {
                    sequence.pushUndoState();
                    // The delete effect gets the ids while the notes are still in the sequence;
                    // after the loop there would be nothing left to look up.
                    edits::startDeleteFxForIds (t, {ghosts.begin(), ghosts.end()});
                    {
                        ModelBatch batch (sequence);
                        for (int g : ghosts)
                        {
                            sequence.removeNote (g);
                            // The selection and its primary note are cleaned along with the
                            // sequence, so neither keeps the id of a removed note. -1 stands for
                            // no primary note.
                            t.selection().erase (g);
                            if (t.roll.state.selection.primaryNoteId == g)
                                t.roll.state.selection.primaryNoteId = -1;
                        }
                    }
                    // Point and segment selections are dropped for the whole roll, including those
                    // on notes that stay.
                    t.mouse.selectedPoints.clear();
                    t.mouse.selectedSegments.clear();
                    t.roll.resync();
                }
                t.roll.repaint();
                return;
            }
            case canvasPitchCustom:
                if (auto* roll = dynamic_cast<PianoRollEditor*> (&t.roll.component))
                    openPitchDivisionDialog (*roll);
                return;
            default: break;
        }
        // Reached by ids 40..47, which have no case of their own: 46 is index 6, so 41 divisions.
        if (id >= canvasPitch12 && id <= canvasPitch12 + 7)
            setPitchDivision (t, pitchDivisionChoices()[(size_t) (id - canvasPitch12)]);
    }

    void showCanvasMenu (MenuTarget& t)
    {
        // The callback captures nothing and works on the target handed to it, so it holds no
        // reference to t after this call returns.
        present (t, buildCanvasMenu (t), [] (MenuTarget& target, int id) { handleCanvasMenuResult (target, id); });
    }
} // namespace quillotone::menus
