#pragma once

#include "model/GrooveMap.h"
#include "pianoroll/core/TopBarRects.h"
#include "model/PitchPoint.h"
#include "pianoroll/core/DialogOriginals.h"
#include "pianoroll/core/GamepadCursor.h"
#include "pianoroll/core/LfoEditTarget.h"
#include "pianoroll/core/LinkWatchSet.h"
#include "pianoroll/mouse/HandleHold.h"
#include "pianoroll/core/NoteJoin.h"
#include "pianoroll/core/PitchColourBand.h"
#include "pianoroll/core/PitchNames.h"
#include "pianoroll/core/QuickBarState.h"
#include "pianoroll/core/RollOverlayState.h"
#include "transforms/PitchSimplifySettings.h"
#include "transforms/Quantize.h"
#include "transforms/Arpeggiator.h"
#include "transforms/QuickChop.h"
#include "transforms/Ramp.h"
#include "transforms/Tunings.h"
#include "pianoroll/core/RollSelection.h"
#include "pianoroll/panels/DesignPanelState.h"
#include "pianoroll/paint/PerformOverlay.h"
#include "pianoroll/freetransform/FreeTransformTool.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace juce
{
class Component;
}

namespace quillotone
{
struct ShortcutsOverlayState;

// A single click whose action waits for the double-click interval (kinds 1..6, 0 none).
struct PendingClick
{
    int kind = 0;
    int id = -1;
    int index = -1;
    bool alt = false;
    bool consumed = false;
    std::uint32_t time = 0; // millisecond counter at the press
};

struct RollState
{
    // The game controller's cursor, hold and box (keys/GamepadControl.cpp).
    GamepadRollState gamepad;
    // Follow: 0 off, 1 playhead, 2 playhead and camera path, 3 playhead and one note.
    int followPlayhead = 0;
    int followedNoteId = -1;
    std::vector<PitchPoint> cameraPath; // time in beats, value a vertical-scroll offset
    float cameraShake = 0.0f;
    float savedScrollX = 0.0f, savedScrollY = 55.0f;
    bool scrollRestored = true;
    float cameraFollowSmoothing = 0.5f;

    int dragMode = 0; // 3 and 4 are note drags
    // Entering drag mode 12: the scroll position and whether following was off, to go back to.
    float dragModeScrollX = 0.0f, dragModeScrollY = 0.0f;
    bool dragModeFollowWasOff = false;
    bool initialScrollDone = false;
    bool childBoundsGuard = false;

    double lastPlayheadBeat = -1e9;
    double startBar = 1.0;
    double beatsPerBar = 4.0;

    // The editor's playhead while it drives the roll (its own loop feeds these).
    double externalPlayheadBeat = 0.0;
    bool externalPlayheadActive = false;

    bool expressionPanelOpen = false;
    std::uint32_t revealClock = 0;

    LfoEditTarget lfoEditTarget;
    LastAppliedLfo lastLfo;
    LaneLfoEdit laneLfoEdit;

    bool timeSnapOn = true, pitchSnapOn = true;
    int currentTool = 0;
    int curveLayer = 0; // the lane edited on the notes: 0 pitch, 1 pan, 2 pressure, 3 slide
    FreeTransformTool freeTransform; // the mesh warp over the selection while it is open
    int previewNote = -1;
    PendingClick pendingClick;
    PitchColourBand pitchColourBand; // the MIN/MAX band of a pitch-coloured note
    int selectedPointNote = -1, selectedPointIndex = -1; // the selected pitch point (note id, index)

    float keyFlashLevel = 0.0f;
    juce::String noticeText;
    float noticeFade = 0.0f;
    std::uint32_t cursorRestoreAt = 0;
    bool repaintAfterA = false, repaintAfterB = false;
    bool loopRanOn = true; // the roll's last tick left its loop running (it had work to go on with)
    std::uint32_t repaintAfterAStart = 0, repaintAfterBStart = 0;
    int pendingRebaseNote = -1;
    juce::uint32 iconTintColour = 0; // the accent the tool icons were last drawn in
    // Copies of settings taken when the roll is built.
    bool scanAnchorSnap = true, showQuickStart = false, quickBarCollapsed = false;
    bool quickStartCardShown = false; // the pending quick-start card (showQuickStart) has come up
    std::uint64_t stackSyncVersion = 0;

