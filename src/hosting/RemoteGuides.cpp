// Downloaded synth guides: corrections to the built-in advice without a new release. The scanner
// reads the kept copy of the last good download, then fetches the configured address once per
// scanner life on its own thread; a body that parses replaces the kept copy and reaches the list on
// the message thread. The download is text only: it is size-bounded, parsed defensively and never
// run.
#include "hosting/PluginScanner.h"

#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

#include <juce_events/juce_events.h>

namespace quillotone
{
    namespace
    {
        // A step may itself contain commas or semicolons, so the steps are joined by a control
        // character, which formatGuideSteps can tell apart from the prose.
        const juce::String stepSeparator = juce::String::charToString ((juce::juce_wchar) 0x1f);

        // "|" would break the caches' fields, a line break their lines.
        juce::String cleanGuideText (const juce::String& text)
        {
            return text.replace ("|", "/").replaceCharacter ('\r', ' ').replaceCharacter ('\n', ' ');
        }

        // Case and surrounding blanks are ignored, so " Verified " gives 0. A missing or unknown
        // word gives 3 (unrated), and its entry is still kept for its text.
        int tierFromWord (const juce::var& value)
        {
            const auto word = value.toString().toLowerCase().trim();
            if (word == "verified")
                return 0;
            if (word == "compatible")
                return 1;
            if (word == "not_synth")
                return 2;
            return 3;
        }

        // Expects a lower-cased host and compares it whole, so "localhost.example" does not pass.
        bool isLoopbackHost (const juce::String& host)
        {
            return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
        }
    } // namespace

    // Adds to the map it is given: on equal keys the later entry wins. An empty array counts as
    // success, so a download holding "[]" clears the downloaded guides when it is delivered.
    bool PluginScanner::parseSynthGuides (const juce::String& jsonText, GuideMap& guides)
    {
        const auto root = safefiles::parseJson (jsonText);
        juce::var list = root;
        if (!list.isArray())
            list = root.getDynamicObject() != nullptr ? root.getDynamicObject()->getProperty ("entries") : juce::var();
        const auto* elements = list.getArray();
        if (elements == nullptr)
            return false;

        for (const auto& element : *elements)
        {
            // A malformed or nameless element is skipped alone; the entries around it still count.
            if (element.getDynamicObject() == nullptr)
                continue;
            const auto key = element["name"].toString().toLowerCase().trim();
            if (key.isEmpty())
                continue;
            Guide guide;
            guide.tier = tierFromWord (element["tier"]);
            if (const auto* steps = element["steps"].getArray())
            {
                juce::StringArray kept;
                for (const auto& step : *steps)
                {
                    const auto cleaned = cleanGuideText (step.toString()).trim();
                    if (cleaned.isNotEmpty())
                        kept.add (cleaned);
                }
                // Two steps "Open settings" and "Turn on MPE" become one string with U+001F
                // between them; a lone "Turn on MPE" gets the separator at its end instead.
                guide.text = kept.joinIntoString (stepSeparator);
                if (kept.size() == 1)
                    guide.text << stepSeparator; // still recognisable as a list of steps
            }
            else
            {
                // Notes serve only where "steps" is not an array. An empty "steps" array gives an
                // empty text, even if notes are present.
                const auto& notes = element["notes"];
                guide.text = notes.isVoid() ? juce::String() : cleanGuideText (notes.toString());
            }
            guides[key] = guide;
            // Each alias gets its own copy of the guide under its own key, replacing whatever an
            // earlier entry stored there.
            if (const auto* aliases = element["aliases"].getArray())
                for (const auto& alias : *aliases)
                {
                    const auto aliasKey = alias.toString().toLowerCase().trim();
                    if (aliasKey.isNotEmpty())
                        guides[aliasKey] = guide;
                }
        }
        return true;
    }

    juce::File PluginScanner::remoteGuidesFile() { return getAppDataFolder().getChildFile ("synth_guides_remote.json"); }

    bool PluginScanner::isAcceptedGuidesAddress (const juce::String& address)
    {
        // Blanks around the address are forgiven, blanks inside it are not. startRemoteGuides
        // trims the address in the same way before it connects.
        const auto trimmed = address.trim();
        if (trimmed.isEmpty() || trimmed.containsAnyOf (" \t\r\n"))
            return false;
        const juce::URL url (trimmed);
        if (!url.isWellFormed())
            return false;
        const auto scheme = url.getScheme().toLowerCase();
        if (scheme == "https")
            return url.getDomain().isNotEmpty();
        if (scheme != "http")
            return false;
        auto host = url.getDomain().toLowerCase();
        if (host.startsWithChar ('[')) // "[::1]:port": getDomain stops at the first colon
            host = trimmed.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("]", true, false).toLowerCase();
        return isLoopbackHost (host);
    }

