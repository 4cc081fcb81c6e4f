/*
 * Answers the roll's pointer gestures with the live editor: view geometry, hit tests, selection,
 * panels, clocks and settings all come from ctx and mouse. Where a feature belongs to
 * PianoRollEditor, the code casts ctx.component to that type and, if the cast fails, falls back to
 * a plain result such as false, an empty value or the base class. Presses commonly leave a mark in
 * mouse.gestures.later (a slider index or a panelControlStates entry), which the later drag and
 * release steps depend on, so a press must run before its drag. Hit tests build a Scene through
 * sceneNear, which narrows the note list with a cache held in this object.
 */
#include "pianoroll/mouse/RollPointerAdapter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include "pianoroll/menus/SetPitchPanel.h"
#include "extraction/ScanLayerLook.h"
#include "pianoroll/paint/ImagePanel.h"

#include "pianoroll/freetransform/FreeTransformOps.h"
#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/keys/NoteKeys.h"
#include "pianoroll/keys/QuickDetune.h"
#include "pianoroll/mouse/SelectionBoxes.h"
#include "pianoroll/paint/ModePills.h"
#include "pianoroll/panels/PreferencesEnvironment.h"
#include "pianoroll/panels/ExportModal.h"
#include "pianoroll/panels/DesignPanelRoll.h"
#include "pianoroll/panels/PreferencesRows.h"

#include "pianoroll/scan/RollExtraction.h"
#include "pianoroll/core/DirectionCursor.h"
#include "pianoroll/mouse/ExportDrag.h"
#include "pianoroll/mouse/LinkPanelPress.h"
#include "pianoroll/mouse/RepeatSpan.h"
#include "pianoroll/mouse/QuickBarPress.h"
#include "pianoroll/menus/CanvasMenu.h"
#include "pianoroll/menus/NoteEdits.h"
#include "pianoroll/menus/NoteMenu.h"

#include "ui/FileDragOut.h"
#include "ui/UiScale.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/adjusttiming/AdjustTimingPanel.h"
#include "pianoroll/panels/MenuPanels.h"
#include "pianoroll/panels/MidiRecordPanel.h"
#include "pianoroll/panels/RecordArmPanel.h"
#include "pianoroll/panels/ToolModals.h"
#include "pianoroll/dialogs/PitchDivisionDialog.h"
#include "pianoroll/menus/CanvasMenu.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/paint/NoteHitTests.h"
#include "pianoroll/paint/SelectionActionPair.h"
#include "pianoroll/paint/RulerSoundToggle.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "ui/StandardCursors.h"
#include "pianoroll/menus/MenuEntries.h"

#include <cmath>

namespace quillotone
{
    namespace
    {
        constexpr float kPointRadius = 12.0f; // the widest reach; close neighbours narrow it
    }

    RollPointerAdapter::RollPointerAdapter (RollContext& context, RollMouse& m) : ctx (context), mouse (m) {}

    float RollPointerAdapter::beatToX (double beat) const { return ctx.view.beatToX (beat); }
    double RollPointerAdapter::xToBeat (float x) const { return ctx.view.xToBeat (x); }
    float RollPointerAdapter::pitchToY (double pitch) const { return ctx.view.pitchToY (pitch); }
    // Uses the view's centred conversion, unlike yToNoteNumber, which yields a whole note number.
    double RollPointerAdapter::yToPitch (float y) const { return ctx.view.yToCentredPitch (y); }
    int RollPointerAdapter::yToNoteNumber (float y) const { return ctx.view.yToNoteNumber (y); }
    float RollPointerAdapter::pixelsPerBeat() const { return ctx.view.getPixelsPerBeat(); }
    float RollPointerAdapter::rowHeight() const { return ctx.view.getRowHeight(); }

    juce::Rectangle<float> RollPointerAdapter::noteArea() const
    {
        const auto a = ctx.view.getNoteArea();
        return {a[0], a[1], a[2], a[3]};
    }

    double RollPointerAdapter::scrollBeats() const { return ctx.view.scrollX; }
    // The view counts rows down from the top; the gestures count the view moving up the keyboard.
    double RollPointerAdapter::scrollRows() const { return -ctx.view.scrollY; }

    // Takes rows in the sense scrollRows gives them, so the sign flips back before clamping: a
    // scrollY of -5 reads as 5 rows, and passing 5 returns it to -5. Both axes go through the
    // view's own clamps, so the resulting scroll may differ from the one asked for.
    void RollPointerAdapter::setScroll (double beats, double rows)
    {
        auto& v = ctx.view;
        // The furthest scroll leaves the canvas end at the right edge: 64 beats of canvas with 16
        // visible give 48. When the canvas is shorter than the window the difference is negative,
        // and the floor of 0 keeps the limit valid.
        const float maxX = std::max (0.0f, (float) v.canvasLengthBeats - v.getVisibleBeats());
        v.scrollX = v.clampHorizontalScroll ((float) beats, maxX);
        v.scrollY = v.clampVerticalScroll ((float) -rows);
    }

    // Respects the time snap switch. Callers that need the grid whatever the switch says use
    // snapBeatToGrid directly.
    double RollPointerAdapter::snapBeat (double beat) const
    {
        return ctx.state.timeSnapOn ? snapBeatToGrid (beat) : beat;
    }

    // Rounds to the nearest grid line, for positions and distances alike. With 4 divisions, 1.30
    // becomes 5.2, rounds to 5 and gives 1.25. std::round sends halves away from zero, so 1.125
    // goes to 1.25 and -1.125 to -1.25.
    double RollPointerAdapter::snapBeatToGrid (double delta) const
    {
        // A division count of zero or less is read as 1, which keeps the division below from
        // producing infinity or NaN and snaps to whole beats instead.
        const double d = std::max (1, mouse.gridDivisionsPerBeat);
        return std::round (delta * d) / d;
    }

    // The spacing that snapBeatToGrid rounds to, with the same floor of 1 division: 4 divisions
    // give 0.25 beats, 0 gives 1 beat. Keep the two in step, or moves by one grid step would stop
    // landing on snapped positions.
    double RollPointerAdapter::gridStepBeats() const { return 1.0 / std::max (1, mouse.gridDivisionsPerBeat); }
    bool RollPointerAdapter::timeSnapOn() const { return ctx.state.timeSnapOn; }

    // The repeat span (pianoroll/mouse/RepeatSpan).
    bool RollPointerAdapter::isRepeatSpanVisible() const { return repeat::visible (const_cast<RollPointerAdapter&> (*this)); }
    bool RollPointerAdapter::handleRepeatSpanPress (const PointerEvent& e) { return repeat::press (*this, e); }
    void RollPointerAdapter::applyRepeatSpan (int copies) { repeat::makeCopies (*this, copies); }
    std::vector<PitchPoint>* RollPointerAdapter::cameraPath() { return &ctx.state.cameraPath; }

    namespace
    {
        // Packs the event's separate booleans into one JUCE flag set, buttons included, for the
        // free transform functions that take ModifierKeys. Shift with the left button gives
        // shiftModifier | leftButtonModifier; an event with nothing held gives 0.
        juce::ModifierKeys modsOf (const PointerEvent& e)
        {
            using MK = juce::ModifierKeys;
            return MK ((e.shift ? MK::shiftModifier : 0) | (e.ctrl ? MK::ctrlModifier : 0) | (e.alt ? MK::altModifier : 0)
                       | (e.left ? MK::leftButtonModifier : 0) | (e.right ? MK::rightButtonModifier : 0)
                       | (e.middle ? MK::middleButtonModifier : 0));
        }
    } // namespace

    bool RollPointerAdapter::handleFreeTransformPress (const PointerEvent& e)
    {
        return freetransform::press (ctx, mouse, {e.x, e.y}, modsOf (e));
    }
    bool RollPointerAdapter::handleFreeTransformRelease (const PointerEvent& e) { return freetransform::release (ctx, mouse, {e.x, e.y}); }

    // Routes a running drag to the tool that owns it. The result tells the caller whether that
    // tool handled the move, and a delegate with no branch here gives false.
    bool RollPointerAdapter::delegateDrag (DragDelegate d, const PointerEvent& e)
    {
        if (d == DragDelegate::navigator)
            return navigatorDrag (ctx, mouse, {e.x, e.y});
        if (d == DragDelegate::freeTransform)
            return freetransform::drag (ctx, mouse, {e.x, e.y}, modsOf (e));
        // When the component is not a PianoRollEditor there are no keys to build a target from;
        // control then drops to the last return, where the repeatSpan comparison fails and the
        // answer is false.
        if (d == DragDelegate::unison)
            if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            {
                KeyTarget t { ctx, mouse, roll->getKeys() };
                return quickDetuneMouseDrag (t, e);
            }
        return d == DragDelegate::repeatSpan && repeat::drag (*this, e);
    }

