/*
 * Stands in for the roll by implementing RollPointer in memory, so gesture code can be driven with
 * plain coordinates and its effects read back from public fields. Geometry follows from four
 * constants and two scroll offsets. The note hit tests walk the local list, which resync copies
 * from the sequence, so a test that edits the sequence has to resync before it points at the new
 * notes. Other overrides return a field the test sets beforehand, or record the call in a counter,
 * list or string to check afterwards. pointerAt builds the events that go with it.
 */
#pragma once

// A roll for the pointer gestures without a window: a fixed linear mapping (grid from x 40, y 20;
// 40 px per beat, 10 px rows, note 127 at the top), quarter-beat snapping, a model and its local copy,
// and a recording audition sink.

#include "pianoroll/mouse/RollPointer.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace testenv
{
    class FakePointerRoll : public quillotone::RollPointer
    {
    public:
        // Pixel values elsewhere follow from these four: without scroll, beat 2 is at x 40 + 2 *
        // 40 = 120 and the row of note 60 starts at y 20 + 67 * 10 = 690.
        static constexpr float left = 40.0f, top = 20.0f, ppb = 40.0f, rowH = 10.0f;

        FakePointerRoll()
        {
            // The sink captures this, so the roll must stay at the same address for as long as
            // auditionState can send. It keeps messages in the order they arrive and answers true
            // for each.
            auditionState.setSink ([this] (const juce::MidiMessage& m)
                                   {
                                       sent.push_back (m);
                                       return true;
                                   });
        }

        // Pixel helpers for tests: the centre of a note's row, the x of a beat.
        static float rowCentre (double pitch) { return top + (127.0f - (float) pitch) * rowH + rowH / 2; }
        // Both static helpers ignore scrollX and scrollY, so they agree with beatToX and pitchToY
        // only while the scroll is zero. For example, rowCentre (60) is 20 + 670 + 5 = 695 and xOf
        // (2) is 120.
        static float xOf (double beat) { return left + (float) beat * ppb; }
        // The centre of a note's drawn curve at a beat.
        static float pitchToYCentre (FakePointerRoll& roll, int id, double beat)
        {
            // An id that is not in the local list gives 0, a y above the grid's top edge at 20. A
            // note added to the sequence is found here after a resync, not before.
            const auto* n = roll.findLocal (id);
            return n == nullptr ? 0.0f : roll.pitchToY (n->exactPitch() + n->pitchOffsetAt (beat)) + rowH / 2;
        }

        // Scroll is taken off in beats before scaling, and xToBeat adds it back, so the two undo
        // each other up to float rounding. With scrollX at 2, beat 4 lands at 40 + 2 * 40 = 120.
        float beatToX (double beat) const override { return left + (float) ((beat - scrollX) * ppb); }
        double xToBeat (float x) const override { return (x - left) / ppb + scrollX; }
        // Gives the upper edge of a pitch's row, not its centre, which is why callers that need
        // the middle add rowH / 2. Fractional pitches fall between rows, and a larger scrollY
        // moves the content up.
        float pitchToY (double pitch) const override { return top + (float) ((127.0 - pitch - scrollY) * rowH); }
        // Starting from 127.5 instead of 127 makes a row's centre map to the whole pitch: y 695
        // gives 127.5 - 67.5 = 60. This is the inverse of pitchToY moved by half a row.
        double yToPitch (float y) const override { return 127.5 - (y - top) / rowH - scrollY; }
        // Rounds to the nearest note with halves going up, so a y of 692 gives pitch 60.3 and note
        // 60, while 699 gives 59.6 and note 60 as well.
        int yToNoteNumber (float y) const override { return (int) std::floor (yToPitch (y) + 0.5); }
        float pixelsPerBeat() const override { return ppb; }
        float rowHeight() const override { return rowH; }
        // The height holds 128 rows of 10 px and the width 30 beats of 40 px. The area stays put
        // when the view scrolls.
        juce::Rectangle<float> noteArea() const override { return {left, top, 1200.0f, 1280.0f}; }
        double scrollBeats() const override { return scrollX; }
        double scrollRows() const override { return scrollY; }
        void setScroll (double beats, double rows) override
        {
            scrollX = beats;
            scrollY = rows;
        }

        // With snapping on, 1.1 becomes round (4.4) / 4 = 1.0; with it off the beat passes through
        // unchanged.
        double snapBeat (double beat) const override { return timeSnap ? std::round (beat * 4.0) / 4.0 : beat; }
        // Rounds to quarter beats whatever timeSnap says, unlike snapBeat. The step has to stay
        // equal to gridStepBeats, or gestures would see two different grids.
        double snapBeatToGrid (double d) const override { return std::round (d * 4.0) / 4.0; }
        double gridStepBeats() const override { return 0.25; }
        bool timeSnapOn() const override { return timeSnap; }
        std::vector<PitchPoint>* cameraPath() override { return &camera; }
        // The mode has no flag of its own: setting divisions to something other than 12 switches
        // it on.
        bool isEdoMode() const override { return divisions != 12; }
        double snapPitchToDivision (double p) const override
        {
            // Splits twelve semitones into equal steps anchored at pitch 60, so 60 stays on the
            // grid for any positive count. With 24 divisions the step is 0.5, and 60.3 becomes 60
            // + round (0.6) * 0.5 = 60.5.
            const double step = 12.0 / divisions;
            return 60.0 + std::round ((p - 60.0) / step) * step;
        }
        int pitchDivisions() const override { return divisions; }

        NoteSequence& sequence() override { return seq; }
        const NoteSequence::NoteList& notes() const override { return local; }
        // Copies the whole list and answers true even when nothing changed. Pointers and
        // references to notes in local must not be kept across the call.
        bool resync() override
        {
            local = seq.getNotes();
            return true;
        }

        int currentNoteId() const override { return current; }
        void setCurrentNoteId (int id) override { current = id; }
        std::set<int>& selectedNoteIds() override { return selected; }
        std::set<std::pair<int, int>>& selectedPoints() override { return points; }
        std::set<std::pair<int, int>>& selectedSegments() override { return segments; }

        int findNoteIdAt (float x, float y, bool includeGhosted) const override
        {
            // Walks from the back, so where notes overlap the one later in the list wins.
            for (auto it = local.rbegin(); it != local.rend(); ++it)
            {
                const auto& n = *it;
                if (n.ghosted && !includeGhosted)
                    continue;
                const float x0 = beatToX (n.startBeat), y0 = pitchToY (n.exactPitch());
                // Left and top edges belong to the note, right and bottom do not, so notes that
                // touch cannot both claim a border. A one-beat note 60 at beat 0 covers x from 40
                // to below 80 and y from 690 to below 700. Bends are ignored: the box sits at the
                // note's own pitch.
                if (x >= x0 && x < x0 + (float) n.lengthBeats * ppb && y >= y0 && y < y0 + rowH)
                    return n.id;
            }
            return -1;
        }
        std::pair<int, int> hitTestPitchPoint (float x, float y) const override
        {
            for (const auto& n : local)
                for (size_t i = 0; i < n.pitchPoints.size(); ++i)
                {
                    const auto& p = n.pitchPoints[i];
                    // A point's time is a fraction of the note's length: time 0.5 in a two-beat
                    // note from beat 1 is beat 2, at x 120. Its value is an offset in semitones,
                    // and the half row added below puts it on the row's centre line.
                    const float px = beatToX (n.startBeat + p.time * n.lengthBeats);
                    const float py = pitchToY (n.exactPitch() + p.value) + rowH / 2;
                    // The first point within 5 px is taken in list order, even if a later one is
                    // closer. That is the opposite preference to findNoteIdAt.
                    if (std::hypot (px - x, py - y) <= 5.0f)
                        return {n.id, (int) i};
                }
            return {-1, -1};
        }
        int hitTestNoteStartEdge (float x, float y) const override
        {
            for (const auto& n : local)
            {
                const float x0 = beatToX (n.startBeat), y0 = pitchToY (n.exactPitch());
                // The zone reaches 3 px to either side of the start, so it also answers for a
                // pointer just left of the note, outside the box findNoteIdAt uses. Ghosted notes
                // are not skipped here.
                if (std::abs (x - x0) <= 3.0f && y >= y0 && y < y0 + rowH)
                    return n.id;
            }
            return -1;
        }

        quillotone::MouseGestures& gestures() override { return gestureState; }
        quillotone::PointerAudition& audition() override { return auditionState; }
        quillotone::RollTool tool() const override { return currentTool; }
        bool isAnyModalOpen() const override
        {
            using P = quillotone::RollPanel;
            // A panel that is open but not in this list does not count as modal. For such a case,
            // or to simulate a modal state without a panel, a test sets modalOpen.
            for (auto p : {P::timingPanel, P::setPitch, P::stretchToBpm, P::playbackSettings, P::tuningSnap, P::mpeDefaults,
                           P::midiSettings, P::preferences, P::camera, P::synthLinkDialog, P::sketchExport, P::designPanel,
                           P::shortcuts})
                if (openPanels.count (p) != 0)
                    return true;
            return modalOpen;
        }
        bool isHoldEraseKeyDown() const override { return holdKeyDown; }
        bool holdEraseHoverMode() const override { return hoverErase; }
        void showStatus (const juce::String& text, int) override { status = text; }
        void setHint (const juce::String& text) override { hint = text; }
        int bendRange() const override { return range; }
        juce::String noteName (int n) const override { return juce::MidiMessage::getMidiNoteName (n, true, true, 5); }
        void repaintRoll() override { ++repaints; }
        void setPointerCursor (juce::MouseCursor::StandardCursorType) override {}
        // wallMs, monotonicMs and millisecondCounter all read clockMs, which stands still until a
        // test changes it. Timed gestures can therefore be stepped exactly and without sleeping.
        std::int64_t wallMs() const override { return clockMs; }
        double monotonicMs() const override { return (double) clockMs; }
        void notAvailableYet (const juce::String& name) override { status = name + ": not available yet"; }
        juce::String paintProbeText (juce::Point<float>) override { return "drawGrid\r\ndrawNotes\r\n"; }
        void deliverPaintProbe (const juce::String& text) override { probe = text; }
        bool isPanelOpen (quillotone::RollPanel p) const override { return openPanels.count (p) != 0; }
        juce::Rectangle<float> panelBounds (quillotone::RollPanel p) const override
        {
            // find is used because operator[] would insert an entry and cannot be called in a
            // const method. A panel with no stored area gives an empty rectangle, which contains
            // no point.
            const auto it = panelAreas.find (p);
            return it == panelAreas.end() ? juce::Rectangle<float>{} : it->second;
        }
        juce::Rectangle<float> topBarBounds() const override { return {0.0f, 0.0f, 1240.0f, top}; }
        juce::Rectangle<float> toolStripBounds() const override { return {0.0f, 0.0f, 30.0f, top}; }
        // Note 0 is the last row and its lower edge is pitch -0.5, so without scroll this turns
        // true for y greater than 1300.
        bool isBeyondKeyboardRows (float y) const override { return yToPitch (y) < -0.5; }
        juce::Rectangle<float> exportButtonBounds() const override { return exportRect; }
        bool isExportButtonArmed() const override { return exportArmed; }
        void setExportButtonArmed (bool a) override { exportArmed = a; }
        void runEntryPoint (const juce::String& name) override
        {
            entryPoints.add (name);
            // An entry point also overwrites status, so a test that wants an earlier status text
            // has to read it first.
            notAvailableYet (name);
        }
        juce::Rectangle<float> warpHintChipBounds() const override { return warpChip; }
        juce::Rectangle<float> warpHintDismissBounds() const override { return warpDismiss; }
        void dismissWarpHint() override
        {
            warpDismissed = true;
            // Emptying both rectangles means a second press at the same spot no longer hits the
            // chip or its dismiss button.
            warpChip = warpDismiss = {};
        }
        bool delegateDrag (quillotone::DragDelegate d, const quillotone::PointerEvent&) override
        {
            return takingDelegates.count (d) != 0;
        }
        quillotone::scale::Lock scaleLock() const override { return lock; }
        bool ccPointsFollowNotes() const override { return ccFollow; }
        int activeCCLaneId() const override { return ccLane; }
        quillotone::drag::LfoDialogLink* lfoDialog() override { return lfo; }
        void rebuildNoteLfoPoints (int) override { ++lfoRebuilds; }
        std::pair<int, int> hitTestBezierHandle (float x, float y) const override
        {
            // Handles are not worked out from the notes: a test sets an area in pixels and the
            // answer for it. The areas start empty, so by default no handle is hit, and they do
            // not move with the scroll.
            return bezierArea.contains (x, y) ? bezierHit : std::pair<int, int>{-1, -1};
        }
        int hitTestNoteMoveHandle (float x, float y) const override { return moveHandleArea.contains (x, y) ? moveHandleNote : -1; }
        std::pair<int, int> hitTestLfoRangeHandle (float x, float y) const override
        {
            return lfoRangeArea.contains (x, y) ? lfoRangeHit : std::pair<int, int>{-1, -1};
        }
        bool beginQuickUnisonPull (int handle, const quillotone::PointerEvent&) override
        {
            // Recorded before answering, so pulls that are refused show up in unisonPulls too.
            unisonPulls.push_back (handle);
            return unisonTakes;
        }
        juce::Rectangle<float> scanAnchorHandleBounds() const override { return scanHandle; }
        bool scanLayerLoaded() const override { return scanLoaded; }
        double scanLayerOffset() const override { return scanOffset; }
        bool scanAnchorSnaps() const override { return scanSnaps; }
        bool setScanLayerOffset (double beats) override
        {
            // Without a loaded layer the offset stays as it was and no reload is counted. With
            // one, each call counts, even if the offset does not change.
            if (!scanLoaded)
                return false;
            scanOffset = beats;
            ++scanReloads;
            return true;
        }
        bool traceModeOn() const override { return traceOn; }
        bool isOverTraceScan (float x, float y) const override { return traceArea.contains (x, y); }
        std::shared_ptr<const void> scanSnapshot() const override { return snapshot; }
        // The ridge follower: one candidate over the stroke's span, so a release has a line to insert.
        std::vector<quillotone::extract::ClassicNote> traceCandidates (const std::vector<std::pair<double, double>>& points) const override
        {
            // The stroke must hold at least one point, since front and back are read directly.
            // First values running from 1 to 3 give a candidate with start 1 and length 2.
            quillotone::extract::ClassicNote c;
            c.start = points.front().first;
            c.length = points.back().first - points.front().first;
            return {c};
        }
        void showToast (const juce::String& title, const juce::String& subtitle) override { toast = title + " / " + subtitle; }
        quillotone::BrushPanelLayout brushPanelLayout() const override { return brushPanel; }
        // Joining counts as available once a test has assigned the join function; until then
        // joinNotes answers -1.
        bool joinAvailable() const override { return static_cast<bool> (join); }
        int joinNotes (const std::vector<int>& ids) override { return join ? join (ids) : -1; }

        juce::Rectangle<float> buttonBounds (quillotone::RollButton b) const override
        {
            const auto it = buttons.find (b);
            return it == buttons.end() ? juce::Rectangle<float>{} : it->second;
        }
        bool sideFlag (quillotone::SideFlag f) const override { return sideFlags.count (f) != 0; }
        void setSideFlag (quillotone::SideFlag f, bool on) override
        {
            if (on)
                sideFlags.insert (f);
            else
                sideFlags.erase (f);
        }
        void endAuditionPreviewMode() override
        {
            // Counts every call, whether or not the preview flag was set, so a test can tell a
            // repeated end from a single one.
            ++previewEnds;
            setSideFlag (quillotone::SideFlag::auditionPreview, false);
        }
        bool handleStatesPanelPress (const quillotone::PointerEvent&) override { return statesPanelTakes; }
        void repaintArea (juce::Rectangle<float> area) override { repaintedAreas.push_back (area); }
        bool isRepeatSpanVisible() const override { return repeatShown; }
        bool handleRepeatSpanPress (const quillotone::PointerEvent&) override { return repeatShown; }
        int selectedLfoNoteId() const override { return lfoNote; }
        NoteSequence::NoteList stampChordAt (float, float) const override { return stampChord; }
        void setStampGhost (float x, float y) override { stampGhost = {x, y}; }
        void logRestartAudition() override { ++restarts; }
        void applyRepeatSpan (int copies) override { repeatCopies.push_back (copies); }
        void saveSettings() override { ++saves; }
        float keyColumnWidth() const override { return keyWidth; }
        void storeKeyColumnWidth (int px) override { storedKeyWidth = px; }
        void selectLfo (int id, int index) override { lfoSelected = {id, index}; }
        bool unisonPreviewActive() const override { return unison; }
        // Like the tool: a release without spread ends it.
        bool quickDetuneMouseUp() override
        {
            // False means no preview was running, and nothing is counted. Otherwise the answer is
            // true even for the release that ends the preview. With detune at 0.2 the preview
            // stays on, so a further release is handled too.
            if (!unison)
                return false;
            ++detuneReleases;
            if (detune < 0.01)
                unison = false;
            return true;
        }
        quillotone::HandleHold* handleHold() override { return &hold; }
        std::uint32_t millisecondCounter() const override { return (std::uint32_t) clockMs; }
        // The buttons down right now, as a test sets them (the events carry their own).
        bool leftButtonHeldNow() const override { return leftHeld; }
        bool rightButtonHeldNow() const override { return rightHeld; }
        bool leftHeld = false, rightHeld = false;
        // No timer runs: the interval is just noted, and a test calls whatever the tick would do
        // by itself.
        void restartRollTimer (int intervalMs) override { timerIntervals.push_back (intervalMs); }
        std::vector<int> timerIntervals;

        std::map<quillotone::RollButton, juce::Rectangle<float>> buttons;
        std::set<quillotone::SideFlag> sideFlags;
        int previewEnds = 0;
        bool statesPanelTakes = false;
        std::vector<juce::Rectangle<float>> repaintedAreas;
        bool repeatShown = false, unison = false;
        int lfoNote = -1, restarts = 0, saves = 0, storedKeyWidth = -1;
        double scanOffset = 0.0, detune = 0.0;
        int detuneReleases = 0;
        float keyWidth = 40.0f;
        std::vector<int> repeatCopies;
        std::vector<PitchPoint> camera; // the Camera tool's path
        std::pair<int, int> lfoSelected{-1, -1};
        NoteSequence::NoteList stampChord;
        juce::Point<float> stampGhost;

        NoteSequence seq;
        NoteSequence::NoteList local;
        // As with the hit tests, -1 stands for no note.
        int current = -1;
        std::set<int> selected;
        std::set<std::pair<int, int>> points, segments;
        quillotone::MouseGestures gestureState;
        quillotone::HandleHold hold;
        quillotone::PointerAudition auditionState;
        quillotone::RollTool currentTool = quillotone::RollTool::pencil;
        bool modalOpen = false, holdKeyDown = false, hoverErase = false, timeSnap = true;
        int divisions = 12, range = 48, repaints = 0;
        double scrollX = 0.0, scrollY = 0.0;
        std::int64_t clockMs = 100000;
        juce::String status, hint, probe;
        std::set<quillotone::RollPanel> openPanels;
        std::map<quillotone::RollPanel, juce::Rectangle<float>> panelAreas;
        std::vector<juce::MidiMessage> sent;
        juce::Rectangle<float> exportRect;
        bool exportArmed = false;
        juce::Rectangle<float> warpChip, warpDismiss;
        bool warpDismissed = false;
        juce::StringArray entryPoints;
        std::set<quillotone::DragDelegate> takingDelegates;
        quillotone::scale::Lock lock;
        bool ccFollow = false;
        int ccLane = -1;
        std::function<int (const std::vector<int>&)> join;
        // A plain pointer that the roll does not delete, so the test must keep the object alive
        // while it is set.
        quillotone::drag::LfoDialogLink* lfo = nullptr;
        int lfoRebuilds = 0;
        // Handles and overlays the painters would draw.
        std::pair<int, int> bezierHit{-1, -1}, lfoRangeHit{-1, -1};
        juce::Rectangle<float> bezierArea, moveHandleArea, lfoRangeArea;
        int moveHandleNote = -1;
        std::vector<int> unisonPulls;
        bool unisonTakes = false;
        // The active scan layer.
        juce::Rectangle<float> scanHandle, traceArea;
        bool scanLoaded = false, scanSnaps = false, traceOn = false;
        int scanReloads = 0;
        std::shared_ptr<const void> snapshot;
        juce::String toast;
        quillotone::BrushPanelLayout brushPanel;
    };

    // The modifiers and button of a synthesized pointer event.
    struct PointerMods
    {
        bool shift = false, ctrl = false, alt = false;
        bool right = false; // the right button instead of the left
    };

    // An event at (x, y) of a gesture pressed at `press`, as the roll's overrides hand it on.
    inline quillotone::PointerEvent pointerAt (float x, float y, PointerMods m, juce::Point<float> press)
    {
        quillotone::PointerEvent e;
        e.x = x;
        e.y = y;
        e.shift = m.shift;
        e.ctrl = m.ctrl;
        e.alt = m.alt;
        // Exactly one of the two buttons is set on every event built here, so a move without a
        // button needs its fields changed afterwards.
        e.left = !m.right;
        e.right = m.right;
        // The straight distance from the press, not the length of the path, so it returns to 0
        // when the pointer comes back. An event at (43, 24) pressed at (40, 20) gives 5.
        e.distanceFromPress = std::hypot (x - press.x, y - press.y);
        return e;
    }
} // namespace testenv