    bool holdMenuArmed = false;
    int holdMenuNote = -1;
    juce::Point<int> holdMenuPos;
    std::int64_t holdMenuStart = 0;
    bool holdMenuOpenedFromHold = false;

    bool curveGrabArmed = false;
    int curveGrabNote = -1;
    juce::Point<int> curveGrabPos;
    std::uint32_t curveGrabStart = 0;
    bool wholeCurveDrag = false;

    bool countInActive = false;
    int countInLeft = 0;
    std::int64_t countInNextAt = 0; // on the 32-bit millisecond counter
    double countInInterval = 500.0;
    bool countInPostsSpace = false;
    double countInStartBeat = 0.0;
    // The key side runs the count-in (its clicks, then playback or Space to the host).
    std::function<void()> onCountInTick;
    // Work the key side keeps waiting (MIDI a full ring refused): the loop keeps running for it.
    std::function<bool()> keysHaveWork;

    std::array<std::uint64_t, 2> heldKeysSeen{};
    bool recordArmedMirror = false, recordArmedShown = false;

    HandleHold handleHold; // a press held still on a curve handle
    float pitchPointSize = 10.0f;
    int hoveredPointNote = -1, hoveredPointIndex = -1;
    bool pointDragActive = false;
    int draggedPointIndex = -1;
    int endHandleHoverNote = -1, endHandlePressedNote = -1; // the end-point arrowhead under the pointer / dragged
    // The selected pitch LFO (set by the release of a click or drag on an LFO) and the note of a
    // pitch-LFO drag in progress; -1 none. The note's Bezier handles hide under either.
    int selectedLfoNote = -1, selectedLfoIndex = -1;
    int lfoDragNote = -1;
    int expressionLaneShown = 1; // 1 pressure, 2 slide, else pan
    int expressionCcLaneId = -1; // the CC lane shown while expressionLaneShown is 4

    RollSelection selection;
    bool cleanUi = false, pointsHidden = false, revealMode = false;
    bool lfoDisplayOff = false; // the lanes draw no LFO dashes over their curves
    float defaultLineWidthFraction = 0.5f;
    int velocityLaneMode = 0; // 0 "Strike", 1 "Release"
    float playbackTextEnd = 0.0f;
    juce::Point<float> colourPickerOffset;
    bool loopEndSet = false, unbounded = false;
    double loopEnd = -1.0;
    double loopStart = 0.0;
    bool loopRangeSet = false, loopOn = false;
    // The loop flags under (or dragged by) the pointer, drawn lit.
    bool loopStartFlagLit = false, loopEndFlagLit = false, loopGhostFlagLit = false;
    double recordedLength = 0.0;
    bool recordingRuns = false; // a recording (the processor's or the Perform tool's) is in progress
    double playbackStartBar = 1.0;
    double playbackLoopCount = 0.0; // plays of the sketch; 0 without end
    double explicitSketchLength = 0.0;
    bool explicitSketchLengthSet = false;
    bool tunedRowsMode = false;
    bool optionalRowHidden = false;
    juce::Rectangle<int> bottomStripBounds;
    std::uint64_t gestureFlags = 0; // one bit per press-and-drag gesture; mouse press sets, release clears

    // CC lanes armed for recording, by lane id (a missing lane counts as not armed).
    std::map<int, bool> ccLanesArmed;
    int linkPollCounter = 0;
    int mtsPollCounter = 0;
    bool hoverHintPending = false;
    double hoverHintShowAt = 0.0;

    // Help overlay fade-in: the opening time, once recorded.
    bool helpOpeningRecorded = false;
    std::uint32_t helpOpenedAt = 0;

    bool scanBusy = false;
    bool scanWasBusy = false, centreOnScanPitch = false;
    double tempoSeen = 0.0, tempoChangedAt = 0.0; // debounce of tempo changes for the scan layers (ms)
    int ticks = 0; // timer ticks run (for tests)