    // Starts a quick detune from one of the selection's handles. It first gathers what
    // startQuickDetune has to know, then leaves a mark for the release if the start succeeds; a
    // refused start leaves the gesture state untouched.
    bool RollPointerAdapter::beginQuickUnisonPull (int handle, const PointerEvent&)
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        if (roll == nullptr)
            return false;
        const auto& dialogs = roll->getPlumbing().dialogs;
        QuickDetuneStart in;
        // Either the LFO generator or the unison dialog counts as an open tool window;
        // startQuickDetune receives the fact and makes the decision.
        in.toolWindowOpen = dialogs.lfoGenerator != nullptr || roll->getUnisonDialog() != nullptr;
        const auto b = select::getSelectionBounds (*this);
        // The height of the selection box in pitch: bounds from 60 to 67 give a span of 7.
        in.selectionPitchSpan = b.high - b.low;
        KeyTarget t { ctx, mouse, roll->getKeys() };
        if (!startQuickDetune (t, handle, in))
            return false;
        gestures().later.unisonRailPressed = true; // the release arms the tool
        return true;
    }

    bool RollPointerAdapter::unisonPreviewActive() const
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        return roll != nullptr && roll->getKeys().unison.active;
    }

    // Offers the press to the quick detune controls. A press can be taken without starting a
    // unison pull, so the rail mark is set only if unison is active afterwards, and the return
    // value reports the press as taken in both cases.
    bool RollPointerAdapter::quickDetunePress (const PointerEvent& e)
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        if (roll == nullptr)
            return false;
        KeyTarget t { ctx, mouse, roll->getKeys() };
        if (!quickDetuneMouseDown (t, e))
            return false;
        if (roll->getKeys().unison.active)
            gestures().later.unisonRailPressed = true;
        return true;
    }

    bool RollPointerAdapter::quickDetuneMouseUp()
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        if (roll == nullptr)
            return false;
        KeyTarget t { ctx, mouse, roll->getKeys() };
        // The namespace qualifier is needed: inside this method the plain name finds the member
        // itself, which takes no argument and hides the free function.
        return quillotone::quickDetuneMouseUp (t);
    }
    bool RollPointerAdapter::isEdoMode() const { return ctx.view.isEdoMode(); }

    // Rounds to the nearest pitch step counted from the view's reference pitch, not from zero, so
    // the steps line up with the rows for divisions other than 12 as well. With a reference of 60
    // and a step of 0.5, 61.3 is 2.6 steps away, rounds to 3 and gives 61.5.
    double RollPointerAdapter::snapPitchToDivision (double pitch) const
    {
        const double step = ctx.view.getPitchStepSemitones();
        const double ref = RollView::getEdoReferencePitch();
        return ref + std::round ((pitch - ref) / step) * step;
    }

    // Outside EDO mode the stored edoDivisions is ignored and the answer is the ordinary 12, so a
    // leftover setting has no effect on gestures.
    int RollPointerAdapter::pitchDivisions() const { return ctx.view.isEdoMode() ? ctx.view.edoDivisions : 12; }
    bool RollPointerAdapter::pitchSnapOn() const { return ctx.state.pitchSnapOn; }

    // Lists the folded rows from the lowest up, by copying the view's list in reverse: {67, 64,
    // 60} comes back as {60, 64, 67}. An empty result means that folding is off or has no rows.
    std::vector<int> RollPointerAdapter::tunedRowNotes() const
    {
        const auto& v = ctx.view;
        if (!v.foldedRowsActive || v.foldedRows.empty())
            return {};
        return {v.foldedRows.rbegin(), v.foldedRows.rend()}; // the view keeps them top first
    }

    NoteSequence& RollPointerAdapter::sequence() { return ctx.sequence; }
    // The model's local copy, not the sequence itself. After an edit through sequence(), resync()
    // is the step that brings this copy up to date, so ids and references taken earlier should be
    // looked up again.
    const NoteSequence::NoteList& RollPointerAdapter::notes() const { return ctx.model.localNotes; }

    const NoteData* RollPointerAdapter::findLocal (int id) const { return ctx.model.findLocal (id); }
    bool RollPointerAdapter::resync() { return ctx.resync(); }

    int RollPointerAdapter::currentNoteId() const { return ctx.state.selection.primaryNoteId; }
    void RollPointerAdapter::setCurrentNoteId (int id) { ctx.state.selection.primaryNoteId = id; }
    // Hands out the live set, so a change made through it is at once the selection that painting
    // and hit tests read. The same holds for the point and segment sets below.
    std::set<int>& RollPointerAdapter::selectedNoteIds() { return ctx.state.selection.noteIds; }
    // Pairs of note id and point index. They live in the mouse state, apart from the note
    // selection, and notesNear relies on them to keep notes with selected points in its short
    // list.
    std::set<std::pair<int, int>>& RollPointerAdapter::selectedPoints() { return mouse.selectedPoints; }
    std::set<std::pair<int, int>>& RollPointerAdapter::selectedSegments() { return mouse.selectedSegments; }

    // The hit tests share the note painter's geometry (pianoroll/paint/NoteHitTests).
    int RollPointerAdapter::findNoteIdAt (float x, float y, bool includeGhosted) const
    {
        return notehits::findNoteIdAt (sceneNear (x, false), x, y, includeGhosted);
    }

    // Tests a list the caller supplies, for example one that differs from the model's current
    // copy. It bypasses notesNear, whose cache describes the model's notes and no others.
    int RollPointerAdapter::findNoteIdAmong (const NoteSequence::NoteList& among, float x, float y, bool includeGhosted) const
    {
        return notehits::findNoteIdAt ({ctx.view, ctx.state.selection, among}, x, y, includeGhosted);
    }

    std::pair<int, int> RollPointerAdapter::hitTestPitchPoint (float x, float y) const
    {
        // The radius is an upper limit; at the UI scale held by the scene, the test decides how
        // much of it a point gets.
        return notehits::hitTestNote (sceneNear (x, true), x, y, kPointRadius);
    }

    int RollPointerAdapter::hitTestNoteStartEdge (float x, float y) const
    {
        return notehits::hitTestNoteStartEdge (sceneNear (x, false), x, y);
    }

    std::pair<int, int> RollPointerAdapter::hitTestPitchCurve (float x, float y) const
    {
        return notehits::hitTestCurveSegment (sceneNear (x, true), x, y);
    }

    std::pair<int, int> RollPointerAdapter::hitTestBezierHandle (float x, float y) const
    {
        // The test reports through this argument whether the incoming handle was hit. This
        // overload's result has no room for it, so the value is dropped; callers who need it use
        // the overload with a note id.
        bool in = false;
        return notehits::hitTestShownBezierHandle (sceneNear (x, false), ctx.state, mouse.selectedPoints, x, y, in);
    }

    // Tests the handles of one given note and reports both the index and the side. It passes the
    // whole local list, since the note is known by id and may lie far from x.
    RollPointer::HandleHit RollPointerAdapter::hitTestBezierHandle (int noteId, float x, float y) const
    {
        HandleHit hit;
        hit.index = notehits::hitTestBezierHandle ({ctx.view, ctx.state.selection, ctx.model.localNotes}, noteId, x, y, hit.incoming);
        return hit;
    }

    int RollPointerAdapter::hitTestCurveBadge (float x, float y) const { return notehits::hitTestCurveBadge (sceneNear (x, true), x, y); }

    std::pair<int, int> RollPointerAdapter::hitTestLfoCurve (float x, float y) const
    {
        return notehits::hitTestSegmentUnderLfo (sceneNear (x, true), x, y);
    }

    // A scene over every local note at the current UI scale, for work that isn't tied to one
    // pointer position. Tests at a point use sceneNear instead.
    notehits::Scene RollPointerAdapter::scene() const
    {
        return {ctx.view, ctx.state.selection, ctx.model.localNotes, currentUiScaleFactor()};
    }

    // Builds the scene for a test at x from the short list. Its notes may come from the cache that
    // the next call at another position refills, so build a fresh scene for each test instead of
    // keeping one.
    notehits::Scene RollPointerAdapter::sceneNear (float x, bool scaled) const
    {
        return {ctx.view, ctx.state.selection, notesNear (x), scaled ? currentUiScaleFactor() : 1.0f};
    }

    // Finds the notes that could matter at x, so that hover and press tests don't walk a long
    // sequence. One result is cached under a hash of its inputs. The returned reference is either
    // the model's list or the member near; a later call with a different key clears and refills
    // near, so use the reference before asking again.
    const NoteSequence::NoteList& RollPointerAdapter::notesNear (float x) const
    {
        const auto& all = ctx.model.localNotes;
        const auto& v = ctx.view;
        const auto& s = ctx.state;
        const double ppb = v.getPixelsPerBeat();
        // Short lists are cheaper to test whole than to index, so fewer than 64 notes skip the
        // cache. Writing the test as !(ppb > 0.0) also catches NaN, for which every comparison is
        // false; without these checks the rounding below would receive values it cannot represent.
        if (!(ppb > 0.0) || !std::isfinite (ppb) || !std::isfinite (x) || all.size() < 64)
            return all;
        // What the few depend on: the notes as copied, the point, and every note that draws beyond its span.
        std::uint64_t key = 14695981039346656037ull;
        // Each value is folded into the running key and then multiplied through, so the order of
        // the calls matters as well as the values. Anything new that affects which notes are
        // listed must be mixed in too, or a stale list would be returned.
        const auto mix = [&key] (std::uint64_t value) { key = (key ^ value) * 1099511628211ull; };
        // Address and size catch a list that was reallocated or changed length; the version and
        // copy counters below catch an edit that leaves both the same.
        mix ((std::uint64_t) reinterpret_cast<std::uintptr_t> (all.data()));
        mix (all.size());
        mix (ctx.model.seenSequenceVersion);
        mix ((std::uint64_t) (std::uint32_t) ctx.model.copies);
        // Positions are keyed in quarter pixels, so tiny pointer moves reuse the list: x values of
        // 100.0 and 100.1 both give 400, while 100.2 gives 401. The margin of 64 pixels used below
        // is far wider than this rounding.
        mix ((std::uint64_t) (std::uint32_t) juce::roundToInt (x * 4.0f));
        // Scroll and zoom are keyed at 1/4096 of their units. They belong in the key because the
        // same x covers other beats once either has changed.
        mix ((std::uint64_t) (std::uint32_t) juce::roundToInt (v.scrollX * 4096.0f));
        mix ((std::uint64_t) (std::uint32_t) juce::roundToInt (ppb * 4096.0));
        // Notes that may draw handles or grips away from their own span. They go into the key here
        // and into the list further down; the two uses share this array so that they cannot drift
        // apart.
        const int named[] = {s.selection.primaryNoteId, s.hoveredPointNote, s.endHandleHoverNote, s.endHandlePressedNote,
                             s.selectedLfoNote, s.lfoDragNote};
        for (const int id : named)
            mix ((std::uint64_t) (std::uint32_t) id);
        // std::set iterates in sorted order, so the same selection gives the same key however it
        // was built up.
        for (const int id : s.selection.noteIds)
            mix ((std::uint64_t) (std::uint32_t) id);
        // Note id and point index are combined into one value, so selecting another point on the
        // same note also changes the key: note 5 with point 2 gives 157, with point 3 it gives
        // 158.
        for (const auto& [id, index] : mouse.selectedPoints)
            mix ((std::uint64_t) (std::uint32_t) id * 31u + (std::uint32_t) index);
        // nearBuilt guards the first call, when nearKey holds no real result yet. A cached answer
        // may also be "use the whole list", which nearAll records.
        if (nearBuilt && key == nearKey)
            return nearAll ? all : near;
        nearBuilt = true;
        nearKey = key;

        // Badges and grips reach a little beside a note (the link badge 24 px before its start);
        // handles, which reach anywhere, are drawn only for the notes named above.
        constexpr float reach = 64.0f;
        // Converts the pixel margin into beats at the current zoom. At 32 pixels per beat, 64
        // pixels are 2 beats, so a pointer at beat 10 collects from 8 to 12; zoomed out, the same
        // margin covers more beats.
        const double from = v.xToBeat (x - reach), to = v.xToBeat (x + reach);
        // From the notes' index over time (kept with their copy, as the paint reads it), then the
        // named notes by their ids: no walk over every note. Spans that are not finite are listed
        // (each test keeps its own exact check).
        const auto& index = ctx.model.timeIndex();
        index.collect (from, to, nearIndexes);
        for (const int id : named)
            if (id >= 0)
                index.appendIndexesOf (id, nearIndexes);
        for (const int id : s.selection.noteIds)
            index.appendIndexesOf (id, nearIndexes);
        for (const auto& point : mouse.selectedPoints)
            index.appendIndexesOf (point.first, nearIndexes);
        // Sorting the indexes restores the order of the full list, so a test that depends on note
        // order meets overlapping notes in the same order either way. Duplicates arise when a note
        // is both close to x and selected or named; std::unique removes neighbours only, which is
        // why the sort has to come first.
        std::sort (nearIndexes.begin(), nearIndexes.end());
        nearIndexes.erase (std::unique (nearIndexes.begin(), nearIndexes.end()), nearIndexes.end());
        // When more than a quarter of the notes qualify, copying them gains little and the full
        // list is used. With 100 notes, 26 hits give 104 and choose the whole list; 25 give
        // exactly 100 and are still copied.
        nearAll = nearIndexes.size() * 4 > all.size();
        // Cleared in both cases, so no old copies remain while nearAll is set. The reserve below
        // avoids repeated growth while the NoteData values are copied.
        near.clear();
        if (!nearAll)
        {
            near.reserve (nearIndexes.size());
            for (const auto i : nearIndexes)
                near.push_back (all[i]);
        }
        return nearAll ? all : near;
    }

    int RollPointerAdapter::hitTestSmartCopyBadge (float x, float y) const
    {
        return notehits::hitTestSmartCopyBadge (sceneNear (x, false), x, y);
    }

    // Returns the first note, in list order, whose grab rectangle holds the point, or -1. The grab
    // area is tested and not the drawn one, so what reacts to the pointer can differ from what is
    // painted.
    int RollPointerAdapter::hitTestNoteMoveHandle (float x, float y) const
    {
        const auto scene = sceneNear (x, false);
        for (const auto& n : scene.notes)
        {
            juce::Rectangle<float> drawn, grab;
            if (notehits::getNoteMoveHandleRects (scene, n, drawn, grab) && grab.contains (x, y))
                return n.id;
        }
        return -1;
    }

    namespace
    {
        // The one route to the current scan layer's analyser. It gives nullptr without a
        // processor, without an active layer, or for a layer with no analyser, and each caller has
        // to handle that. The pointer is borrowed from the layer, so use it within the call and
        // don't store it.
        SpectralAnalyzer* activeAnalyser (const RollContext& ctx)
        {
            if (ctx.processor == nullptr)
                return nullptr;
            const auto* layer = ctx.processor->scanLayers.getActiveScanLayer();
            return layer != nullptr ? layer->analyser.get() : nullptr;
        }
    } // namespace

    // True once audio is really there: a load in progress counts as not loaded, even if samples
    // are already present, and so does an analyser with no samples.
    bool RollPointerAdapter::scanLayerLoaded() const
    {
        const auto* a = activeAnalyser (ctx);
        return a != nullptr && !a->isLoadingSource() && a->getSampleCount() > 0;
    }

    double RollPointerAdapter::scanLayerOffset() const
    {
        const auto* a = activeAnalyser (ctx);
        return a != nullptr ? a->getBeatOffset() : 0.0;
    }

    bool RollPointerAdapter::scanAnchorSnaps() const { return ctx.state.scanAnchorSnap; }

    // Moves the layer by starting a load of the same source at the same tempo with the new beat
    // offset. A layer without a source path has nothing to load again, so the call returns false
    // and changes nothing.
    bool RollPointerAdapter::setScanLayerOffset (double beats)
    {
        auto* a = activeAnalyser (ctx);
        if (a == nullptr || a->getSourcePath().isEmpty())
            return false;
        a->startSourceLoad (a->getSourcePath(), a->getProjectBpm(), beats);
        return true;
    }

    // Whether a trace can start here: the point must be inside the note area and over loaded
    // audio, with both end beats included.
    bool RollPointerAdapter::isOverTraceScan (float x, float y) const
    {
        const auto* a = activeAnalyser (ctx);
        if (a == nullptr || a->getSampleCount() <= 0 || !noteArea().contains (x, y))
            return false;
        // The layer covers its offset up to the end of the loaded audio.
        const double start = a->getBeatOffset();
        // Seconds become beats through the tempo. An offset of 4 with 30 seconds at 120 BPM gives
        // 4 + 30 * 120 / 60 = 64, so the layer spans beats 4 to 64.
        const double end = start + a->getLoadedDuration() * a->getProjectBpm() / 60.0;
        const double beat = xToBeat (x);
        return beat >= start && beat <= end;
    }

    // Hides the snapshot's type behind const void: a caller can hold it or compare it with a later
    // one, but not read it without a cast. Holding the result keeps the snapshot alive.
    std::shared_ptr<const void> RollPointerAdapter::scanSnapshot() const
    {
        const auto* a = activeAnalyser (ctx);
        return a != nullptr ? std::shared_ptr<const void> (a->getLatestSnapshot()) : nullptr;
    }

    std::vector<extract::ClassicNote> RollPointerAdapter::traceCandidates (const std::vector<std::pair<double, double>>& points) const
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            return roll->getExtraction().traceCandidates (points);
        return {};
    }

    void RollPointerAdapter::commitTraceCandidates (const std::vector<extract::ClassicNote>& candidates)
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            roll->getExtraction().commitTraceCandidates (candidates);
    }

    // Gives the scan panel the first say on a press. The open dialog is checked before the panel
    // because it takes the press whether or not anything in it was hit; otherwise false lets the
    // press go on to other handlers.
    bool RollPointerAdapter::scanPanelPress (const PointerEvent& e)
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        if (roll != nullptr && ctx.panels.scanConfirmOpen)
        {
            // While the Scan Audio dialog is open, every press is the dialog's.
            roll->getExtraction().scanAudioPress ({e.x, e.y}, e.clicks);
            return true;
        }
        // The panel is told whether this is a plain left press; left and right held together do
        // not count as one.
        if (roll == nullptr || !roll->getExtraction().panelPress ({e.x, e.y}, e.left && !e.right))
            return false;
        const auto& panel = roll->getExtraction().panel();
        auto& later = mouse.gestures.later;
        // Copied after panelPress, which sets dragMode and moving. These entries tell the
        // following drag what the press took hold of.
        later.panelControlStates[9] = panel.dragMode >= 0; // the reference level
        later.panelControlStates[10] = panel.moving;       // the header
        return true;
    }

    void RollPointerAdapter::scanPanelDrag (const PointerEvent& e)
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            roll->getExtraction().panelDrag ({e.x, e.y});
    }

    // Asks a running load of the active layer to stop. The repaint happens even when there was
    // nothing to stop.
    void RollPointerAdapter::cancelScanSourceLoad()
    {
        // Only a load that runs is asked to stop; the layer keeps what it had.
        if (ctx.processor != nullptr)
            if (auto analyser = ctx.processor->scanLayers.getActiveAnalyser(); analyser != nullptr && analyser->isLoadingSource())
                analyser->cancelSourceLoad();
        ctx.repaint();
    }

    // Passes the press to the reference image panel and, if it was taken, sorts the held slider
    // into one of two drag kinds.
    void RollPointerAdapter::pressReferenceImage (const PointerEvent& e)
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        if (roll == nullptr)
            return;
        auto& ref = roll->getReferenceImage();
        if (imagepanel::press (ref, {e.x, e.y}, ctx.view.canvasLengthBeats))
        {
            // The two position sliders move the picture (drag entry 62); opacity and the scales
            // change its look (63).
            auto& states = mouse.gestures.later.panelControlStates;
            states[11] = imagepanel::movesPicture (ref.draggedSlider);
            // Excludes the position sliders, so the two entries are never both true. A negative
            // draggedSlider means that none is held, and then both are false, for instance after a
            // press that hit something other than a slider.
            states[12] = ref.draggedSlider >= 0 && !states[11];
            ctx.repaint();
        }
    }

    // Lets go of the slider only; the picture keeps the values that the drag gave it.
    void RollPointerAdapter::endReferenceImageDrag()
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            roll->getReferenceImage().draggedSlider = -1;
    }

    void RollPointerAdapter::dragReferenceImage (const PointerEvent& e)
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            if (imagepanel::drag (roll->getReferenceImage(), e.x, ctx.view.canvasLengthBeats))
                ctx.repaint();
    }

    // Releases the panel and the Scan Audio dialog together, so the caller need not know which of
    // the two took the press.
    void RollPointerAdapter::endScanPanelDrags()
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
        {
            roll->getExtraction().panelRelease();
            roll->getExtraction().scanAudioRelease();
        }
    }

    // Shows a message in the roll, or through the base class when the component is not a
    // PianoRollEditor. Resetting alpha and rise restarts the toast's look from the beginning, so a
    // new message replaces one that is already fading.
    void RollPointerAdapter::showToast (const juce::String& title, const juce::String& subtitle)
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
        {
            auto& keys = roll->getKeys();
            keys.toast.visible = true;
            keys.toast.alpha = 1.0f;
            keys.toast.rise = 0.0f;
            keys.toast.title = title;
            keys.toast.subtitle = subtitle;
            // The roll paints the toast's two lines; the status line names it too when the editor
            // does not show toasts of its own.
            if (keys.showToast)
                keys.showToast (title, subtitle);
            else
                showStatus (title, 4000);
            ctx.repaint();
            return;
        }
        RollPointer::showToast (title, subtitle);
    }

    MouseGestures& RollPointerAdapter::gestures() { return mouse.gestures; }
    PointerAudition& RollPointerAdapter::audition() { return mouse.audition; }
    RollTool RollPointerAdapter::tool() const { return static_cast<RollTool> (ctx.state.currentTool); }

    bool RollPointerAdapter::isAnyModalOpen() const
    {
        return ctx.panels.anyModalOpen();
    }

    // Most panels have an open flag. The scan and reference image panels are judged by their last
    // painted rectangle instead, so they count as open only after a paint has shown them. A panel
    // without a case counts as closed.
    bool RollPointerAdapter::isPanelOpen (RollPanel panel) const
    {
        const auto& p = ctx.panels;
        switch (panel)
        {
            case RollPanel::helpOverlay: return p.helpOverlayOpen;
            case RollPanel::timingPanel: return p.adjustTimingOpen;
            case RollPanel::setPitch: return p.setPitchOpen;
            case RollPanel::stretchToBpm: return p.stretchOpen;
            case RollPanel::playbackSettings: return p.playbackSettingsOpen;
            case RollPanel::tuningSnap: return p.tuningPanelOpen;
            case RollPanel::mpeDefaults: return p.mpeDefaultsOpen;
            case RollPanel::midiSettings: return p.midiSettingsOpen;
            case RollPanel::preferences: return p.preferencesOpen;
            case RollPanel::camera: return p.cameraSettingsOpen;
            case RollPanel::linkPanel: return p.linkPanelOpen;
            case RollPanel::synthLinkDialog: return p.synthSwapOpen;
            case RollPanel::sketchExport: return p.exportModalOpen;
            case RollPanel::designPanel: return p.designModalOpen;
            case RollPanel::scanPanel: return !panelBounds (panel).isEmpty();
            case RollPanel::scanAudio: return p.scanConfirmOpen;
            case RollPanel::recordArm: return p.recordArmOpen;
            case RollPanel::shortcuts: return p.shortcutsOpen;
            case RollPanel::savePatternForm: return p.saveStampDialogOpen;
            case RollPanel::referenceImage: return !panelBounds (panel).isEmpty();
            case RollPanel::noteDesign: return p.colourPickerOpen;
            default: return false;
        }
    }

    // Bounds as recorded elsewhere, in the roll's coordinates. For help, record arm and link the
    // stored rectangle is returned without looking at the open flag, so combine this with
    // isPanelOpen. A panel with no branch here gives an empty rectangle, even when isPanelOpen
    // reports it open.
    juce::Rectangle<float> RollPointerAdapter::panelBounds (RollPanel panel) const
    {
        // The scan panel as last painted (empty while not shown).
        if (panel == RollPanel::scanPanel)
            if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
                return roll->getExtraction().panel().bounds;
        if (panel == RollPanel::helpOverlay)
            return ctx.panels.help.panel;
        if (panel == RollPanel::recordArm)
            return ctx.panels.recordArm.popup;
        if (panel == RollPanel::linkPanel)
            return ctx.panels.link.bounds;
        if (panel == RollPanel::noteDesign)
            if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
                return ctx.panels.colourPickerOpen ? roll->getMenus().design.rects.panel : juce::Rectangle<float>();
        // The IMAGE panel as last painted (empty while no picture shows).
        if (panel == RollPanel::referenceImage)
            if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
                return roll->getReferenceImage().panelRects.panel;
        return {};
    }

    bool RollPointerAdapter::isBeyondKeyboardRows (float y) const { return ctx.view.isYOutsideRows (y); }

    // Tests that the callback is set before calling it; an empty std::function would throw.
    // Without one, the key counts as up.
    bool RollPointerAdapter::isHoldEraseKeyDown() const { return mouse.holdEraseKeyDown && mouse.holdEraseKeyDown(); }
    bool RollPointerAdapter::holdEraseHoverMode() const { return mouse.holdEraseHover; }

    void RollPointerAdapter::showStatus (const juce::String& text, int durationMs)
    {
        if (ctx.hooks.statusMessage)
            ctx.hooks.statusMessage (text, durationMs);
    }

    void RollPointerAdapter::setHint (const juce::String& text) { mouse.hint = text; }

    // Semitones, held within 1 to 96: an effective range of 0 reads as 1 and 120 reads as 96.
    // Without a processor the answer is 48.
    int RollPointerAdapter::bendRange() const
    {
        return ctx.processor != nullptr ? juce::jlimit (1, 96, ctx.processor->getEffectivePitchBendRange()) : 48;
    }

    // Sharps with the octave, counting middle C as C4: 60 gives C4 and 61 gives C#4.
    juce::String RollPointerAdapter::noteName (int noteNumber) const
    {
        return juce::MidiMessage::getMidiNoteName (noteNumber, true, true, 4);
    }

    void RollPointerAdapter::repaintRoll() { ctx.repaint(); }

    void RollPointerAdapter::repaintScanDialog()
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            roll->getExtraction().repaintScanDialog();
        else
            ctx.repaint();
    }

    // Hands a press to the panel it landed on. Presses that start a drag leave their slider or
    // area in gestures.later, where dragMenuPanel and the export drag find it. The roll repaints
    // whatever the panel did.
    void RollPointerAdapter::pressMenuPanel (RollPanel panel, const PointerEvent& e)
    {
        using menupanels::Press;
        const juce::Point<float> p {e.x, e.y};
        if (panel == RollPanel::camera)
        {
            // Starts at -1 and is stored even when the press closes the panel, so a slider from an
            // earlier press cannot stay held.
            int slider = -1;
            if (menupanels::pressCamera (ctx.zones, p, AppSettings::instance(), slider) == Press::close)
                ctx.panels.cameraSettingsOpen = false;
            mouse.gestures.later.cameraSlider = slider;
        }
        else if (panel == RollPanel::preferences)
        {
            auto env = preferencesEnvironment (ctx);
            prefs::press (ctx.zones, ctx.panels, p, env);
        }
        else if (panel == RollPanel::designPanel)
        {
            if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
                designpanel::pressInRoll (*roll, p, e.right);
        }
        else if (panel == RollPanel::sketchExport)
        {
            // The drag card's drag-out (a drag entry) reads where the card is.
            auto& later = mouse.gestures.later;
            // Both values are taken before exportmodal::press runs, so they describe the dialog as
            // it was when the pointer went down.
            later.exportModalMidiTab = ctx.panels.exportModalTab == 0;
            later.exportModalDragArea = exportmodal::controlRect (ctx.zones, exportmodal::dragArea);
            auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
            exportmodal::Actions actions;
            if (roll != nullptr)
            {
                // Each request is checked when the button is used, not while the actions are being
                // built, so an editor that installs its handlers later is still served. Without a
                // roll these three actions stay empty.
                actions.exportMidi = [roll] (int layout) { if (roll->editorRequests.exportMidi) roll->editorRequests.exportMidi (layout); };
                actions.render = [roll] { if (roll->editorRequests.exportAudio) roll->editorRequests.exportAudio(); };
                actions.saveSketch = [roll] { if (roll->editorRequests.save) roll->editorRequests.save(); };
            }
            actions.status = [this] (const juce::String& text) { showStatus (text, 3000); };
            const bool playing = ctx.processor != nullptr && ctx.processor->isInternalTransportPlaying();
            const auto facts = exportmodal::factsFor (ctx.view, ctx.model, ctx.state, ctx.processor, playing);
            exportmodal::press (ctx.zones, ctx.panels, facts, p, AppSettings::instance(), actions);
        }
        ctx.repaint();
    }

    namespace
    {
        // Bundles what the link panel functions need for a single press or drag. The callbacks
        // capture ctx and the pointer by reference and roll as a raw pointer, so the Env is meant
        // for use while those objects live; the callers below keep it as a local.
        linkpress::Env linkEnv (RollContext& ctx, RollMouse& mouse, RollPointer& pointer)
        {
            auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
            return linkpress::Env {
                .panels = ctx.panels,
                .processor = ctx.processor,
                .gestures = mouse.gestures,
                .resync = [&pointer] { pointer.resync(); },
                .repaint = [&ctx] { ctx.repaint(); },
                .synthSwitch = {},
                // The warning line fades under the roll's 33 ms timer.
                .warningShown = [roll] { if (roll != nullptr) roll->restartRollTimer (33); },
            };
        }
    } // namespace

    // Runs the designer's press hook and, if it took the press, copies which control is now held
    // into the gesture state. The copy has to follow the hook, since the hook's press is what sets
    // the design flags.
    bool RollPointerAdapter::pressNoteDesigner (const PointerEvent& e)
    {
        auto& hook = ctx.hooks.designer;
        if (!hook.press || !hook.press (e.x, e.y, e.right))
            return false;
        // The drag chain's designer entries follow the control the press took.
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        if (roll != nullptr)
        {
            const auto& d = roll->getMenus().design;
            auto& states = mouse.gestures.later.panelControlStates;
            states[0] = d.svDrag;
            states[1] = d.hueDrag;
            states[13] = d.headerDrag;
            states[14] = d.thicknessDrag;
            states[15] = d.exprStopDrag;
            // Inner stops are numbered from 0, so 0 is a held stop and a negative value means
            // none.
            states[16] = d.draggedInnerStop >= 0;
            mouse.gestures.later.designPitchBandEdge = d.bandEdgeDrag;
        }
        return true;
    }

    bool RollPointerAdapter::dragNoteDesigner (const PointerEvent& e)
    {
        auto& hook = ctx.hooks.designer;
        return hook.drag && hook.drag (e.x, e.y, e.ctrl);
    }

    // Clears exactly the entries that pressNoteDesigner sets. The entries in between (9 to 12)
    // belong to the scan panel and the reference image and are left alone. A new designer control
    // needs its index in both places, or its drag would outlive the release.
    void RollPointerAdapter::releaseNoteDesigner()
    {
        if (ctx.hooks.designer.release)
            ctx.hooks.designer.release();
        auto& later = mouse.gestures.later;
        for (const int i : {0, 1, 13, 14, 15, 16})
            later.panelControlStates[i] = false;
        later.designPitchBandEdge = 0;
    }

    void RollPointerAdapter::openBrushColourPicker()
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            roll->openBrushColourPicker();
    }

    // Returns whether the overlay took the press. The slider state is copied either way, so a
    // press that misses also ends an earlier detail drag mark.
    bool RollPointerAdapter::pressPerformOverlay (const PointerEvent& e)
    {
        auto& overlay = ctx.panels.performOverlay;
        const bool wasOpen = overlay.panelOpen;
        const bool taken = performoverlay::press (overlay, {e.x, e.y}, AppSettings::instance());
        mouse.gestures.later.performDetailDragging = overlay.activeSlider >= 0;
        // A press can close or open the panel without being taken, so the earlier open state is
        // compared as well; otherwise that change would stay unpainted.
        if (taken || wasOpen != overlay.panelOpen)
            ctx.repaint();
        return taken;
    }

    void RollPointerAdapter::dragPerformDetail (const PointerEvent& e)
    {
        performoverlay::dragDetail (ctx.panels.performOverlay, e.x, AppSettings::instance());
        ctx.repaint();
    }

    void RollPointerAdapter::endPerformDetailDrag() { performoverlay::release (ctx.panels.performOverlay, AppSettings::instance()); }

    // The synth swap card comes before the panel: while it is open, every press goes to the card,
    // and its answer is final. Without a processor there is nothing to link, so the press is
    // refused.
    bool RollPointerAdapter::pressLinkPanel (const PointerEvent& e)
    {
        if (ctx.processor == nullptr)
            return false;
        auto env = linkEnv (ctx, mouse, *this);
        if (ctx.panels.synthSwapOpen)
            return linkpress::pressSynthSwapCard (env, {e.x, e.y});
        return linkpress::pressPanel (env, {e.x, e.y});
    }

    void RollPointerAdapter::dragLinkPanel (const PointerEvent& e)
    {
        auto env = linkEnv (ctx, mouse, *this);
        linkpress::dragPanel (env, {e.x, e.y});
    }

    // The editor does the merge where there is one; otherwise the base class decides the result.
    int RollPointerAdapter::mergeLinkedNotes (const NoteSequence::NoteList& notes)
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            return roll->mergeLinkedNotes (notes);
        return RollPointer::mergeLinkedNotes (notes);
    }

    // Begins a rename only if the point is on the panel's own card. The open flag is tested too,
    // because the recorded card rectangle alone does not tell whether the panel is showing.
    bool RollPointerAdapter::beginLinkRenameAt (float x, float y)
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        if (roll == nullptr || ctx.processor == nullptr || !ctx.panels.linkPanelOpen || !ctx.panels.link.selfCard.contains (x, y))
            return false;
        roll->beginLinkRename();
        return true;
    }

    // Continues a drag that a press started, using the slider or moving flag which that press
    // stored. Settings changed here are saved at the end of the drag for the camera and recording
    // sliders, in endMenuPanelDrags.
    void RollPointerAdapter::dragMenuPanel (RollPanel panel, const PointerEvent& e)
    {
        const juce::Point<float> p {e.x, e.y};
        if (panel == RollPanel::camera)
            menupanels::dragCamera (ctx.zones, p, AppSettings::instance(), mouse.gestures.later.cameraSlider);
        else if (panel == RollPanel::preferences)
        {
            auto env = preferencesEnvironment (ctx);
            prefs::drag (ctx.zones, ctx.panels, p, env);
        }
        else if (panel == RollPanel::designPanel)
        {
            if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
                designpanel::dragInRoll (*roll, p);
        }
        else if (panel == RollPanel::mpeDefaults)
            toolmodals::dragMpeDefault (ctx.zones, mouse.gestures.later.mpeDefaultsSlider, p.x, mouse.audition.mpeManualDefaults);
        else if (panel == RollPanel::midiSettings)
        {
            const auto& later = mouse.gestures.later;
            // A held slider wins over moving the panel, so one drag does not do both.
            if (later.recordModalSlider >= 0)
                midirecord::setStrengthFrom (ctx.zones, later.recordModalSlider, p.x, AppSettings::instance());
            else if (later.recordModalMoving)
                ctx.panels.midiPanelOffset = p - ctx.panels.midiPanelGrab;
        }
        ctx.repaint();
    }

    // Ends the drags of the camera, preferences, recording and design panels, whichever was
    // running.
    void RollPointerAdapter::endMenuPanelDrags()
    {
        // One save at the end covers the whole drag, in place of a write for each pointer move.
        // The test has to come before the reset below, or a camera drag would no longer be
        // recognised and its values would not be saved.
        if (mouse.gestures.later.cameraSlider >= 0 || mouse.gestures.later.recordModalSlider >= 0)
            AppSettings::instance().save();
        mouse.gestures.later.cameraSlider = -1;
        auto env = preferencesEnvironment (ctx);
        prefs::release (ctx.panels, env);
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            designpanel::releaseInRoll (*roll);
    }

    void RollPointerAdapter::pressHelpOverlay (const PointerEvent& e)
    {
        auto env = helpEnvironment (ctx);
        help::press (ctx.panels, {e.x, e.y}, env);
        ctx.repaint();
        if (auto* top = ctx.component.getTopLevelComponent())
            top->repaint();
    }

    void RollPointerAdapter::toggleHelpOverlay()
    {
        ctx.panels.helpOverlayOpen = !ctx.panels.helpOverlayOpen;
        ctx.repaint();
    }

    // Stores the answer in the session as well as returning it, so adjustTimingTookPress can give
    // it later in the same gesture. Each press overwrites the last answer.
    bool RollPointerAdapter::handleAdjustTimingPress (const PointerEvent& e)
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        if (roll == nullptr)
            return false;
        auto& session = roll->getAdjustTiming();
        session.pressTaken = adjusttiming::panelMouseDown (*roll, {e.x, e.y});
        // Both conditions are needed: dragging by itself could remain from an earlier press that
        // this one has nothing to do with.
        mouse.gestures.later.timingPanelMoving = session.pressTaken && session.dragging;
        return session.pressTaken;
    }

    bool RollPointerAdapter::adjustTimingTookPress() const
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        return roll != nullptr && roll->getAdjustTiming().pressTaken;
    }

    void RollPointerAdapter::dragAdjustTimingPanel (const PointerEvent& e)
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            adjusttiming::panelMouseDrag (*roll, {e.x, e.y});
    }

    // Fills one environment with the callbacks and pointers that the tool dialogs may need, then
    // passes the press to the dialog that was hit. The callbacks that need an editor are set only
    // when there is one.
    void RollPointerAdapter::pressToolModal (RollPanel panel, const PointerEvent& e)
    {
        toolmodals::Environment env {ctx.panels, AppSettings::instance()};
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        // Without an editor there are no settings to apply or restore, so finishing just closes
        // the dialog and ignores apply.
        env.finishPlaybackSettings = [this, roll] (bool apply)
        {
            if (roll != nullptr)
                roll->closePlaybackSettings (apply);
            else
                ctx.panels.playbackSettingsOpen = false;
        };
        if (roll != nullptr)
        {
            env.closeSetPitch = [roll] { roll->closeSetPitchPanel(); };
            env.applySetPitch = [roll] { roll->applySetPitchPanel(); };
            env.focusSetPitchField = [roll]
            {
                // The field is looked up when focus is wanted, not when the environment is built,
                // and may be absent.
                if (auto* field = setpitch::focusTarget (*roll))
                    field->grabKeyboardFocus();
            };
        }
        const juce::Point<float> p {e.x, e.y};
        if (panel == RollPanel::setPitch)
            toolmodals::pressSetPitch (ctx.zones, p, env);
        else if (panel == RollPanel::playbackSettings)
            toolmodals::pressPlaybackSettings (ctx.zones, p, env);
        else if (panel == RollPanel::tuningSnap)
        {
            if (roll != nullptr)
                roll->handleTuningSnapClick (p.x, p.y);
            else
                ctx.panels.tuningPanelOpen = false;
        }
        else if (panel == RollPanel::mpeDefaults)
        {
            auto& audition = mouse.audition;
            // These point straight into the mouse state, so the dialog's changes take effect
            // without copying back. The slider it stores is the one that dragMenuPanel reads on
            // the following moves.
            env.mpeMode = &audition.mpeDefaultsMode;
            env.mpeValues = audition.mpeManualDefaults;
            env.mpeDraggedSlider = &mouse.gestures.later.mpeDefaultsSlider;
            toolmodals::pressMpeDefaults (ctx.zones, p, env);
        }
        ctx.repaint();
    }

    // Lends the arm popup the lanes, sequence and processor it works on, along with the two things
    // only the editor can do. A press it doesn't take returns false without a repaint.
    bool RollPointerAdapter::pressRecordArm (const PointerEvent& e)
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        if (roll == nullptr)
            return false;
        auto& expression = roll->getNotePass().expression;
        recarm::Environment env {ctx.panels, ctx.state, expression.laneRecordArm, ctx.sequence, ctx.model.localCcLanes, ctx.processor};
        env.expressionLane = &expression.lane;
        env.expressionCcLane = &expression.ccLaneId;
        env.wakeTimer = [roll] { roll->wakeTimer(); };
        env.openMidiSettings = [roll] { roll->openMidiSettingsPanel(); };
        const bool taken = recarm::press ({e.x, e.y}, e.right, env);
        if (taken)
            ctx.repaint();
        return taken;
    }

    void RollPointerAdapter::pressMidiSettingsPanel (const PointerEvent& e)
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        // Four unarmed lanes used when there is no editor to supply real ones. Declared ahead of
        // env, so it is still alive for as long as env may refer to it.
        std::array<bool, 4> noLanes {};
        midirecord::Environment env {AppSettings::instance(), ctx.processor, roll != nullptr ? roll->getNotePass().expression.laneRecordArm : noLanes,
                                     ctx.panels};
        const auto result = midirecord::press (ctx.zones, {e.x, e.y}, env);
        auto& later = mouse.gestures.later;
        later.recordModalSlider = result.strengthSlider;
        later.recordModalMoving = result.startMove;
        if (result.close)
            ctx.panels.midiSettingsOpen = false;
        ctx.repaint();
        // Comes last, when the slider, moving and open states are settled and the repaint is
        // requested, so the code behind the hook meets the roll in its final state.
        if (result.openSettings && ctx.hooks.openMidiSettings)
            ctx.hooks.openMidiSettings();
    }
    void RollPointerAdapter::showToolCursor()
    {
        if (ctx.hooks.showToolCursor)
            ctx.hooks.showToolCursor();
    }

    // Sets the cursor, except that a resize cursor during a pan becomes the direction arrow,
    // placed where the pan was pressed and not where the pointer is now. Other cursor types pass
    // through even while panning.
    void RollPointerAdapter::setPointerCursor (juce::MouseCursor::StandardCursorType type)
    {
        const auto& g = mouse.gestures;
        if (g.panActive && (type == juce::MouseCursor::LeftRightResizeCursor || type == juce::MouseCursor::UpDownResizeCursor))
        {
            // The view drag's direction arrow stays while the pointer rests after it.
            auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
            dircursor::show (ctx.component, type == juce::MouseCursor::LeftRightResizeCursor,
                             juce::Point<float> (g.panPressX, g.panPressY).roundToInt(), [roll] { if (roll != nullptr) roll->wakeTimer(); });
            return;
        }
        ctx.component.setMouseCursor (standardCursor (type));
    }
    void RollPointerAdapter::notAvailableYet (const juce::String& name) { showStatus (name + ": not available yet", RollMouse::notAvailableMs); }

    // Describes what is painted at a point. The roll is painted once into an off-screen image of
    // its own size with the probe armed, then the names of the visible child components under the
    // point are added.
    juce::String RollPointerAdapter::paintProbeText (juce::Point<float> point)
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        juce::String passes;
        // A component with no width or height cannot be painted into an image, so the pass text
        // stays empty and only the children are listed.
        if (roll != nullptr && roll->getWidth() > 0 && roll->getHeight() > 0)
        {
            juce::Image image (juce::Image::ARGB, roll->getWidth(), roll->getHeight(), true);
            auto& probe = roll->getPaintProbe();
            probe.arm (image, point.roundToInt());
            {
                juce::Graphics g (image);
                roll->paintEntireComponent (g, true);
            }
            probe.disarm();
            passes = probe.text;
        }
        juce::StringArray children;
        for (auto* child : ctx.component.getChildren())
            if (child->isVisible() && child->getBounds().toFloat().contains (point))
                children.add (child->getName().isNotEmpty() ? child->getName() : juce::String (typeid (*child).name()));
        return probe::withChildren (passes, children);
    }

    void RollPointerAdapter::deliverPaintProbe (const juce::String& text)
    {
        const auto file = probe::write (text, mouse.probeHooks);
        showStatus (probe::statusText (file), 4000);
    }

    juce::Rectangle<float> RollPointerAdapter::exportButtonBounds() const { return ctx.panels.exportButton; }
    bool RollPointerAdapter::isExportButtonArmed() const { return ctx.panels.exportButtonArmed; }

    // Passes on a file only if it exists on disk as a regular file. A failed write, a folder or a
    // missing editor all give an empty File, which the caller can test in one way.
    juce::File RollPointerAdapter::writeExportDragFile (int scope)
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        const auto written = roll != nullptr ? roll->writeExportDragFile (scope) : juce::File();
        return written.existsAsFile() ? written : juce::File();
    }

    // One handler for the pills wherever the press came from: the tuning pills open Tuning Snap,
    // the division pill its menu, Scale Lock its dialog, Points flips the setting, and the two
    // snapping pills switch with the left or middle button and show the snapping menu with the right.
    bool RollPointerAdapter::handleModePillPress (const PointerEvent& e)
    {
        auto& p = ctx.panels;
        // Under any of these open panels the pills give up the press, so that a panel lying over
        // them receives it.
        if (p.aiConnectOpen || p.preferencesOpen || p.cameraSettingsOpen || p.mpeDefaultsOpen || p.midiSettingsOpen
            || p.tuningPanelOpen || p.setPitchOpen || p.playbackSettingsOpen || p.designModalOpen || ctx.state.expressionPanelOpen)
            return false;
        const auto at = [&p, &e] (int kind) {
            const auto r = p.modePills[(size_t) kind];
            // A pill that was not drawn has an empty rectangle and cannot be hit.
            return !r.isEmpty() && r.contains (e.x, e.y);
        };
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        if (at (modepills::tuningName) || at (modepills::tuning))
        {
            p.tuningPanelOpen = true;
            ctx.repaint();
            return true;
        }
        if (at (modepills::timeDivision))
        {
            if (roll != nullptr)
                showGridDivisionMenu (*roll);
            // Taken even when there is no editor to show the menu, so the press does not fall
            // through to the notes behind the pill.
            return true;
        }
        if (at (modepills::scaleLock))
        {
            runEntryPoint ("openScaleHighlightDialog");
            ctx.repaint();
            return true;
        }
        if (at (modepills::points))
        {
            auto& settings = AppSettings::instance();
            settings.showPitchPoints = !settings.showPitchPoints;
            settings.save();
            ctx.repaint();
            return true;
        }
        for (const int kind : {modepills::timeSnap, modepills::pitchSnap})
            if (at (kind))
            {
                // Right is tested first, so a press with both buttons opens the menu and leaves
                // the flag alone. Unlike the Points pill, the flip below changes only the roll's
                // state and writes no settings.
                if (e.right)
                {
                    if (roll != nullptr)
                        roll->showSnapMenu (p.modePills[(size_t) kind]);
                }
                else if (e.left || e.middle)
                {
                    auto& flag = kind == modepills::timeSnap ? ctx.state.timeSnapOn : ctx.state.pitchSnapOn;
                    flag = !flag;
                    ctx.repaint();
                }
                return true;
            }
        return false;
    }

    // The Grid Division submenu at the pointer, its answer through the grid menu's own handler.
    void RollPointerAdapter::showGridDivisionMenu (PianoRollEditor& roll)
    {
        auto t = menus::menuTargetOf (roll);
        // The menu may be answered after the editor has been deleted. SafePointer then reads as
        // null, and the callback leaves without touching it.
        juce::Component::SafePointer<PianoRollEditor> safe (&roll);
        menus::MenuCallback callback = [safe] (int result) {
            // 0 is what a JUCE popup returns when it is dismissed without a choice.
            if (result == 0 || safe == nullptr)
                return;
            // Built again for the answer instead of captured from outside, so the choice applies
            // to the roll as it is by then.
            auto target = menus::menuTargetOf (*safe);
            menus::applyGridMenuChoice (target, result);
            safe->repaint();
        };
        auto menu = menus::toPopupMenu (menus::buildGridDivisionMenu (t));
        const auto options = juce::PopupMenu::Options().withTargetComponent (&roll).withMousePosition().withMinimumWidth (160);
        quillotone::menus::present (roll.getMenus().presenter, menu, options, std::move (callback));
    }

    // ---- The quick-action bar ----
    bool RollPointerAdapter::sideFlag (SideFlag f) const
    {
        const auto& p = ctx.panels;
        switch (f)
        {
            case SideFlag::helpOverlay: return p.helpOverlayOpen;
            case SideFlag::auditionPreview: return p.auditionPreviewMode;
            case SideFlag::statesPanel: return p.statesPanelOpen;
            case SideFlag::linkPanel: return p.linkPanelOpen;
        }
        // Reached for a value outside the four cases. The switch has no default, which lets a
        // compiler warn when a new flag is added without a case.
        return false;
    }

    void RollPointerAdapter::setSideFlag (SideFlag f, bool on)
    {
        auto& p = ctx.panels;
        switch (f)
        {
            case SideFlag::helpOverlay: p.helpOverlayOpen = on; break;
            case SideFlag::auditionPreview: p.auditionPreviewMode = on; break;
            case SideFlag::statesPanel: p.statesPanelOpen = on; break;
            case SideFlag::linkPanel: p.linkPanelOpen = on; break;
        }
    }

    // Keeps two copies in step: the roll's state, which applies now, and the saved setting, which
    // takes its value from the state and not from its own old value.
    void RollPointerAdapter::toggleQuickBarCollapsed()
    {
        ctx.state.quickBarCollapsed = !ctx.state.quickBarCollapsed;
        auto& settings = AppSettings::instance();
        settings.quickBarCollapsed = ctx.state.quickBarCollapsed;
        settings.save();
    }

    // The bar's presses go to the roll's quick-action commands, logged under the button's name.
    void RollPointerAdapter::openQuickActionSettings (int index)
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
        {
            roll->getKeys().commandLog.push_back (quickbar::settingsName (index));
            roll->openEditSettings (index);
        }
    }

    // The log entry is made before the edit runs, so the order of the log is the order of the
    // presses even if the edit logs something itself.
    void RollPointerAdapter::runQuickAction (int index, const PointerEvent&)
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
        {
            roll->getKeys().commandLog.push_back (quickbar::actionName (index));
            roll->repeatLastEdit (index);
        }
    }

    namespace
    {
        // The flips act on the selected notes, or on the current note alone when none is selected.
        void onSelectionOrCurrent (RollContext& ctx, bool (*edit) (MenuTarget&))
        {
            auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
            if (roll == nullptr)
                return;
            auto& sel = ctx.state.selection;
            const bool borrowed = sel.noteIds.empty() && sel.primaryNoteId >= 0;
            if (borrowed)
                sel.noteIds.insert (sel.primaryNoteId);
            auto t = menus::menuTargetOf (*roll);
            edit (t);
            if (borrowed)
                sel.noteIds.erase (sel.primaryNoteId);
        }
    } // namespace

    void RollPointerAdapter::invertSelectionPitch() { onSelectionOrCurrent (ctx, &edits::invertSelectionPitch); }
    void RollPointerAdapter::reverseSelectionInTime() { onSelectionOrCurrent (ctx, &edits::reverseSelectionInTime); }

    // An installed hook replaces the platform drag entirely, its answer included. The full
    // qualification below is needed because the member hides the free function of the same name.
    bool RollPointerAdapter::dragFilesOut (const juce::StringArray& files)
    {
        if (ctx.hooks.dragFilesOut)
            return ctx.hooks.dragFilesOut (files);
        return ::quillotone::dragFilesOut (files);
    }

    // Reads the model's notes and not just the id set, so ids whose notes are gone or ghosted do
    // not count.
    bool RollPointerAdapter::hasSelectedUnghostedNote() const
    {
        const auto& sel = ctx.state.selection;
        for (const auto& n : ctx.model.localNotes)
            if (!n.ghosted && sel.isSelected (n.id))
                return true;
        return false;
    }
    void RollPointerAdapter::setExportButtonArmed (bool armed) { ctx.panels.exportButtonArmed = armed; }

    // The choice is saved, so it lasts beyond this session. Emptying both rectangles drops the
    // painted positions at once instead of leaving them until the next paint.
    void RollPointerAdapter::dismissWarpHint()
    {
        auto& settings = AppSettings::instance();
        settings.warpHintDismissed = true;
        settings.save();
        ctx.panels.warpHintChip = {};
        ctx.panels.warpHintDismiss = {};
    }

    // -1 stands for no joined note when there is no editor to do the work.
    int RollPointerAdapter::joinNotes (const std::vector<int>& ids)
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            return roll->joinNotes (ids);
        return -1;
    }

    // Runs a command by name. The name is logged before the lookup, so a command that turns out to
    // be missing is logged too.
    void RollPointerAdapter::runEntryPoint (const juce::String& name)
    {
        // The roll's named commands are its entry points; one nobody installed says so.
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
        {
            auto& keys = roll->getKeys();
            keys.commandLog.push_back (name);
            // The second test covers a name that is registered with an empty function; calling it
            // would throw, so it gets the same message as an unknown name.
            if (const auto it = keys.commands.find (name); it != keys.commands.end() && it->second)
            {
                it->second();
                return;
            }
        }
        notAvailableYet (name);
    }

    void RollPointerAdapter::takeFocusAndStartTimer()
    {
        // Asks for focus only when the roll itself lacks it (false leaves children out of the
        // question) and is on screen, since JUCE cannot focus a component that is not showing. The
        // timer is woken in either case.
        if (!ctx.component.hasKeyboardFocus (false) && ctx.component.isShowing())
            ctx.component.grabKeyboardFocus();
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            roll->wakeTimer();
    }

    void RollPointerAdapter::restartRollTimer (int intervalMs)
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            roll->restartRollTimer (intervalMs);
    }

    void RollPointerAdapter::setHoveredNote (int id) { mouse.hoveredNoteId = id; }

    HandleHold* RollPointerAdapter::handleHold() { return &ctx.state.handleHold; }

    // Each of the three clocks can be replaced by a hook. This one is a 32-bit count that wraps
    // after about 49.7 days, so measure spans by unsigned subtraction and not by comparing two
    // readings.
    std::uint32_t RollPointerAdapter::millisecondCounter() const
    {
        return ctx.hooks.clocks.millisecondCounter ? ctx.hooks.clocks.millisecondCounter() : juce::Time::getMillisecondCounter();
    }

    // Calendar time, which can jump when the system clock is set; durations belong to monotonicMs.
    std::int64_t RollPointerAdapter::wallMs() const
    {
        return ctx.hooks.clocks.wallMs ? ctx.hooks.clocks.wallMs() : juce::Time::currentTimeMillis();
    }

    void RollPointerAdapter::copyGrooveFromSequence()
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            roll->copyGrooveFromSequence();
    }

    // High-resolution milliseconds with a fraction, for measuring spans within a gesture.
    double RollPointerAdapter::monotonicMs() const
    {
        return ctx.hooks.clocks.hiResMs ? ctx.hooks.clocks.hiResMs() : juce::Time::getMillisecondCounterHiRes();
    }

    // The pitch is passed along with the distance so that the view can measure the span at that
    // place on the keyboard; pitchSpanToPixels goes the other way.
    double RollPointerAdapter::pixelsToPitchSpan (double pitch, float dy) const { return ctx.view.pixelsToPitchSpan (pitch, dy); }
    float RollPointerAdapter::pitchSpanToPixels (double pitch, double span) const { return ctx.view.pitchSpanToPixels (pitch, span); }

    scale::Lock RollPointerAdapter::scaleLock() const
    {
        return {ctx.state.scaleLockActive(), ctx.state.scaleRoot, ctx.state.scaleMask};
    }

    void RollPointerAdapter::saveSettings() { AppSettings::instance().save(); }

    void RollPointerAdapter::storeKeyColumnWidth (int pixels)
    {
        auto& settings = AppSettings::instance();
        settings.pianoKeyUserWidth = pixels;
        settings.save();
    }

    // Where a button was last painted. The result is empty for one that is not on screen, and a
    // button without a case here is left to the base class.
    juce::Rectangle<float> RollPointerAdapter::buttonBounds (RollButton b) const
    {
        // The quick column records the side buttons it draws; the side-button fields stand in
        // where it drew none.
        const auto& p = ctx.panels;
        const auto& side = p.sideButtons;
        // Takes the first rectangle unless it is empty. For the help button this nests: the quick
        // column's, then the side button's, then the general one, so the last is reached only when
        // both others are empty.
        const auto either = [] (juce::Rectangle<float> drawn, juce::Rectangle<float> other) { return drawn.isEmpty() ? other : drawn; };
        switch (b)
        {
            case RollButton::quickActionBar: return p.quickBar.bounds();
            // The load card's "X" and the keyboard banner, as the notice overlays painted them.
            case RollButton::scanLoadCancel: return p.scanLoadCancel;
            case RollButton::keyboardMidi: return p.keyboardWarning;
            case RollButton::helpButton: return either (p.quickHelp, either (side.help, p.helpButton));
            case RollButton::auditionPreview: return side.auditionPreview;
            case RollButton::statesButton: return either (p.quickStates, side.states);
            // The stored panel rectangle may outlast the panel, so it counts only while the panel
            // is open.
            case RollButton::statesPanel: return p.statesPanelOpen ? p.states.panel : juce::Rectangle<float>();
            case RollButton::linkButton: return either (p.quickLink, side.link);
            case RollButton::recordArmChip: return p.recordArm.chip;
            case RollButton::stampPanel: return p.chordStampPanel;
            case RollButton::lfoCreate: return selectionactions::buttonRect (ctx.zones, selectionactions::lfoButton);
            case RollButton::rulerSound: return rulersound::recorded (ctx.zones);
            default: return RollPointer::buttonBounds (b);
        }
    }

    // Cancels a running load and says whether there was one, so a press can be treated as taken.
    // It goes through scan::requestScanCancel, whereas cancelScanSourceLoad calls the analyser
    // directly and returns nothing.
    bool RollPointerAdapter::cancelScanLoad()
    {
        if (ctx.processor == nullptr)
            return false;
        const auto* layer = ctx.processor->scanLayers.getActiveScanLayer();
        if (layer == nullptr || layer->analyser == nullptr || !layer->analyser->isLoadingSource())
            return false;
        scan::requestScanCancel (*layer->analyser);
        repaintRoll();
        return true;
    }

    // Opens the stamp browser's menu, which exists only on panel tab 1. The pointer position is
    // noted first, so the browser has the current place when it handles the press; the true
    // argument marks this as the menu press.
    bool RollPointerAdapter::stampPanelMenuPress (const PointerEvent& e)
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        if (roll == nullptr || roll->getPlumbing().stampTool.panelTab != 1)
            return false;
        roll->noteStampMouse ({ e.x, e.y });
        return roll->stampBrowserPress (e.x, e.y, true);
    }

    bool RollPointerAdapter::customChordMenuPress (const PointerEvent& e)
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        return roll != nullptr && roll->customChordChipMenu (e.x, e.y);
    }

    // Moves the stamp preview through the same call that stampPanelMenuPress makes, so both share
    // one remembered position.
    void RollPointerAdapter::setStampGhost (float x, float y)
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            roll->noteStampMouse ({ x, y });
    }

    bool RollPointerAdapter::stampCommitPress (const PointerEvent& e)
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        return roll != nullptr && roll->stampCommitPress (e.x, e.y);
    }

    bool RollPointerAdapter::saveStampFormPress (const PointerEvent& e)
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        return roll != nullptr && roll->saveStampFormPress (e.x, e.y);
    }

    // The click count goes along with the right-button flag, so the panel can tell a double click
    // from a single one.
    bool RollPointerAdapter::handleStatesPanelPress (const PointerEvent& e)
    {
        auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
        return roll != nullptr && roll->handleStatesPanelClick ({e.x, e.y}, e.right, e.clicks);
    }
} // namespace quillotone
