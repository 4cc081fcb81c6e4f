/*
 * Builds a pass/fail report on a running audio processor, publishes it and ends the process with
 * the matching status. A command line that asks for the test yields a runner, whose constructor
 * posts a call to the message loop. When that call arrives, the checks run, the report goes to a
 * file and to standard output, and the exit function gets 0 or 1.
 */
#include "processor/SelfTest.h"

#include <cstdlib>

namespace quillotone
{
    void SelfTestReport::record (const juce::String& name, bool passed, const juce::String& detail)
    {
        // One failure sticks: later passes cannot set the flag back to true.
        allPassed = allPassed && passed;
        lines.add ((passed ? "PASS " : "FAIL ") + name + " - " + detail);
    }

    // Call after the last record(), since the verdict line is fixed from the flag at this moment.
    void SelfTestReport::finish()
    {
        lines.add (allPassed ? "SELFTEST PASS" : "SELFTEST FAIL");
    }

    juce::String SelfTestReport::text() const
    {
        return lines.joinIntoString ("\n") + "\n";
    }

    bool commandLineAsksForSelfTest (const juce::StringArray& args)
    {
        // Matches the whole argument, so "--selftest-out=x" alone does not start a test.
        return args.contains (selfTestOption);
    }

    juce::File selfTestOutputFile (const juce::StringArray& args)
    {
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (selfTestDefaultFileName);
        for (const auto& arg : args)
        {
            if (!arg.startsWith (selfTestOutOption))
                continue;
            // Cuts at the first "=" only, so a path may itself contain "=".
            auto path = arg.fromFirstOccurrenceOf ("=", false, false).trim();
            // The length test keeps a lone quote from counting as both opening and closing one.
            // For "a b" in quotes, length 5, substring (1, 4) leaves a b.
            if (path.length() >= 2 && ((path.startsWithChar ('"') && path.endsWithChar ('"')) ||
                                       (path.startsWithChar ('\'') && path.endsWithChar ('\''))))
                path = path.substring (1, path.length() - 1);
            // Keeps the file chosen so far, be it the default or an earlier argument's.
            if (path.isEmpty())
                continue;
            file = juce::File::isAbsolutePath (path) ? juce::File (path)
                                                     : juce::File::getCurrentWorkingDirectory().getChildFile (path);
        }
        return file;
    }

    SelfTestReport runSelfTestChecks (juce::AudioProcessor& processor, const juce::String& version)
    {
        SelfTestReport report;
        report.record ("version", version.isNotEmpty(), version);

        // Save, reload and save again on the running processor: a reader that loses or adds
        // anything shows up as a different size.
        juce::MemoryBlock first, second;
        processor.getStateInformation (first);
        processor.setStateInformation (first.getData(), (int)first.getSize());
        processor.getStateInformation (second);
        // Without the first condition, a processor that writes no state would pass as 0 -> 0. A
        // change such as 120 -> 118 fails.
        report.record ("state save / load", first.getSize() > 0 && second.getSize() == first.getSize(),
                       juce::String ((juce::int64)first.getSize()) + " -> " +
                           juce::String ((juce::int64)second.getSize()) + " bytes");

        report.finish();
        return report;
    }

    bool publishSelfTestReport (const SelfTestReport& report, const juce::File& file, std::FILE* out)
    {
        const auto text = report.text();
        bool written = false;
        // A missing folder is not created; the result is then false, but the text is still printed
        // below.
        if (file.getParentDirectory().isDirectory())
            written = file.replaceWithText (text, false, false, "\r\n");

        if (out != nullptr)
        {
            std::fputs (text.toRawUTF8(), out);
            std::fflush (out);
        }
        return written;
    }

    //==============================================================================================
    SelfTestRunner::SelfTestRunner (juce::AudioProcessor& p, juce::StringArray a, Exit e)
        : processor (p), args (std::move (a)), exit (std::move (e))
    {
        if (!exit)
            exit = [] (int status)
            {
                // _Exit runs no destructors or atexit handlers and need not flush streams, so
                // buffered output is flushed first.
                std::fflush (nullptr);
                std::_Exit (status);
            };
        // Posted last, when exit is already callable.
        triggerAsyncUpdate();
    }

    SelfTestRunner::~SelfTestRunner()
    {
        // A call still pending would otherwise use the processor reference after its owner has
        // gone.
        cancelPendingUpdate();
    }

    void SelfTestRunner::runNow()
    {
        // After a direct call, this stops the posted one from running the test again if a supplied
        // exit returns.
        cancelPendingUpdate();
        juce::String version;
        // With no application object the version stays empty, so the "version" check fails and the
        // status is 1.
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            version = app->getApplicationVersion();

        const auto report = runSelfTestChecks (processor, version);
        publishSelfTestReport (report, selfTestOutputFile (args), stdout);
        exit (report.exitStatus());
    }

    std::unique_ptr<SelfTestRunner> scheduleSelfTestIfRequested (juce::AudioProcessor& processor,
                                                                 const juce::StringArray& args)
    {
        if (!commandLineAsksForSelfTest (args))
            return nullptr;
        return std::make_unique<SelfTestRunner> (processor, args);
    }
} // namespace quillotone