    // A held ghost the roll clears 450 ms after scheduling it.
    bool ghostClearPending = false;
    std::uint32_t ghostClearAt = 0;
    bool timedPaintLayerPending = false; // as the last tick's layers reported

    // The tuning the grid follows: catalogue entries first, then the user library in its sorted
    // order; 900000 follows the external microtuning master, polled every 8th tick. Saved with the
    // sketch, as are the snap switch, the reference and the root's source.
    int tuningId = 0;
    static constexpr int externalTuningId = 900000;
    double tuningReferenceHz = 440.0; // A, 380..480
    int tuningRootSource = 0;         // 0: the bass found automatically, 1: the scale key
    // The tuning in force, copied from the selection (a snapshot for the master); the master's
    // fingerprint at that capture, for the poll to notice a change.
    TuningPreset activeTuning;
    bool hasActiveTuning = false;
    double mtsFingerprint = 0.0;
    bool mtsMasterSeen = false; // the master was connected at the last capture

    // Stamp tool: the single selected note the stamp sits on (-1 none) and the chord audition.
    int stampRootNote = -1;
    // A note the chord is not shown on again (just stamped, or dismissed with Escape) until the
    // chord key moves on from the one it had then.
    int stampDismissedRootId = -1;
    std::uint64_t stampDismissedChordKey = 0;
    bool chordAuditionRunning = false, auditionKeyArmed = false, chordSounding = false;
    // The stamp panel's audition-key button waits for a key; its rectangle as last painted (empty
    // while hidden, and then a waiting button gives the key up).
    bool auditionKeyCaptureOn = false;
    juce::Rectangle<float> auditionKeyButtonRect;
    bool stampFollowsPlayback = false, stampHoverPreview = false;

    // Perform tool: a press arms a capture, the next tick starts it.
    bool performArmed = false, performCapturing = false;

    // The open tool dialogs that may follow the edited note (mode 1): each one's target note id.
    struct ToolDialogTarget
    {
        int mode = 0;
        int noteId = -1;
    };
    std::vector<ToolDialogTarget*> toolDialogTargets;

    // Another instance links with this one: the roll shows it and refreshes every 8th tick.
    bool linkIndicator = false;

    // The ruler's time range and the play marker: playback starts there and pastes land there.
    struct TimeRange
    {
        bool active = false;
        double start = 0.0, end = 0.0;
        bool dragging = false;    // an edge is being dragged; the anchor is the edge that stays
        double anchor = 0.0;
        int hoveredHandle = -1;   // 0 start, 1 end, -1 none
    };
    TimeRange rulerRange;
    double playMarkerBeat = 0.0;
    bool playMarkerDragged = false; // the marker is being dragged on the ruler
    bool selectionFrame = false; // the selection's bounding box and repeat spans are shown

    // Grid options: the lines switch, the division choice (negative automatic, 0 bars, 1 and up a
    // fixed division), its triplet and dotted flags and "Flat Background" (uniform row colours).
    bool gridLinesOn = true, tripletGrid = false, dottedGrid = false, flatBackground = false;
    int gridDivisionChoice = -1;