    void PluginScanner::startRemoteGuides()
    {
        // The exchange lets exactly one caller through, even if two threads call at once.
        if (remoteGuidesRequested.exchange (true))
            return;
        const auto kept = remoteGuidesFile();
        if (kept.existsAsFile())
        {
            juce::String text;
            GuideMap fresh;
            if (safefiles::readTextFile (kept, maxGuideDownloadBytes, text) && parseSynthGuides (text, fresh))
            {
                // Only the table is replaced here. Entries already listed keep their tier and text
                // until the guides are applied to them again.
                const std::lock_guard<std::recursive_mutex> lock (listMutex);
                remoteGuides = std::move (fresh);
            }
        }
        if (!isAcceptedGuidesAddress (guidesAddress))
            return; // no address set (or one that is not allowed): the kept copy and built-in guides serve
        if (remoteGuideThread.joinable())
            remoteGuideThread.join();
        // Set before the thread exists: set afterwards, it could overwrite the false of a thread
        // that finished quickly and stay true for good.
        remoteGuideRunning.store (true);
        // The thread uses the scanner directly until its last statement, so the scanner has to
        // outlive it. The address is copied, so a later change of guidesAddress does not reach a
        // running download.
        remoteGuideThread = std::thread (
            [this, state = asyncState, address = guidesAddress.trim()]
            {
                fetchSynthGuides (this, state, address);
                remoteGuideRunning.store (false);
            });
    }

    void PluginScanner::fetchSynthGuides (PluginScanner* scanner, std::shared_ptr<AsyncCallbackState> state, juce::String address)
    {
        if (scanner->stopFlag.load())
            return;
        juce::WebInputStream stream (juce::URL (address), false);
        // Redirects are not followed, since their target would not have passed
        // isAcceptedGuidesAddress. Such an answer has a status other than 200 and ends the
        // download below.
        stream.withConnectionTimeout (3000).withNumRedirectsToFollow (0);
        {
            // The owner check and the registration share one lock: whoever clears the owner under
            // this mutex either finds the stream there to cancel, or the download gives up here.
            const std::lock_guard<std::mutex> lock (state->mutex);
            if (state->owner == nullptr)
                return;
            state->activeDownload = &stream;
        }
        // Declared after the stream and therefore destroyed before it, so on every return path the
        // shared pointer is cleared while the stream still exists.
        struct ClearActive
        {
            AsyncCallbackState& s;
            ~ClearActive()
            {
                const std::lock_guard<std::mutex> lock (s.mutex);
                s.activeDownload = nullptr;
            }
        } clearActive {*state};

        if (!stream.connect (nullptr) || stream.getStatusCode() != 200 || scanner->stopFlag.load())
            return;
        // The length is -1 when the server does not announce one. That passes this check, and the
        // read loop enforces the limit.
        const auto announced = stream.getTotalLength();
        if (announced > maxGuideDownloadBytes)
            return;

        // Bounded read: a body longer than the limit is a failed download.
        juce::MemoryBlock body;
        char buffer[16384];
        while (!stream.isExhausted())
        {
            if (scanner->stopFlag.load())
                return;
            const auto got = stream.read (buffer, (int) sizeof (buffer));
            if (got <= 0)
                break;
            // Tested before appending, so the body never grows past 4194304 bytes.
            if (body.getSize() + (size_t) got > (size_t) maxGuideDownloadBytes)
                return;
            body.append (buffer, (size_t) got);
        }
        // A connection that broke halfway is dropped here, so a partial body never reaches the
        // parser.
        if (stream.isError() || body.isEmpty() || scanner->stopFlag.load())
            return;
        const auto text = juce::String::createStringFromData (body.getData(), (int) body.getSize());
        if (text.isEmpty())
            return;
        // Parsing comes before the file is touched: a body that does not parse leaves the last
        // good copy in place.
        GuideMap fresh;
        if (!parseSynthGuides (text, fresh))
            return;
        // Line ends are brought to plain LF first because replaceCacheFile writes CR LF itself.
        replaceCacheFile (remoteGuidesFile(), text.replace ("\r\n", "\n"));
        // The message holds the shared state, not the scanner, so it can arrive after the scanner
        // has gone.
        if (!scanner->stopFlag.load())
            juce::MessageManager::callAsync ([state, fresh = std::move (fresh)]() mutable { deliverRemoteGuides (state, std::move (fresh)); });
    }

    void PluginScanner::deliverRemoteGuides (const std::shared_ptr<AsyncCallbackState>& state, GuideMap guides)
    {
        // Held to the end, so the owner cannot be cleared while it is in use. The list lock is
        // taken inside it; code needing both must keep that order.
        const std::lock_guard<std::mutex> asyncLock (state->mutex);
        auto* owner = state->owner;
        if (owner == nullptr || owner->stopFlag.load())
            return;
        std::function<void()> listener;
        {
            const std::lock_guard<std::recursive_mutex> lock (owner->listMutex);
            owner->remoteGuides = std::move (guides);
            owner->applyGuidesToEntries (owner->entries);
            // Copied so that the call can be made after the list lock is released. The state mutex
            // is still held during that call, so a listener must not take it again.
            listener = owner->listListener;
        }
        if (listener)
            listener();
    }
} // namespace quillotone
