// Each sketch section reader on an outside document: the whole document through the guarded parser,
// then every element handed to every reader, as a damaged sketch could place any element anywhere.
#include "FuzzTarget.h"

#include "model/Patterns.h"
#include "processor/voicebus/VoiceRoutes.h"
#include "settings/SafeFiles.h"
#include "sketch/ArrangementXml.h"
#include "sketch/CCLaneXml.h"
#include "sketch/NoteXml.h"
#include "sketch/SequenceStatesXml.h"
#include "sketch/SketchSectionsXml.h"
#include "sketch/VoiceRoutesXml.h"

namespace
{
    void readEverything (const juce::XmlElement& e)
    {
        using namespace quillotone;
        (void)notesFromSection (e);
        (void)ccLanesFromSection (e);
        (void)ccLaneFromXml (e);
        (void)noteFromXml (e);
        NoteSequence sequence;
        readSequenceStates (sequence, &e);
        (void)readSketchTempo (e);
        PatternBank bank;
        NoteSequence live;
        readArrangement (bank, e, live);
        (void)readParamMappings (e);
        (void)readTriggerRouteCurve (e);
        std::vector<TriggerCue> cues;
        readTriggerCues (e, cues);
        (void)readSavedDesigns (e);
        (void)readVideoMarkers (e);
        (void)readSavedExprGradients (e);
        (void)readCustomNoteSettings (e);
        VoiceRouteSettings routes;
        readVoiceRoutes (routes, e);
    }
} // namespace

QUILLOTONE_FUZZ_TARGET (sketch_sections)
{
    const auto xml = safefiles::parseXml (fuzz::asText (data, size));
    if (xml == nullptr)
        return;
    readEverything (*xml);
    int budget = 64; // the readers are linear; a bound keeps each input quick
    for (auto* child : xml->getChildIterator())
    {
        if (--budget < 0)
            break;
        readEverything (*child);
    }
}