    // The running groove (snapping and the grid follow it), the copy kept while the Groove dialog
    // previews, and whether that dialog is open.
    GrooveSettings grooveSettings, grooveSettingsBeforeDialog;
    bool grooveDialogOpen = false;
    // Notes the Quantize and Groove dialogs keep from before they previewed.
    DialogOriginals dialogOriginals;
    // The last applied quantize, repeated by Q.
    QuantizeSettings lastQuantizeSettings;
    bool hasLastQuantize = false;
    // The Strum dialog's last applied curve and random seed (its amount, direction and ends are the
    // roll's strum values, saved with the sketch); the Strum key repeats them once applied.
    std::vector<PitchPoint> lastStrumCurve;
    std::uint32_t lastStrumSeed = 42;
    bool hasLastStrum = false;
    // The last applied Tune, for its quick repeat: the tuning by identity (a list position would
    // name another tuning once a custom one is added or deleted), its root and reference.
    bool lastTuneApplied = false;
    juce::String lastTuneName, lastTuneCategory;
    bool lastTuneBuiltIn = true;
    int lastTuneRoot = 0;
    double lastTuneReferenceHz = 440.0;
    bool lastTuneFixedRoot = false;
    // The arpeggiator dialog's settings as last applied (its next opening starts from them).
    ArpSettings lastArpSettings;
    // The last applied unison, repeated on the selection (detune in semitones).
    int lastUnisonVoices = 3;
    double lastUnisonDetune = 0.1;
    std::vector<PitchPoint> lastUnisonDepthEnvelope;
    bool hasLastUnison = false;
    // The ramp last applied, repeated by the Quick Ramp key (an empty curve stands for the default rise).
    ramp::WriteSettings lastRamp;
    bool lastRampRandomDepth = false;
    // The last chop the chop dialog saved or baked, cut into real notes by the quick repeat.
    QuickChop lastChop;
    bool hasLastChop = false;
    // The simplify dialog's last budget (-1 none yet) and its two switches.
    int lastSimplifyBudget = -1;
    bool lastSimplifyRemoveBeziers = false, lastSimplifyRoundToSemitone = false;
    // Join: the join dialog's preview is running (its joins push no undo step).
    bool joinPreviewing = false;
    // The pitch simplify dialog's settings as last used, and whether it has been used yet.
    PitchSimplifySettings lastPitchSimplifySettings;
    bool hasLastPitchSimplify = false;
    // A tool window is in its edit mode (ended when the roll goes).
    bool toolWindowEditOpen = false;

    // The scale highlight and what it folds: "Fold to Scale" keeps the scale's rows and the rows in
    // use; the key root is scaleRoot, the scale index picks scaleMask from the built-in scales.
    bool scaleHighlight = false, foldToScale = false, scalePredictor = false;
    bool snapToScale = false; // the Scale Highlight dialog's "Snap to scale"
    bool tuningSnapOn = false; // the one switch: the sketch's "tuneSnapOn", the panel and the nav bar
    // What a recording captures besides the expression panel's lane switches: the notes and the
    // pitch bend (the record-arm chip's popup sets them; the processor mirrors them).
    bool recordNotes = true, recordPitchBend = true;
    PitchNaming naming; // spelling, degrees and readout of the roll's pitch names
    int scaleIndex = 0;
    // Inputs of the last fold rebuild; it starts as "not folding", so rows folded by other means
    // (tuned rows) stay until folding is turned on and off.
    static constexpr std::uint64_t notFoldingKey = 0x9E3779B97F4A7C15ull;
    std::uint64_t foldKey = notFoldingKey;

