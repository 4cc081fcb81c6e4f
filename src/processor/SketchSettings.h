/*
 * Keeps the per-sketch settings in one macro list, where a row gives type, member, key and
 * default. The list is expanded twice, to declare the struct's members and to visit them by key.
 * writeTo, readFrom and the processor's applySketchDocument all work through that visitor.
 * writeSketchDocument names its attributes one by one instead, so a new row is loaded without
 * further work but needs its own line there to be saved. The struct has no lock of its own: the
 * document's writer and loader use it under the processor's state lock.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The per-sketch settings the processor holds, with the defaults a new sketch starts from. The
// sketch document saves and restores them under these keys.
namespace quillotone
{
// clang-format off
#define QUILLOTONE_SKETCH_FIELDS(X) \
    X (int,      editorW,              "editorW",              1400) \
    X (int,      editorH,              "editorH",              850) \
    X (double,   tempoBpm,             "tempoBpm",             120.0) \
    X (int,      timeSigNum,           "timeSigNum",           4) \
    X (int,      timeSigDen,           "timeSigDen",           4) \
    X (double,   loopStartBar,         "loopStartBar",         1.0) \
    X (double,   loopEndBeat,          "loopEndBeat",          -1.0) \
    X (bool,     loopEndManual,        "loopEndManual",        false) \
    X (bool,     loopMarkerGhosted,    "loopMarkerGhosted",    true) \
    X (double,   loopWrapStart,        "loopWrapStart",        0.0) \
    X (double,   loopEndEffective,     "loopEndEffective",     16.0) \
    X (double,   loopCount,            "loopCount",            0.0) \
    X (int,      playOffsetMs,         "playOffsetMs",         0) \
    X (bool,     grooveOn,             "grooveOn",             false) \
    X (double,   grooveSwing,          "grooveSwing",          0.0) \
    X (double,   grooveAmount,         "grooveAmount",         1.0) \
    X (double,   grooveTighten,        "grooveTighten",        0.0) \
    X (double,   grooveAccent,         "grooveAccent",         0.0) \
    X (int,      grooveDiv,            "grooveDiv",            4) \
    X (bool,     outputEnabled,        "outputEnabled",        true) \
    X (bool,     midiOutputEnabled,    "midiOutputEnabled",    true) \
    X (bool,     internalAudioEnabled, "internalAudioEnabled", true) \
    X (int,      midiOutputMode,       "midiOutputMode",       0) \
    X (int,      mpePitchBendRange,    "mpePitchBendRange",    48) \
    X (int,      mpeManagerBendRange,  "mpeManagerBendRange",  2) \
    X (bool,     mpeWheelEnabled,      "mpeWheelEnabled",      false) \
    X (int,      monoBendRange,        "monoBendRange",        12) \
    X (bool,     multiChannelOut,      "multiChannelOut",      false) \
    X (int,      multiChLo,            "multiChLo",            1) \
    X (int,      multiChHi,            "multiChHi",            8) \
    X (int,      playbackMode,         "playbackMode",         0) \
    X (int,      triggerNote,          "triggerNote",          -1) \
    X (bool,     triggerEnabled,       "triggerEnabled",       false) \
    X (bool,     triggerLoopWhileHeld, "triggerLoopWhileHeld", true) \
    X (bool,     triggerTieAtLoop,     "triggerTieAtLoop",     false) \
    X (int,      triggerPolyMode,      "triggerPolyMode",      0) \
    X (int,      stateAutoTiming,      "stateAutoTiming",      0) \
    X (bool,     gridTuningOn,         "gridTuningOn",         false) \
    X (int,      gridTuningEdo,        "gridTuningEdo",        12) \
    X (int,      gridTuningRoot,       "gridTuningRoot",       0) \
    X (bool,     scaleHighlight,       "scaleHighlight",       false) \
    X (int,      scaleRoot,            "scaleRoot",            0) \
    X (int,      scaleMode,            "scaleMode",            0) \
    X (bool,     scaleFlats,           "scaleFlats",           false) \
    X (bool,     scaleLock,            "scaleLock",            false) \
    X (bool,     scaleKeyChosen,       "scaleKeyChosen",       false) \
    X (bool,     scaleFold,            "scaleFold",            false) \
    X (bool,     scalePredictor,       "scalePredictor",       false) \
    X (double,   viewScrollX,          "viewScrollX",          0.0) \
    X (double,   viewScrollY,          "viewScrollY",          55.0) \
    X (double,   viewZoomX,            "viewZoomX",            2.0) \
    X (double,   viewZoomY,            "viewZoomY",            5.12) \
    X (bool,     exprPanelOpen,        "exprPanelOpen",        false) \
    X (double,   joinLen,              "joinLen",              0.5) \
    X (bool,     joinRand,             "joinRand",             false) \
    X (bool,     joinSmart,            "joinSmart",            true) \
    X (double,   joinRMin,             "joinRMin",             0.01) \
    X (double,   joinRMax,             "joinRMax",             1.0) \
    X (double,   noteWidthFactor,      "noteWidthFactor",      0.35) \
    X (double,   pitchPointSize,       "pitchPointSize",       12.0) \
    X (uint32_t, playheadColor,        "playheadColor",        0xFFFBBF24u) \
    X (double,   playheadOpacity,      "playheadOpacity",      1.0) \
    X (double,   playheadThickness,    "playheadThickness",    2.0) \
    X (bool,     spaceBarDAW,          "spaceBarDAW",          false) \
    X (int,      uiTool,               "uiTool",               0) \
    X (bool,     uiTriplet,            "uiTriplet",            false) \
    X (int,      uiGridFixed,          "uiGridFixed",          -1) \
    X (bool,     uiGridDotted,         "uiGridDotted",         false) \
    X (bool,     uiGridVis,            "uiGridVis",            true) \
    X (double,   uiGridOp,             "uiGridOp",             0.5) \
    X (bool,     uiClean,              "uiClean",              false) \
    X (bool,     uiReveal,             "uiReveal",             false) \
    X (bool,     uiLinkPanel,          "uiLinkPanel",          false) \
    X (int,      uiFollow,             "uiFollow",             0) \
    X (double,   uiMarker,             "uiMarker",             0.0) \
    X (int,      uiExprH,              "uiExprH",              150) \
    X (int,      uiEDO,                "uiEDO",                12) \
    X (int,      uiTab,                "uiTab",                0) \
    X (double,   uiRampD,              "uiRampD",              7.0) \
    X (double,   uiRampT,              "uiRampT",              0.25) \
    X (bool,     uiRampExt,            "uiRampExt",            false) \
    X (bool,     uiRampEnd,            "uiRampEnd",            false) \
    X (double,   uiStrumAmt,           "uiStrumAmt",           0.125) \
    X (int,      uiStrumDir,           "uiStrumDir",           0) \
    X (bool,     uiStrumKeep,          "uiStrumKeep",          true) \
    X (double,   uiNoteLen,            "uiNoteLen",            1.0) \
    X (int,      uiKbOctave,           "uiKbOctave",           3) \
    X (bool,     autoColor,            "autoColor",            true) \
    X (bool,     exprPitchGlobal,      "exprPitchGlobal",      false) \
    X (bool,     exprPitchHz,          "exprPitchHz",          false) \
    X (double,   exprPitchMin,         "exprPitchMin",         0.0) \
    X (double,   exprPitchMax,         "exprPitchMax",         127.0) \
    X (bool,     videoOnTop,           "videoOnTop",           true) \
    X (double,   videoAnchorBeat,      "videoAnchorBeat",      0.0) \
    X (double,   videoAnchorSec,       "videoAnchorSec",       0.0) \
    X (double,   videoFps,             "videoFps",             0.0) \
    X (double,   videoTimeOffset,      "videoTimeOffset",      0.0) \
    X (bool,     tuneSnapOn,           "tuneSnapOn",           false) \
    X (int,      tuneSnapIdx,          "tuneSnapIdx",          0) \
    X (double,   tuneSnapHz,           "tuneSnapHz",           440.0) \
    X (int,      tuneRootSrc,          "tuneRootSrc",          -1) \
    X (double,   metroVol,             "metroVol",             1.0) \
    X (int,      metroSound,           "metroSound",           0) \
    X (int,      midiClickCh,          "midiClickCh",          16) \
    X (int,      midiClickNote,        "midiClickNote",        69) \
    X (int,      midiOutRate,          "midiOutRate",          0) \
    X (bool,     midiInIgnoreHost,     "midiInIgnoreHost",     false) \
    X (int,      voiceBus,             "voiceBus",             0)
    // clang-format on

    struct SketchSettings
    {
// Each default also serves documents that lack the key, because applySketchDocument starts from a
// fresh struct. It first replaces a few: editorW becomes 1000, editorH 650 and pitchPointSize 10,
// while tempo and voice bus come from the running processor. Fields it reads again with a range
// repeat their default there. If grooveDiv changed from 4 to 8 only in the list, a document
// without that key would still load 4.
#define QUILLOTONE_DECLARE_FIELD(type, member, key, def) type member = def;
        // Rows may use int, double, bool or uint32_t, the types writeValue and readValue have
        // overloads for. The document loader treats a type other than the first three as a colour.
        // Some double rows are narrowed to float on load, so the noteWidthFactor default of 0.35
        // is then held as about 0.34999999; don't compare such a member with its literal.
        QUILLOTONE_SKETCH_FIELDS (QUILLOTONE_DECLARE_FIELD)
#undef QUILLOTONE_DECLARE_FIELD

        juce::String sketchPath;
        // Both paths stay out of the list because its visitors have no case for strings. An empty
        // videoPath makes writeSketchDocument leave out the video anchors, frame rate, offset and
        // markers as well, so they return to their defaults on the next load. The loader also
        // treats the two paths differently: a document without videoPath clears it, while one
        // without sketchPath keeps the current file.
        juce::String videoPath;

        // Visits every keyed field as (key, reference to the member).
        template <typename Visitor> void forEachField (Visitor&& visit)
        {
// The member is passed as an lvalue, so a visitor may assign to it. That is why forEachField is
// not const, and why writeTo, which only reads, can't be const either. A visitor must compile for
// all four field types, either through overloads or with if constexpr on the deduced type.
#define QUILLOTONE_VISIT_FIELD(type, member, key, def) visit (key, member);
            // Visits run in list order, one field at a time, so a rule that ties fields together
            // belongs after the walk. The loader does this for the loop end: without a
            // loopEndEffective key, a manual loop with loopEndBeat 32 gives 32, and a loop that
            // isn't manual gives 16.
            QUILLOTONE_SKETCH_FIELDS (QUILLOTONE_VISIT_FIELD)
#undef QUILLOTONE_VISIT_FIELD
        }

        // Writes every field as an attribute; reads them back, leaving absent keys at their current
        // values. Malformed integers read as 0, as the framework's decimal conversion gives.
        void writeTo (juce::XmlElement& element);
        // Values are taken without range checks, so a grooveDiv of 0 in the element stays 0 here,
        // whereas applySketchDocument raises it to 1. The call also overlays the struct it is
        // given: if uiTab is 1 and the key is absent, it stays 1. Start from a fresh struct when
        // absent keys should mean defaults.
        void readFrom (const juce::XmlElement& element);
    };
} // namespace quillotone
