#include "extraction/ExtractJob.h"

#include "extraction/AttackTones.h"
#include "extraction/BarModePieces.h"
#include "extraction/BreathOpenings.h"
#include "extraction/ChiffOpenings.h"
#include "extraction/FaintLeadPieces.h"
#include "extraction/GrownKeyRepeats.h"
#include "extraction/HalfwayReads.h"
#include "extraction/UnattackedRepeats.h"
#include "extraction/StrokelessPieces.h"
#include "extraction/SoundlessKeyPieces.h"
#include "extraction/HeldNoteEnds.h"
#include "extraction/HoldStageEnds.h"
#include "extraction/KeyCourseEnds.h"
#include "extraction/KeyChangeClimbs.h"
#include "extraction/KeyChangeRemainders.h"
#include "extraction/ReleaseFootKeyChanges.h"
#include "extraction/KeyChangeLeads.h"
#include "extraction/KeyFootStarts.h"
#include "extraction/KeyHandovers.h"
#include "extraction/KeyJumpStarts.h"
#include "extraction/LateSwellStarts.h"
#include "extraction/OctaveLeapStarts.h"
#include "extraction/LayeredFourths.h"
#include "extraction/PartialPatternKeys.h"
#include "extraction/NoteKeyRises.h"
#include "extraction/NoteFinePitch.h"
#include "extraction/NotePeriodSteps.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/OctaveJoins.h"
#include "extraction/OpeningPieces.h"
#include "extraction/OctaveSieve.h"
#include "extraction/OpeningReplays.h"
#include "extraction/NoteReleases.h"
#include "extraction/HighBandRestarts.h"
#include "extraction/AttackStartsOver.h"
#include "extraction/PartialsDipTogether.h"
#include "extraction/NoteRestrikes.h"
#include "extraction/NoteRings.h"
#include "extraction/NoteSettles.h"
#include "extraction/RingsDyingOut.h"
#include "extraction/RunKeyOnsets.h"
#include "extraction/RunNoteKeys.h"
#include "extraction/QuietKeySplits.h"
#include "extraction/KeyFrames.h"
#include "extraction/RunSpacingSplits.h"
#include "extraction/RunGapKeys.h"
#include "extraction/QuietGapKeys.h"
#include "extraction/SoftRepeatHolds.h"
#include "extraction/UpperModeRings.h"
#include "extraction/UpperModeStrikes.h"
#include "extraction/DrumPrincipals.h"
#include "extraction/SettledReleaseTones.h"
#include "extraction/UnrisenRepeatPieces.h"
#include "extraction/ShortHeadCuts.h"
#include "extraction/SteadyOctaves.h"
#include "extraction/LineRegisterReads.h"
#include "extraction/RankedVoiceRuns.h"
#include "extraction/SilentReadModes.h"
#include "extraction/StrokeModePattern.h"
#include "extraction/DrumModes.h"
#include "extraction/NoteSalienceSteps.h"
#include "extraction/OnsetRefine.h"
#include "extraction/PartialOnsets.h"
#include "extraction/RegularCutJoins.h"
#include "extraction/RepeatJoins.h"
#include "extraction/PitchChangeRefine.h"
#include "extraction/StruckGapNotes.h"
#include "extraction/SwingPhaseJoins.h"
#include "extraction/SilentOpeningLags.h"
#include "extraction/HiddenSlowAttacks.h"
#include "extraction/WarbleKeyChanges.h"
#include "extraction/VibratoSwings.h"
#include "extraction/SwellingKeyChanges.h"
#include "extraction/ReleaseTails.h"
#include "extraction/RingReadRepeats.h"
#include "extraction/RingingKeyPieces.h"
#include "extraction/UnclimbedShortPieces.h"
#include "extraction/RisenKeyStarts.h"
#include "extraction/OctaveLeaps.h"
#include "extraction/OctaveRepeats.h"
#include "extraction/LineShapeOctaves.h"
#include "extraction/RunHarmonicSlips.h"
#include "extraction/RunPaceStarts.h"
#include "extraction/ScoopedShortNotes.h"
#include "extraction/StringHarmonicRuns.h"
#include "extraction/SameKeyHeads.h"
#include "extraction/TunedKeyReads.h"
#include "extraction/HalfwayTuningKeys.h"
#include "extraction/FarPluckOpenings.h"
#include "extraction/HarmonicHeads.h"
#include "extraction/LowKeyBodies.h"
#include "extraction/LowKeyFalls.h"
#include "extraction/LowKeyHarmonics.h"
#include "extraction/LowKeyPeriods.h"
#include "extraction/EvenHarmonicReads.h"
#include "extraction/VoiceOctaveShapes.h"
#include "extraction/VoiceIntervalShapes.h"
#include "extraction/VoiceStepShapes.h"
#include "extraction/ShortKeyMatches.h"
#include "extraction/ShortKeyMixes.h"
#include "extraction/MisreadOpeningFolds.h"
#include "extraction/HeldShapePieces.h"
#include "extraction/HeldSustainPieces.h"
#include "extraction/NeighbourKeyOpenings.h"
#include "extraction/VoiceShapeKeyStarts.h"
#include "extraction/VoiceShapes.h"
#include "extraction/NoteClock.h"
#include "extraction/UnchangedSoundPieces.h"
#include "extraction/SwallowedShortKeys.h"
#include "extraction/TailKeyMixes.h"
#include "extraction/OpeningCourseKeyStarts.h"
#include "extraction/FadingKeyCourses.h"
#include "extraction/WholeBodySemitones.h"
#include "extraction/HeldHarmonicKeys.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace quillotone::extract
{
    namespace
    {
        std::atomic<int> extractionSlots{0};

        bool sameSelection (const ExtractRequest& a, const ExtractRequest& b)
        {
            return a.sourceGeneration == b.sourceGeneration && a.layerId == b.layerId &&
                   a.startSample == b.startSample && a.sampleCount == b.sampleCount && a.backend == b.backend &&
                   a.minHz == b.minHz && a.maxHz == b.maxHz && a.sensitivity == b.sensitivity &&
                   a.minNoteMs == b.minNoteMs && a.gapMs == b.gapMs && a.glideCents == b.glideCents;
        }

        std::shared_ptr<ExtractionResult> resultWithStatus (const ExtractRequest& request, ExtractionStatus status)
        {
            auto r = makeResultFromRequest (request);
            r->status = status;
            return r;
        }

        std::shared_ptr<ExtractionResult> failed (std::shared_ptr<ExtractionResult> r, std::string message)
        {
            r->status = ExtractionStatus::Failed;
            r->message = std::move (message);
            return r;
        }

        double millisecondsSince (std::chrono::steady_clock::time_point start)
        {
            return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        }

        // Holds one of the process-wide extraction slots for as long as it lives.
        struct SlotGuard
        {
            bool held = false;
            ~SlotGuard()
            {
                if (held)
                    extractionSlots.fetch_sub (1);
            }
        };

        bool acquireSlot (const std::atomic<bool>& cancel)
        {
            while (!cancel.load())
            {
                int inUse = extractionSlots.load();
                if (inUse < kMaxConcurrentExtractions && extractionSlots.compare_exchange_weak (inUse, inUse + 1))
                    return true;
                if (inUse >= kMaxConcurrentExtractions)
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
            return false;
        }
    } // namespace

    int extractionSlotsInUse() noexcept
    {
        return extractionSlots.load();
    }

    std::shared_ptr<ExtractionResult> makeResultFromRequest (const ExtractRequest& request)
    {
        auto r = std::make_shared<ExtractionResult>();
        r->generation = request.generation;
        r->requestId = request.requestId;
        r->sourceGeneration = request.sourceGeneration;
        r->layerId = request.layerId;
        r->model = request.model;
        r->modelVersion = request.modelVersion;
        r->startSample = request.startSample;
        r->sampleCount = request.sampleCount;
        r->requestedBackend = request.backend;
        r->minHz = request.minHz;
        r->maxHz = request.maxHz;
        r->sensitivity = request.sensitivity;
        r->minNoteMs = request.minNoteMs;
        r->gapMs = request.gapMs;
        r->glideCents = request.glideCents;
        r->backend = request.backend;
        return r;
    }

    std::shared_ptr<ExtractionResult> runExtraction (const ExtractRequest& request, const std::atomic<bool>& cancel,
                                                     std::atomic<float>* progress)
    {
        auto result = makeResultFromRequest (request);
        if (cancel.load())
        {
            result->status = ExtractionStatus::Cancelled;
            return result;
        }
        if (request.backend.rfind ("native-yin", 0) != 0)
            return failed (result, "backend not available in this build: " + request.backend);

        const auto& source = request.source;
        if (source == nullptr || source->samples == nullptr || !(source->sampleRate > 0.0))
            return failed (result, "no frozen source");

        const auto available = (int64_t)source->samples->size();
        if (request.sampleCount <= 0 || request.startSample < 0 || request.startSample > available ||
            request.sampleCount > available - request.startSample)
            return failed (result, "selection outside the source");
        if (request.sampleCount > kMaxSelectionSamples)
            return failed (result, "selection longer than the supported maximum (20 minutes at 48 kHz)");
        if (!(request.minHz > 0.0) || !(request.maxHz > request.minHz))
            return failed (result, "invalid pitch band");

        // The selection as every stage below reads it.
        const float* const audio = source->samples->data() + request.startSample;
        const int64_t audioCount = request.sampleCount;
        const double sampleRate = source->sampleRate;
        const double minNoteSec = request.minNoteMs / 1000.0;

        const auto trackStart = std::chrono::steady_clock::now();
        YinParams params;
        params.frameSize = 0;
        params.hop = 0;
        params.minHz = request.minHz;
        params.maxHz = request.maxHz;
        params.threshold = 0.6f;
        params.maxSamples = kMaxSelectionSamples;
        params.threads = request.threads;
        const auto evidence = trackPitchYin (audio, audioCount, sampleRate, params, &cancel, progress);
        if (cancel.load())
        {
            result->status = ExtractionStatus::Cancelled;
            return result;
        }
        if (evidence.frames.empty())
            return failed (result, "analysis produced no evidence");

        const double analysisMs = millisecondsSince (trackStart);
        const auto segmentStart = std::chrono::steady_clock::now();
        if (!evidence.label.empty())
            result->backend = evidence.label;

        const double tempo = sourceSampleTempo (*source);
        const double startBeat = source->audioOffsetBeats + source->beatOffset - source->decoderDelayBeats +
                                 (double)request.startSample / sampleRate * tempo / 60.0;

        SegmentOptions options;
        options.sensitivity = request.sensitivity;
        options.minNoteMs = request.minNoteMs;
        options.gapMs = request.gapMs;
        options.glideCents = request.glideCents;
        auto notes = segmentNotes (evidence, options, tempo, startBeat, &cancel);
        if (cancel.load())
        {
            result->status = ExtractionStatus::Cancelled;
            return result;
        }

        // The quiet-key split runs twice over the same samples; its second run reads the sums the
        // first kept wherever a note still stands on the same frames.
        QuietKeyFrameSums quietKeySums;
        // The key-frame passes read many of the same frames' sums (some passes run twice): each is
        // measured once.
        KeptKeyFrames keptKeyFrames;
        // The layered-fourth pass runs twice; the second run reads the first one's verdict on the
        // line's voice, the notes it raised no longer showing their pairs at the read.
        LayeredLineVoice layeredLineVoice;
        chooseNotePitchesBySalience (notes, audio, audioCount, sampleRate, tempo, startBeat);
        joinOctaveSwingsWithoutAnAttack (notes, audio, audioCount, sampleRate, tempo, startBeat);
        addStruckNotesInTrackGaps (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        addNotesWhoseToneFollowsANoisyAttack (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        moveBellReadsToTheirStrikeNotes (notes, audio, audioCount, sampleRate, tempo, startBeat);
        splitNotesAtPeriodSteps (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        refinePitchChangeBoundaries (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        refineNoteOnsets (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        startNotesWhereTheirPartialsRise (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        endNotesAtTheirDecay (notes, evidence, tempo, startBeat, minNoteSec);
        keyRepeatsByTheKeyThatGrewAtTheirStart (notes, audio, audioCount, sampleRate, tempo, startBeat);
        keyRepeatsAfterAShortRestByTheKeyThatGrew (notes, audio, audioCount, sampleRate, tempo, startBeat);
        joinRepeatsWithoutAnAttack (notes, audio, audioCount, sampleRate, tempo, startBeat);
        splitNotesAtRestrikes (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        joinSliversToTheirNeighbours (notes, audio, audioCount, sampleRate, tempo, startBeat);
        const auto releaseBeginnings = findWhereReleasesBegin (notes, evidence, tempo, startBeat, minNoteSec);
        endNotesAtTheReleaseBeginningsFound (notes, releaseBeginnings, tempo, minNoteSec);
        // The key-change start below reads the cut's gap as a rest too (see the run-on further down);
        // the splits before it read each piece's own sound and stay on the notes as cut.
        splitNotesWhereANewKeyRises (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec,
                                     &keptKeyFrames);
        splitNotesAtSalienceSteps (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        const auto riseRunOn = runNotesOnPastTheReleaseBeginningsFound (notes, releaseBeginnings, tempo);
        startKeyChangesWhereTheNewKeyRises (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        keepStartsOutOfTheRunOnReleases (notes, riseRunOn, tempo, minNoteSec);
        endRunOnNotesAtTheirReleasesAgain (notes, riseRunOn, tempo, minNoteSec);
        extendNotesToTheReleaseAfterThem (notes, evidence, tempo, startBeat);
        joinRingsToTheNoteBefore (notes, audio, audioCount, sampleRate, tempo, startBeat);
        joinPiecesWhoseWaveRunsOn (notes, audio, audioCount, sampleRate, tempo, startBeat);
        joinHeldNotesAcrossTheirOwnDips (notes, evidence, audio, audioCount, sampleRate, tempo, startBeat);
        joinPiecesSplitAtABeat (notes, audio, audioCount, sampleRate, tempo, startBeat);
        splitNotesAtStrikesUnderTheirRing (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        splitNotesAtHighBandRestarts (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        ringDecayingNotesOnToTheNextNote (notes, evidence, tempo, startBeat);
        ringSettledDecaysOnToTheNextNote (notes, evidence, tempo, startBeat);
        ringNotesEndedAtTheirSoundsHoldStage (notes, evidence, tempo, startBeat);
        startLateSwellsWhereTheirPartialsLeaveTheFloor (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // Again, on the notes as the passes since have placed them: runs they joined or ran on.
        splitNotesWhereANewKeyRises (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec,
                                     &keptKeyFrames);
        splitNotesLastingTwoOfTheirRunsSteps (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        splitNotesWhereAQuietKeyGrowsUnderThem (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec,
                                                &quietKeySums);
        splitRunNotesWhereANewKeyStartsRising (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec,
                                               &keptKeyFrames);
        keyShortRunNotesByWhatPeaksInThem (notes, audio, audioCount, sampleRate, tempo, startBeat);
        raiseNotesReadUnderTheirSteadyTone (notes, audio, audioCount, sampleRate, tempo, startBeat);
        lowerNotesReadAnOctaveOverTheirTone (notes, audio, audioCount, sampleRate, tempo, startBeat);
        settleNotePitchesOnTheirRisenPartials (notes, audio, audioCount, sampleRate, tempo, startBeat);
        joinPiecesWhoseSoundDoesNotChange (notes, audio, audioCount, sampleRate, tempo, startBeat);
        splitNotesWhereTheirAttackStartsOver (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        splitNotesWhoseLastFramesAnotherKeyLeads (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec,
                                                  &keptKeyFrames);
        splitNotesWhoseFirstFramesAnotherKeyLeads (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec,
                                                   &keptKeyFrames);
        joinBarModePiecesToTheNoteBefore (notes, audio, audioCount, sampleRate, tempo, startBeat);
        raiseNotesReadUnderALayeredFourth (notes, audio, audioCount, sampleRate, tempo, startBeat, &layeredLineVoice);
        joinPiecesThatDoNotReplayTheirOpening (notes, audio, audioCount, sampleRate, tempo, startBeat);
        joinPiecesCutOnTheirSwingsBeat (notes, audio, audioCount, sampleRate, tempo, startBeat);
        raiseDrumNotesReadUnderTheirLowestMode (notes, audio, audioCount, sampleRate, tempo, startBeat);
        keyStrokesByTheirVoicesModePattern (notes, audio, audioCount, sampleRate, tempo, startBeat);
        keyNotesByThePartialsThatRoseAtTheirStart (notes, audio, audioCount, sampleRate, tempo, startBeat);
        splitNotesWherePartialsDipTogether (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        raiseNotesReadUnderTheirWholeTone (notes, audio, audioCount, sampleRate, tempo, startBeat);
        holdRingsThatDieOutToTheNextNote (notes, evidence, tempo, startBeat);
        addNotesWhereAReleaseSettlesOnATone (notes, evidence, tempo, startBeat);
        keyNotesReadBetweenTwoKeysByTheirBody (notes, audio, audioCount, sampleRate, tempo, startBeat);
        keyNotesByANeighbouringKeyTheirBodySoundsFarLouder (notes, audio, audioCount, sampleRate, tempo, startBeat);
        dropShortRepeatsWhoseKeyDoesNotRise (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // These read a release cut's gap as a rest too; they see the notes run on, and no start
        // they place may reach into the release the note before was run on through.
        const auto gapRunOn = runNotesOnPastTheReleaseBeginningsFound (notes, releaseBeginnings, tempo, true);
        addRunKeysHiddenBeforeAGap (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        splitNotesWhereTheirOddHarmonicsFallAway (notes, audio, audioCount, sampleRate, tempo, startBeat);
        startKeyChangesWhereTheNewKeysClimbBegan (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        keepStartsOutOfTheRunOnReleases (notes, gapRunOn, tempo, minNoteSec);
        endRunOnNotesAtTheirReleasesAgain (notes, gapRunOn, tempo, minNoteSec);
        joinOpeningPiecesToTheNoteTheyRunInto (notes, audio, audioCount, sampleRate, tempo, startBeat);
        dropReleaseTailsAfterTheLastNote (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // The two start passes below read the gap a release cut leaves as a rest before the next
        // note; they see the notes run on to their ends as read, and the cut is made again after.
        const auto runOn = runNotesOnPastTheReleaseBeginningsFound (notes, releaseBeginnings, tempo);
        startKeyChangesWhereTheNewKeyFirstLed (notes, audio, audioCount, sampleRate, tempo, startBeat);
        startNotesPlacedAheadOfTheirKeyWhereItRises (notes, audio, audioCount, sampleRate, tempo, startBeat,
                                                     minNoteSec);
        endRunOnNotesAtTheirReleasesAgain (notes, runOn, tempo, minNoteSec);
        splitRunNotesWhereAKeyTheyLeftRisesAgain (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec,
                                                  &keptKeyFrames);
        moveReadsWithoutAPartialOfTheirOwnToTheBarUnderThem (notes, audio, audioCount, sampleRate, tempo, startBeat);
        moveNotesReadFarOutsideTheirLineToTheKeyTheySound (notes, audio, audioCount, sampleRate, tempo, startBeat);
        keyLowNotesByTheKeyTheirBodySounds (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A short plucked or slapped low note read from its sharp attack rather than the key it falls to.
        keyLowNotesByTheKeyTheirAttackFallsTo (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A short plucked low note read at a stray partial under its key, which its harmonics name.
        keyStruckLowNotesByTheKeyTheirHarmonicsSound (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A run note read at the 4-foot octave of a voice whose held notes sound three octave ranks.
        lowerRunNotesOfARankedVoiceToTheirKey (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // Again, now that the passes since have dropped pieces and cut notes back: a soft key can
        // sit in a gap they left.
        splitNotesWhereAQuietKeyGrowsUnderThem (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec,
                                                &quietKeySums);
        joinShortHeadsToTheSameKeyAfterThem (notes, tempo, startBeat);
        startKeyChangesWhereARisenKeyWasTakenUpLate (notes, audio, audioCount, sampleRate, tempo, startBeat,
                                                     minNoteSec);
        startKeyChangesWhereTheNewKeysClearPartialsJump (notes, audio, audioCount, sampleRate, tempo, startBeat,
                                                         minNoteSec);
        addQuietKeysInGapsBetweenNotes (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        startKeyChangesWhereTheNewKeysClearPartialsJumpedBefore (notes, audio, audioCount, sampleRate, tempo, startBeat,
                                                                 minNoteSec);
        // Again, on the pitches and starts the passes since have settled: a swell they retook
        // late, or keyed anew, is placed back at its beginning.
        startLateSwellsWhereTheirPartialsLeaveTheFloor (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A scoop into a note, read as a short piece just off its pitch, is that note's opening.
        joinBreathOpeningsToTheNoteAfterThem (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A ringing voice's run strokes still left inside the notes as placed now.
        splitRingingNotesAtClearStrikesInside (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        // A held key that a steady swell cut at every trough, into pieces of one length.
        joinPiecesCutAtARegularSpacing (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A legato key change the start passes left where the new key had made most of its climb,
        // the old key's leak into its bins hiding the climb's foot from them.
        startKeyChangesWhereTheNewKeysRemainderClimbs (notes, audio, audioCount, sampleRate, tempo, startBeat,
                                                       minNoteSec);
        // A near-pure voice's legato key change whose new key stayed silent under the old key's
        // release, found only at the release's foot.
        startPureKeyChangesFoundAtAReleaseFootEarlier (notes, audio, audioCount, sampleRate, tempo, startBeat,
                                                       minNoteSec);
        // A bowed swell's new key that every start pass left partway up its climb.
        startKeyChangesPlacedPartwayUpTheirSwell (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        // A sustained voice's repeat that hardly dips, left whole by the passes before: the new
        // note opens as the first one did.
        splitNotesWhereTheirOpeningReplays (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        // A key a fourth over the last or a fifth under it, read at its octave under while the last
        // key rings: the ring's partial is that octave's third harmonic.
        raiseNotesReadUnderTheirToneAndTheLastKeysRing (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A key an octave over the last, read as its repeat: only the even harmonics rise at its start.
        raiseRepeatsWhoseEvenHarmonicsAloneRise (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A weak-fundamental voice's note read an octave up: the line an octave under has its shape.
        lowerNotesShapedLikeTheLineAnOctaveUnder (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A voice sounding a rank an octave under every key, read at that rank where it outsounds the
        // key, or a short key read at its octave over the key and the rank.
        keyNotesByTheRankTheirVoiceSoundsAnOctaveUnder (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A pipe that chiffs at every note's opening, read at its chiff over the key it settles on.
        readChiffedOpeningsAtTheKeyTheySettleOn (notes, tempo);
        // Any pass before may leave a note run up to the next one.
        endTouchingNotesJustBeforeTheNext (notes, evidence, tempo, startBeat);
        // A release inside a note shows its key-up wherever the passes before ran it on to.
        endHeldNotesAtAReleaseInsideThem (notes, evidence, audio, audioCount, sampleRate, tempo, startBeat);
        // A fast run's short key the frames passed over, the key before ringing into it and the
        // next one taking the lead from it: it shows only about the hand-over, as the notes end now.
        splitNotesWhereAPassedOverKeyLeadsBeforeTheNext (notes, audio, audioCount, sampleRate, tempo, startBeat,
                                                         minNoteSec);
        // A leap up an octave, its new key sounding only the old key's even harmonics, that the
        // pitch reads took up well into its swell.
        startOctaveLeapsWhereTheOldKeysEvenHarmonicsRose (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A ringing voice's run keys still lost, in a gap the sound fills or under a short note run on
        // over them: their soft strokes stand over the flux about them.
        addSoftRunStrokesTheFramesLost (notes, audio, audioCount, sampleRate, tempo, startBeat, minNoteSec);
        // A slow voice whose every start the reads took up late, by the lag its first note shows.
        moveStartsBackByTheLagOfTheFirstSwellOutOfSilence (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A read left nearly half-way between two keys, where the note's low partials agree on a
        // pitch near the line's tuning.
        moveHalfwayReadsToThePitchTheirLowPartialsAgreeOn (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A held key of a sharply striking voice read as played again, its second piece opening
        // without the attack the melody's other keys open with.
        joinRepeatsThatOpenWithoutTheVoicesAttack (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A held note's tone wavering for a short piece at a key nearby that brings no partials of
        // its own in, before the held key carries on.
        joinOtherKeyPiecesThatBringNoPartialsOfTheirOwn (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // Again, on the notes as the passes since have cut them: a pluck cut out of a longer note
        // is read from its own attack only now.
        keyStruckLowNotesByTheKeyTheirHarmonicsSound (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A slowly climbing voice's note after a short rest, hidden under the last note's release
        // until its climb outsounds it: the first note's climb out of silence says how long that took.
        startSlowAttacksWhereTheirClimbUnderTheLastReleaseBegan (notes, audio, audioCount, sampleRate, tempo,
                                                                 startBeat);
        // Such a voice's warble read as the next key's start, well before the next key's climb.
        startKeyChangesReadInTheLastKeysWarbleAtTheirClimb (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A chorused voice's note whose pitch was lost for a moment just after it opened: a short
        // head, and the same key's sound carrying on straight after it.
        joinShortHeadsToTheSameSoundRightAfterThem (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A key played again softly after a short break, its attack lost in the last note's
        // release: the level stops falling and holds at that key.
        addSoftRepeatsHeldUnderTheLastRelease (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A tuned drum's ring read on at its upper mode once the principal died, as a note of its own.
        joinRingsReadAtTheVoicesUpperModeToTheirStroke (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A sampled voice's note ended at a dip of its loop: another note of its key, held longer,
        // shows the level keeping that course on until the key goes up.
        runNotesOnWhileTheyKeepTheCourseOfTheirKeysLongerNotes (notes, evidence, tempo, startBeat);
        // A tuned drum's stroke read at one of its modes just over its principal, or an octave under
        // it, where its voice's other strokes show where those modes lie.
        keyDrumStrokesAtThePrincipalTheirModesPointTo (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A low note read a step off its key, or near half-way to the next, from its attack or a
        // neighbour's ring: its wave settles to repeat at its own key's period.
        keyLowNotesByThePeriodTheirSettledWaveRepeats (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A soft pluck cut out of the last note's ring keeps the ringing key: its own rose.
        keyRepeatsReadFromTheLastNotesRingByTheirPluck (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A short piece after a rest, read from the leak of a loud note's onset into the frames
        // just ahead of it: it lies far under the note it runs into.
        dropFaintPiecesReadJustAheadOfTheNextNote (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A struck voice's ring read on, inside its note or after its key-up, as a piece at another key.
        dropPiecesThatOpenWithoutAStroke (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A weak-fundamental voice's note read an octave under its key, far under the line about it.
        raiseNotesReadUnderTheirLineThatSoundOnlyEvenHarmonics (notes, audio, audioCount, sampleRate, tempo,
                                                                startBeat);
        // Again, on a voice that layers every key: notes the passes since have cut, added or keyed
        // anew at the lower voice.
        raiseNotesReadUnderALayeredFourth (notes, audio, audioCount, sampleRate, tempo, startBeat, &layeredLineVoice);
        // A held note whose deep vibrato cut it into pieces about its key, read at the swing's centre.
        joinPiecesOfAHeldNotesVibratoSwing (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A read left within a few cents of half-way between two keys, where the line's tuning
        // leans clearly to one of them.
        keyHalfwayReadsByTheLinesTuning (notes);
        // A string harmonic's opening, read at the open string plucked under it.
        joinOpeningsReadFarUnderTheHarmonicTheyRunInto (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // Such an opening read a few keys under the harmonic, between the pluck and the harmonic.
        joinOpeningsThatSoundAPluckFarUnderTheNote (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A bar voice's fast run, its strokes lost under the ring or read at another key's: the
        // upper mode every stroke of that voice opens with names each key.
        keyRunStrokesByTheUpperModeTheirVoiceOpensWith (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A voice with partials off the harmonics: a note read at another grouping of the voice's
        // partial pattern, which fits it whole at one other key.
        keyNotesWhoseReadMissesTheVoicesPartialPattern (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // Again, on the notes as the passes since have cut and keyed them: a head those passes
        // left at the key of the body after it.
        joinShortHeadsToTheSameSoundRightAfterThem (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // Again, on the notes as the passes since have cut, added and keyed them: an opening piece
        // one of them left before the note it runs into, and a short repeat added whose key does
        // not rise (a leap only while it is as short as a repeat: ends are trimmed back by now).
        joinOpeningPiecesToTheNoteTheyRunInto (notes, audio, audioCount, sampleRate, tempo, startBeat);
        dropShortRepeatsWhoseKeyDoesNotRise (notes, audio, audioCount, sampleRate, tempo, startBeat,
                                             UnrisenRepeatRun::afterTrimmedEnds);
        // A fast run's note or two read an octave, a twelfth or two octaves off, leaping out of the
        // run and straight back.
        moveRunNotesReadAHarmonicAwayBackIntoTheRun (notes, tempo);
        // A voice that bends up into every key: a short note ended before its bend reached the key,
        // read under it, where the voice's held notes open as far under theirs.
        keyShortNotesByTheBendTheirVoiceOpensWith (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A slow voice's short key played legato into the next, read as that note's opening.
        splitShortKeysSwallowedByTheNextNote (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A slow voice's run note taken up late under the last key's decay, off the run's pace.
        startLateRunNotesOnTheRunsPace (notes, tempo);
        // A note whose whole body sounds the key a semitone off far louder than its read, in a
        // voice whose other notes seldom sound a neighbour over theirs.
        keyNotesByASemitoneTheirWholeBodySoundsLouder (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A string harmonics voice's fast run note read at the string plucked under it, where the
        // voice's held notes open with that pluck.
        raiseRunNotesReadAtTheStringUnderTheirHarmonic (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A key an octave over the last one, read as its repeat, whose start a slow swell hid: its
        // body sounds next to none of the last key's odd harmonics.
        raiseRepeatsWhoseBodyLosesTheOddHarmonics (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A low plucked voice's short run note read at a stray partial five to eleven semitones
        // under its key, whose read lacks the harmonics the voice's held notes sound.
        keyShortLowNotesByTheHarmonicsTheirVoiceHolds (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A slow voice's run: a short piece at the start of a softly played key, read at a key two
        // or three notes back still ringing there, which does not climb while another key does.
        dropShortPiecesReadAtAnEarlierKeyStillRinging (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A short piece a step or two off the next note, whose own partials do not climb at its
        // start while the next note's do: that note's start read early, or a split in a held note.
        dropShortPiecesWhoseKeyDoesNotClimb (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A note read an octave off whose sound, taken at the other octave, has the shape the
        // take's own notes have there, and nothing like theirs at the read; a legato key an
        // octave off swallowed by the note before it, split off where the shape turns.
        // A note read a fourth, a fifth or a twelfth off, its first partial missing where the
        // voice's notes carry theirs, whose sound taken at its key has the take's shape there.
        // A held note read a semitone to a third off, its first partial missing and its shape at
        // the read like nothing its voice plays, whose sound taken at a key nearby has the take's
        // shape there.
        // A short piece right after a held note at another key, whose sound taken at its read is
        // like nothing the voice plays there and taken at the held key has the voice's shape: the
        // held note sounding on.
        // A short key a step or two off swallowed by the next key's read, whose opening has the
        // voice's shape at the short key and nothing like it at the read, split off where the
        // shape turns to the read's.
        // A key change found while the old key still sounds on alone, its windows turning at once
        // to the voice's shape at the new key only later: started at the turn.
        // All read the same voice shapes: the span spectra taken once, and again only for the
        // notes the moves before changed.
        if (notes.size() >= 2 && canReadTake (audio, audioCount, sampleRate, tempo))
        {
            std::vector<int> shapeKeys;
            for (const auto keys : {keysTheOctaveShapesAreTakenAt(), keysTheIntervalShapesAreTakenAt(),
                                    keysTheStepShapesAreTakenAt(), keysTheHeldShapePiecesAreTakenAt()})
                for (const int key : keys)
                    if (std::find (shapeKeys.begin(), shapeKeys.end(), key) == shapeKeys.end())
                        shapeKeys.push_back (key);
            VoiceShapes shapes (notes, shapeKeys, audio, audioCount, sampleRate, tempo, startBeat);
            moveNotesToTheOctaveTheirVoicesShapeSounds (notes, audio, audioCount, sampleRate, tempo, startBeat, shapes);
            shapes.follow (notes);
            moveNotesToTheKeyTheirVoicesShapeSounds (notes, audio, audioCount, sampleRate, tempo, shapes);
            shapes.follow (notes);
            moveNotesToTheNearbyKeyTheirVoicesShapeSounds (notes, audio, audioCount, sampleRate, tempo, startBeat,
                                                           shapes);
            shapes.follow (notes);
            joinPiecesShapedLikeTheHeldNoteBefore (notes, tempo, startBeat, shapes);
            shapes.follow (notes);
            splitOpeningsSoundingANeighbourKeysShape (notes, audio, audioCount, sampleRate, tempo, startBeat, shapes);
            shapes.follow (notes);
            startKeyChangesWhereTheNewKeysShapeComesIn (notes, audio, audioCount, sampleRate, tempo, startBeat, shapes);
        }
        // A short note read a semitone to a third or an octave off, too short for a shape to part
        // neighbouring keys, whose spectrum matches the take's other notes, over spans as long and
        // moved to a key, far better than moved to its read. After the joins, so the pieces of a
        // held note sounding on neither move nor stand for their key.
        moveShortNotesToTheKeyTheTakesNotesMatch (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A key change still started in the old note's sustain, where the new key's clear partials
        // held the floor they stood at before it and climbed only later: at its key-down. Then one
        // whose partials' floor swayed with the old key's vibrato, or one after a rest taken up on
        // the release tail before it, left where they climb off that floor.
        startKeysWhereTheirClearPartialsLeaveTheirFloor (notes, audio, audioCount, sampleRate, tempo, startBeat,
                                                         minNoteSec);
        // A short key played softly at the end of a short note, under its release, read as part of
        // it: the tail's sound is a mix of the note's own and the sound the take's notes at that
        // key open with.
        splitNotesWhoseTailMixesInAnotherKeysSound (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A short key read as the opening of the next key's note: the opening's sound is the
        // sound the take's notes at that key open with, and then the note's own.
        splitOpeningsMixingInAnotherKeysSound (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A short note in a run, read at a key off the one it sounds under the release of the
        // note before: its frames fit a mix of that note's sound and its own key's sound, as the
        // take plays it elsewhere, far better than a mix with the read's. After the key-mix
        // splits, whose short keys are judged too. A longer note read at the note before's key,
        // its ring read on through the opening, is fitted over its opening.
        moveShortNotesToTheKeyTheirMixWithTheNoteBeforeFits (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A piece at another key right after a held note, whose frames the held note's own sound
        // explains and the piece's key's opening does not add to: the held note sounding on.
        joinPiecesTheHeldSoundExplains (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A slow voice's key change read late, its new key coming in too gradually for any frame
        // to tell: where the take's opening at that key, frame by frame, fits the frames best.
        startKeyChangesWhereTheKeysOpeningFits (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A softer key played as the note before fades, read as part of it: its frames replay the
        // course the take's notes at that key open with, mixed with the fading note's sound.
        splitFadingNotesWhereAKeysOpeningCourseComesIn (notes, audio, audioCount, sampleRate, tempo, startBeat);
        // A slow voice's key change opening with a short piece read at another key: where the
        // piece's frames fit the next key's sound mixed with the note before's far better than
        // its own key's, and the note's own start strikes less than the piece's, it is that
        // note's opening, and the note starts there.
        foldMisreadOpeningsIntoTheirKeys (notes, audio, audioCount, sampleRate, tempo, startBeat);
        result->notes = std::move (notes);
        result->analysisMs = analysisMs;
        result->segmentMs = millisecondsSince (segmentStart);
        result->status = result->notes.empty() ? ExtractionStatus::NoNotes : ExtractionStatus::Notes;
        for (const auto& note : result->notes)
            if ((unsigned)note.midiNote > 127u)
            {
                result->warnings.push_back ("a note lies outside MIDI range");
                break;
            }
        return result;
    }

    void deliverExtractionResult (const ExtractCallback& callback, ExtractionResultPtr result)
    {
        if (!callback)
            return;
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        {
            auto cb = callback;
            if (juce::MessageManager::callAsync ([cb, result] { cb (result); }))
                return;
        }
        callback (result);
    }

    uint64_t accountedResultBytes (const ExtractionResult& r)
    {
        uint64_t bytes = 288;
        bytes += r.requestedBackend.capacity() + r.backend.capacity() + r.message.capacity();
        bytes += 72ull * r.notes.capacity();
        for (const auto& note : r.notes)
            bytes += 24ull * note.pitchCurve.capacity();
        for (const auto& w : r.warnings)
            bytes += w.capacity();
        bytes += 32ull * r.warnings.capacity();
        return bytes;
    }

    ExtractJob::ExtractJob() : ExtractJob (Runner{}) {}

    ExtractJob::ExtractJob (Runner r)
        : runner (r ? std::move (r)
                    : Runner ([this] (const ExtractRequest& request, const std::atomic<bool>& cancel)
                              { return runExtraction (request, cancel, &runningProgress); }))
    {
    }

    ExtractJob::~ExtractJob()
    {
        shutdown();
    }

    void ExtractJob::answer (const ExtractCallback& callback, ExtractionResultPtr result)
    {
        if (!callback)
            return;
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        {
            auto cb = callback;
            if (juce::MessageManager::callAsync ([cb, result] { cb (result); }))
                return;
        }
        // Without a message loop (or once it has quit) the worker hands the answer over after this
        // call has returned, so an answer never arrives inside startExtractJob or cancelExtractJob.
        {
            std::lock_guard<std::mutex> lock (mutex);
            deferredAnswers.emplace_back (callback, std::move (result));
        }
        wake.notify_all();
    }

    uint64_t ExtractJob::startExtractJob (ExtractRequest request, ExtractCallback callback)
    {
        std::shared_ptr<Task> superseded;
        ExtractionResultPtr cached;
        uint64_t id = 0;
        {
            std::lock_guard<std::mutex> lock (mutex);
            request.generation = generationStamp;
            request.requestId = nextRequestId++;
            id = request.requestId;

            cached = lookUpCache (request);

            if (running != nullptr)
            {
                running->cancel->store (true);
                running->superseded = true;
            }
            superseded = std::move (pending);
            pending.reset();

            if (cached == nullptr)
            {
                auto task = std::make_shared<Task>();
                task->request = std::move (request);
                task->callback = std::move (callback);
                pending = std::move (task);
                if (!worker.joinable())
                {
                    try
                    {
                        worker = std::thread ([this] { extractWorkerLoop(); });
                    }
                    catch (...)
                    {
                        // The caller gets the std::system_error instead of an answer for this request.
                        pending.reset();
                        throw;
                    }
                }
            }
        }

        if (superseded != nullptr)
            answer (superseded->callback, resultWithStatus (superseded->request, ExtractionStatus::Superseded));
        if (cached != nullptr)
            answer (callback, cached);
        else
            wake.notify_all();
        return id;
    }

    void ExtractJob::cancelExtractJob()
    {
        std::shared_ptr<Task> taken;
        {
            std::lock_guard<std::mutex> lock (mutex);
            if (running != nullptr)
                running->cancel->store (true);
            taken = std::move (pending);
            pending.reset();
        }
        if (taken != nullptr)
            answer (taken->callback, resultWithStatus (taken->request, ExtractionStatus::Cancelled));
    }

    void ExtractJob::setExtractGeneration (uint64_t generation)
    {
        std::lock_guard<std::mutex> lock (mutex);
        generationStamp = generation;
    }

    void ExtractJob::shutdown()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            stop = true;
            if (running != nullptr)
                running->cancel->store (true);
            if (pending != nullptr)
                pending->cancel->store (true);
            pending.reset();
        }
        wake.notify_all();
        if (worker.joinable())
            worker.join();

        std::lock_guard<std::mutex> lock (mutex);
        cache.clear();
        cacheBytesUsed = 0;
        pending.reset();
        running.reset();
    }

    size_t ExtractJob::cacheEntryCount() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return cache.size();
    }

    uint64_t ExtractJob::cacheBytes() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return cacheBytesUsed;
    }

    void ExtractJob::pruneExpiredEntries()
    {
        for (auto it = cache.begin(); it != cache.end();)
        {
            if (it->source.expired())
            {
                cacheBytesUsed -= it->bytes;
                it = cache.erase (it);
            }
            else
                ++it;
        }
    }

    ExtractionResultPtr ExtractJob::lookUpCache (const ExtractRequest& request)
    {
        pruneExpiredEntries();
        if (request.source == nullptr)
            return nullptr;
        for (auto it = cache.begin(); it != cache.end(); ++it)
        {
            if (it->result == nullptr || it->result->status != ExtractionStatus::Notes)
                continue;
            if (it->source.lock() != request.source || !sameSelection (it->request, request))
                continue;
            auto copy = std::make_shared<ExtractionResult> (*it->result);
            copy->generation = request.generation;
            copy->requestId = request.requestId;
            copy->model = request.model;
            copy->modelVersion = request.modelVersion;
            cache.splice (cache.begin(), cache, it);
            return copy;
        }
        return nullptr;
    }

    void ExtractJob::insertIntoCache (const ExtractRequest& request, const ExtractionResultPtr& result)
    {
        pruneExpiredEntries();
        const uint64_t bytes = accountedResultBytes (*result) + 200;
        if (bytes > kCacheBudgetBytes || request.source == nullptr)
            return;
        ExtractionCacheEntry entry;
        entry.request = request;
        entry.request.source.reset();
        entry.source = request.source;
        entry.result = result;
        entry.bytes = bytes;
        cache.push_front (std::move (entry));
        cacheBytesUsed += bytes;
        // The newest entry always stays, even when it alone exceeds what remains of the budget.
        while (cache.size() >= 2 && (cacheBytesUsed > kCacheBudgetBytes || cache.size() > kCacheMaxEntries))
        {
            cacheBytesUsed -= cache.back().bytes;
            cache.pop_back();
        }
    }

    void ExtractJob::extractWorkerLoop()
    {
        for (;;)
        {
            std::shared_ptr<Task> task;
            std::vector<std::pair<ExtractCallback, ExtractionResultPtr>> answers;
            {
                std::unique_lock<std::mutex> lock (mutex);
                wake.wait (lock, [this] { return stop || pending != nullptr || !deferredAnswers.empty(); });
                answers.swap (deferredAnswers);
                if (answers.empty() && stop && pending == nullptr)
                    return;
                if (pending != nullptr)
                {
                    task = std::move (pending);
                    pending.reset();
                    running = task;
                }
            }

            for (auto& [cb, res] : answers)
                deliverExtractionResult (cb, res);
            if (task == nullptr)
                continue;

            const auto& cancel = *task->cancel;
            std::shared_ptr<ExtractionResult> result;
            {
                SlotGuard slot;
                runningProgress.store (0.0f);
                slot.held = acquireSlot (cancel);
                if (slot.held)
                {
                    try
                    {
                        result = runner (task->request, cancel);
                        if (result == nullptr)
                            throw std::runtime_error ("no result");
                    }
                    catch (const std::exception& e)
                    {
                        result = failed (makeResultFromRequest (task->request),
                                         std::string ("analysis failed: ") + e.what());
                    }
                    catch (...)
                    {
                        result = failed (makeResultFromRequest (task->request), "analysis failed (unknown exception)");
                    }
                }
                else
                {
                    result = resultWithStatus (task->request, ExtractionStatus::Cancelled);
                }
            }

            ExtractionResultPtr delivered = result;
            {
                std::lock_guard<std::mutex> lock (mutex);
                if (result->status == ExtractionStatus::Notes || result->status == ExtractionStatus::NoNotes)
                    insertIntoCache (task->request, result);
                if (task->superseded && result->status != ExtractionStatus::Failed)
                    delivered = resultWithStatus (task->request, ExtractionStatus::Superseded);
                if (running == task)
                    running.reset();
            }
            deliverExtractionResult (task->callback, delivered);
        }
    }
} // namespace quillotone::extract