    // Scale lock: both flags on keep edited pitches in the scale (root 0 = C; bit n of the mask is
    // the scale degree n semitones above the root).
    bool scaleLockOn = false, scaleLockSnap = false;
    int scaleRoot = 0;
    std::uint16_t scaleMask = 0x0AB5; // major
    bool scaleLockActive() const noexcept { return scaleLockOn && scaleLockSnap; }
    bool isPitchInScale (int pitch) const noexcept
    {
        const int degree = ((pitch - scaleRoot) % 12 + 12) % 12;
        return ((scaleMask >> degree) & 1u) != 0;
    }
};

struct AdjustTimingSession;
struct SetPitchPanel;

// Open flags and hit rectangles of the in-canvas panels and modals the paint order tests.
struct RollPanels
{
    AdjustTimingSession* adjustTiming = nullptr; // the roll's, while it lives (its open flag is adjustTimingOpen)
    SetPitchPanel* setPitch = nullptr;           // the roll's, while it lives (its open flag is setPitchOpen)
    bool navRowEnabled = true, navRowCollapsed = false;
    bool helpOverlayOpen = false, colourPickerOpen = false, designModalOpen = false, exportModalOpen = false;
    bool preferencesOpen = false, aiConnectOpen = false, cameraSettingsOpen = false, scanConfirmOpen = false;
    bool statesPanelOpen = false, linkPanelOpen = false;
    bool mpeDefaultsOpen = false, midiSettingsOpen = false, tuningPanelOpen = false, setPitchOpen = false;
    bool stretchOpen = false, playbackSettingsOpen = false, adjustTimingOpen = false;
    bool saveStampDialogOpen = false, voiceTraceShown = false, crosshairShown = false;
    bool synthSwapOpen = false;
    int setPitchMode = 0; // the Set Pitch panel's input: 0 note + cents, 1 frequency
    // The MIDI settings panel moved by its header: its displacement from the centred place and
    // the grab offset of the move in progress.
    juce::Point<float> midiPanelOffset, midiPanelGrab;
    // Its height in pixels as the last paint measured it (1 or less: not measured yet).
    float midiPanelHeight = 0.0f;
    // The record-arm chip's popup ("drawRecArmPanel"): open flag and its rectangles as last painted.
    bool recordArmOpen = false;
    struct RecordArmRow
    {
        juce::Rectangle<float> rect;
        int kind = 0, value = 0;
    };
    struct RecordArmRects
    {
        juce::Rectangle<float> chip, popup, close;
        std::vector<RecordArmRow> rows;
    } recordArm;
    bool shortcutEditorOpen = false;
    // The shortcut list (the Help key, the menus, the Help overlay's "ALL SHORTCUTS"); its own
    // flag, apart from the Help overlay's.
    bool shortcutsOpen = false;
    // The Help overlay's controls as last painted (all empty while it is closed) and what it keeps
    // between paints.
    struct HelpOverlayRects
    {
        juce::Rectangle<float> panel, close, shortcuts, docs, startup, theme, laggy, compat;
        std::vector<juce::Rectangle<float>> tabs;
        std::array<juce::Rectangle<float>, 6> scale;
        float panelTop = 1.0e9f; // the overlay's top edge at its last paint
        int hoverButton = 0;     // 1 "ASK THE DOCS", 2 "ALL SHORTCUTS" under the pointer
        bool compatExpanded = false;
    } help;
    juce::Rectangle<float> helpButton; // the roll's "?" side button as last painted (empty: none)
    bool synthSwapRestore = false;     // the swap card's mode: restore the own synth, else swap to the other's
    juce::String synthSwapOwner;       // whose synth the swap card offers
    bool ccLanesPanelOpen = false;     // the REC ARMED card's "settings" switch
    // The pointer where the crosshair crosses (roll pixels; negative: off the roll).
    juce::Point<float> crosshairPointer { -1.0f, -1.0f };
    // Overlay buttons as last painted (empty while not drawn): the scan load's cancel box, the
    // computer-keyboard warning pill, the quick-bar column (states, link, help, and a retired slot
    // always empty), the REC ARMED card and the synth swap card with its two buttons.
    juce::Rectangle<float> scanLoadCancel, keyboardWarning;
    // The output channel new notes take (1..16; 0: the play engine picks), followed from the current
    // note by the output-channel pass whenever the current note changes (the note id it last took).
    int drawOutputChannel = 0;
    int drawOutputChannelNoteId = -1;
    juce::Rectangle<float> quickStates, quickLink, quickHelp, quickRetired;
    juce::Rectangle<float> recArmCard;
    juce::Rectangle<float> synthSwapCard, synthSwapConfirm, synthSwapCancel;
    // The CC lanes panel under the REC ARMED card (empty while not drawn).
    juce::Rectangle<float> ccLanesPanel;
    std::vector<juce::Rectangle<float>> ccLanesRows;
    ShortcutsOverlayState* shortcuts = nullptr; // the overlay's search, tabs and capture (the keys' own)
    TopBarRects topBar; // the top bar's elements as last painted
    void* midiTriggerDialog = nullptr; // the open MIDI trigger dialog; null while closed (none yet)

