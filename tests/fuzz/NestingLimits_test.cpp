// Documents of 100,000 nested elements, read on a thread with a 256 KiB stack: each reader refuses
// them with its own error. The framework's parsers recurse once per level, so without the depth
// check before them these inputs overflow the stack.
#include "editor/voice/VoicePresetFile.h"
#include "pianoroll/chords/CustomChords.h"
#include "pianoroll/drop/DropReaders.h"
#include "processor/SketchDocumentState.h"
#include "voice/VoiceEngine.h"
#include "support/SmallStack.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
    constexpr int levels = 100000;
    constexpr size_t smallStack = 256 * 1024;

    void runOnStack (size_t stackBytes, std::function<void()> work)
    {
        ASSERT_TRUE (testenv::runOnStack (stackBytes, std::move (work)));
    }

    // before and after stand around the nested elements inside the root.
    juce::String nestedXml (const std::string& root, const std::string& rootAttributes, const std::string& inner,
                            const std::string& before = {}, const std::string& after = {})
    {
        std::string text = "<" + root + " " + rootAttributes + ">" + before;
        text.reserve ((size_t)levels * (2 * inner.size() + 5) + 256);
        for (int i = 0; i < levels; ++i)
            text += "<" + inner + ">";
        for (int i = 0; i < levels; ++i)
            text += "</" + inner + ">";
        text += after + "</" + root + ">";
        return juce::String::fromUTF8 (text.data(), (int)text.size());
    }

    juce::File writeTemp (const juce::String& name, const juce::String& text)
    {
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    // The message a voice preset's load gives on the small stack ("loaded" when it loads).
    juce::String loadPresetOnSmallStack (const juce::File& file)
    {
        VoiceEngine engine;
        quillotone::VoicePresetTargets targets{engine, nullptr, {}, nullptr};
        targets.setSwitch = [] (const juce::String&, bool) {};
        juce::String message;
        bool loaded = false;
        runOnStack (smallStack, [&] {
            loaded = quillotone::loadVoicePresetFile (targets, file, false,
                                                      [&] (const juce::String& m) { message = m; });
        });
        return loaded ? juce::String ("loaded") : message;
    }

    TEST (NestingLimits, ANotesClipOfDeepElementsIsRefusedAsNotAClip)
    {
        const auto file = writeTemp ("deep.qonotes",
                                     nestedXml ("QuillotoneNotes", "format=\"quillotone-notes/v1\"", "Note"));
        quillotone::drop::NotesRead read;
        runOnStack (smallStack, [&] { read = quillotone::drop::readNotesClip (file); });
        EXPECT_EQ (read.problem, "not a notes clip");
        EXPECT_TRUE (read.notes.empty());
    }

    TEST (NestingLimits, AVoicePresetOfDeepElementsIsRefusedWithItsMessage)
    {
        const auto file = writeTemp ("deep.qvp", nestedXml ("QOVoicePreset", "version=\"1\"", "Engine"));
        EXPECT_EQ (loadPresetOnSmallStack (file), "Could not read preset");
    }

    // After a "<!" that opens neither a comment nor CDATA the framework reads on as text, then
    // parses the elements that follow; a check that skipped them as CDATA let any depth through.
    TEST (NestingLimits, DeepElementsAfterAStrayDeclarationAreRefused)
    {
        const auto file = writeTemp ("stray.qvp", nestedXml ("QOVoicePreset", "version=\"1\"", "Engine",
                                                             "<Engine><!x ", "]]></Engine>"));
        EXPECT_EQ (loadPresetOnSmallStack (file), "Could not read preset");
    }

    TEST (NestingLimits, ACustomChordsFileOfDeepArraysIsRefused)
    {
        juce::String text;
        text << juce::String::repeatedString ("[", levels) << juce::String::repeatedString ("]", levels);
        const auto file = writeTemp ("deep_chords.json", text);
        std::optional<std::vector<quillotone::CustomChord>> chords{std::vector<quillotone::CustomChord>{}};
        runOnStack (smallStack, [&] { chords = quillotone::loadCustomChords (file); });
        EXPECT_FALSE (chords.has_value());
    }

    TEST (NestingLimits, ASketchOfDeepElementsIsRefusedWithTheLoadersReason)
    {
        const auto text = nestedXml ("Quillotone", "version=\"1\"", "Notes");
        // The container as the program writes it: "VC2!", the text's length, the text.
        const auto utf8 = text.toUTF8();
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32)utf8.sizeInBytes());
        const auto magic = juce::ByteOrder::swapIfBigEndian ((juce::uint32)0x21324356);
        juce::MemoryBlock data;
        data.append (&magic, 4);
        data.append (&length, 4);
        data.append (utf8.getAddress(), utf8.sizeInBytes());

        juce::String whyNot;
        std::unique_ptr<juce::XmlElement> xml;
        runOnStack (smallStack, [&] { xml = quillotone::readSketchDocument (data.getData(), (int)data.getSize(), whyNot); });
        EXPECT_EQ (xml, nullptr);
        EXPECT_EQ (whyNot, "the sketch nests its elements too deeply");
    }

    // The same readers still take an ordinary document on the small stack, so the refusals above are
    // the depth check's and not a reader that refuses everything there.
    TEST (NestingLimits, ShallowDocumentsStillLoadOnTheSmallStack)
    {
        const auto clip = writeTemp ("shallow.qonotes",
                                     "<QuillotoneNotes format=\"quillotone-notes/v1\"><Notes><Note pitch=\"60\" "
                                     "startBeat=\"0\" lengthBeats=\"1\" velocity=\"100\"/></Notes></QuillotoneNotes>");
        quillotone::drop::NotesRead read;
        runOnStack (smallStack, [&] { read = quillotone::drop::readNotesClip (clip); });
        EXPECT_TRUE (read.problem.isEmpty()) << read.problem;
        EXPECT_EQ (read.notes.size(), 1u);

        const auto chordsFile = writeTemp ("shallow_chords.json",
                                           "[{\"name\":\"Mine\",\"family\":\"User\",\"intervals\":[0,4,7]}]");
        std::optional<std::vector<quillotone::CustomChord>> chords;
        runOnStack (smallStack, [&] { chords = quillotone::loadCustomChords (chordsFile); });
        ASSERT_TRUE (chords.has_value());
        EXPECT_EQ (chords->size(), 1u);
    }
} // namespace
