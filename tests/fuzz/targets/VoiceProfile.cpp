// Voice profiles from outside, through the reader the voice panel uses.
#include "FuzzTarget.h"

#include "settings/SafeFiles.h"
#include "voice/VoiceProfile.h"

QUILLOTONE_FUZZ_TARGET (voice_profile)
{
    const auto xml = safefiles::parseXml (fuzz::asText (data, size));
    if (xml == nullptr)
        return;
    VoiceProfile profile;
    readVoiceProfile (profile, *xml);
}