    // The mode pills by kind (1 time snap .. 7 tuning), as last painted; all empty while hidden.
    std::array<juce::Rectangle<float>, 8> modePills;
    // Their dark capsule as last painted (empty while hidden): the status bar stops short of it.
    juce::Rectangle<float> modePillRow;
    // The quick-action bar: its rectangles as last painted, its hover and its slide-outs.
    QuickBarState quickBar;
    // The side buttons in the quick-bar column as last painted (empty while not shown; the link
    // button only in a plug-in) and the audition preview mode the second one switches.
    struct SideButtons
    {
        juce::Rectangle<float> help, auditionPreview, states, link;
    } sideButtons;
    bool auditionPreviewMode = false;
    // The playback labels over struck notes, the header tip and the runner (RollOverlayState).
    NoteStrikeState noteStrikes;
    HeaderTip headerTip;
    RunnerState runner;
    float helpOverlayTop = 0.0f; // the help overlay's top edge as last painted (0: not known)
    // The export button: its rectangle as last painted (all zero while hidden) and its looks.
    juce::Rectangle<float> exportButton;
    bool exportButtonArmed = false, exportButtonHovered = false;
    // The open chord stamp and brush panels as last painted (empty while closed): cursors keep off them.
    juce::Rectangle<float> chordStampPanel, brushPanel;
    // The floating image overlay panel as last painted (empty while closed; it has no painter yet).
    juce::Rectangle<float> imageOverlayPanel;
    // The warp hint chip and its dismiss part as last painted (empty while not shown).
    juce::Rectangle<float> warpHintChip, warpHintDismiss;
    // The design panel: its shown tab, the user's displacement of it, and its rectangles as last
    // painted (all empty while closed), so a press or a dropped picture can be tested against it.
    struct DesignPanelRects
    {
        juce::Rectangle<float> panel, close, header, viewport;
        std::array<juce::Rectangle<float>, 4> tabs;         // by tab number
        std::array<juce::Rectangle<float>, 6> scaleSegments; // "75%" .. "200%"
    };
    DesignPanelRects design;
    int designTab = 0;
    juce::Point<float> designPanelOffset;
    std::array<float, 4> designTabContentHeight {}; // unscaled, as each tab last measured itself
    designpanel::DesignPanelState designState;       // scroll, drags, name entry

    // The export modal: its tab (0 MIDI, 1 AUDIO, 2 SKETCH), the unavailable MIDI range whose hint
    // shows (-1 none), the pointer over its drag card, and the editor's render values it edits
    // (all null without an editor: the AUDIO tab is then empty).
    int exportModalTab = 0, exportRangeHint = -1;
    bool exportDragHover = false;
    struct ExportAudioValues
    {
        double* sampleRate = nullptr;
        int* bitDepth = nullptr;
        bool *flac = nullptr, *normalize = nullptr, *effects = nullptr;
        int* range = nullptr;
        double* tailSeconds = nullptr;
        bool isSet() const noexcept { return sampleRate != nullptr && bitDepth != nullptr && flac != nullptr && normalize != nullptr
                                             && effects != nullptr && range != nullptr && tailSeconds != nullptr; }
    } exportAudio;

    // The preferences panel's scroll and its drags in progress (its controls are hit zones).
    struct PreferencesScroll
    {
        float offset = 0.0f, maxScroll = 0.0f, thumbGrab = 0.0f;
        bool draggingThumb = false;
        int activeSlider = -1;
        juce::Point<float> mouse {-1.0f, -1.0f};
    } preferencesScroll;
    // Back to the defaults when the panel closes: a drag in progress and the measured scroll range
    // end, so a panel opened again never moves a slider without a press. The scroll offset and the
    // pointer carry over (the Shortcuts button leaves the offset for the panel's return).
    void resetPreferencesPanelState() noexcept
    {
        const auto kept = preferencesScroll;
        preferencesScroll = {};
        preferencesScroll.offset = kept.offset;
        preferencesScroll.mouse = kept.mouse;
    }

    // A modal in-canvas panel is open: the pointer and the hold keys leave the notes alone.
    bool anyModalOpen() const noexcept
    {
        return designModalOpen || exportModalOpen || preferencesOpen || aiConnectOpen || cameraSettingsOpen
               || scanConfirmOpen || mpeDefaultsOpen || midiSettingsOpen || tuningPanelOpen || setPitchOpen
               || stretchOpen || playbackSettingsOpen || adjustTimingOpen;
    }

    // The colour of the instance this one's notes follow, as the last paint read it (0: none).
    std::uint32_t ownLinkColour = 0;

    // The States panel: its rectangles as last painted (all empty while it is not drawn), its help
    // box, the "State" value its rail last showed and the thumbnails it keeps between paints.
    struct StateChipBounds
    {
        int stateId = 0;
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
        juce::Rectangle<float> rect() const noexcept { return {x, y, w, h}; }
    };
    struct StateThumbnail
    {
        juce::Image image;
        int width = 0;
    };
    struct StatesPanelRects
    {
        juce::Rectangle<float> panel, close, log, help;
        std::array<juce::Rectangle<float>, 3> timing;
        std::vector<StateChipBounds> chips;
        bool helpOpen = false;
        bool helpHovered = false; // the pointer over the help circle (it lights up)
        float lastParamValue = -1.0f;
        std::map<const void*, StateThumbnail> thumbnails; // stored states, by their notes snapshot
        juce::Image editedThumbnail;
        std::uint64_t editedVersion = 0;
        int editedWidth = 0;
        void clearRects()
        {
            panel = close = log = help = {};
            timing = {};
            chips.clear();
        }
    } states;
    // The Playback Settings card's field boxes as last painted, and its two fields (children of
    // the roll while the card is open, else null) that the painter places in them.
    juce::Rectangle<float> startBarField, loopCountField;
    juce::Component* startBarEditor = nullptr;
    juce::Component* loopCountEditor = nullptr;
    int playbackHovered = -1; // the card's control under the pointer (close box, switch row or a button), -1 none
    // The Link panel of the other instances in this process (plug-in builds only): where the user
    // moved it, its rectangles as last painted (all empty while it is not drawn), the instances
    // whose ghosts it hides as the registry last gave them, the refusal line under it and the card
    // of a merge drag in progress.
    struct LinkRowButtons
    {
        std::uint64_t id = 0;
        juce::Rectangle<float> edit, synth;
    };
    struct LinkPanelState
    {
        juce::Point<float> offset, grab;
        juce::Rectangle<float> bounds, close, selfCard, selfEye;
        std::vector<LinkRowButtons> rows;
        std::set<std::uint64_t> hidden;
        int knownOtherCount = -1; // below 0: not counted yet
        juce::String warningText;
        float warningFade = 0.0f;
        std::uint32_t dragColour = 0;
        juce::Point<float> dragPosition;
        linkwatch::WatchSet watch; // the instances whose ghosts show, as handed to the registry
        void clearRects()
        {
            bounds = close = selfCard = selfEye = {};
            rows.clear();
        }
    } link;
    std::uint64_t synthSwapTarget = 0; // the instance the swap card offers
    juce::String headerTipText;
    juce::Rectangle<float> headerTipRect;

    // What the wheel scrolls in the panels below, as their painters last laid them out (rectangles
    // empty while a panel is not drawn). Offsets the wheel only bounds below are bounded above by
    // the panel's next paint.
    struct ScanPanelScroll
    {
        juce::Rectangle<float> layerList; // the LAYERS list
        int layerListFirstRow = 0;        // four rows show at a time
    } scanPanel;
    PerformOverlayState performOverlay; // the Perform tool's pill, gear and settings panel
    struct NoteDesignScroll
    {
        juce::Rectangle<float> body;
        float scroll = 0.0f, maxScroll = 0.0f;
    } noteDesign; // the note design picker (colourPickerOpen)
    // One body scroll shared by the Playback Settings and Tuning Snap cards; `overflows` while the
    // card drawn is taller than the roll.
    struct ModalScroll
    {
        int owner = 0;
        float offset = 0.0f;
        bool overflows = false;
    } modalScroll;
    juce::Rectangle<float> tuningSnapPanel, tuningList; // the Tuning Snap card and its list viewport
    float tuningListScroll = 0.0f;
    juce::Component* tuningReferenceEditor = nullptr; // the typed reference entry (the roll owns it)

    bool tuningFirstFrameDone = false;
    int tuningOffCount = 0;
    int sharedListOffset = 0;
};

} // namespace quillotone
