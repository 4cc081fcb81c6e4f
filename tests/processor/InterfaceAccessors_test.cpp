// Small operations the interface calls on the processor and the voice engine.
#include "processor/InterfaceAccessors.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "voice/InputLevelCurve.h"

#include <gtest/gtest.h>

#include <regex>

using namespace quillotone;

TEST (InterfaceAccessors, LevelCurveTables)
{
    InputLevelCurve curve;
    for (int i = 0; i < InputLevelCurve::entries; ++i)
        ASSERT_FLOAT_EQ (curve.entry (i), i / 64.0f) << "starts as the identity";
    // A single value gives no line to draw between points, so the table stays as it was.
    const float half[] = {0.5f};
    curve.set (half, 1);
    EXPECT_FLOAT_EQ (curve.entry (10), 10 / 64.0f) << "one value changes nothing";
    const float identity[] = {0.0f, 1.0f};
    curve.set (identity, 2);
    for (int i = 0; i < InputLevelCurve::entries; ++i)
        EXPECT_NEAR (curve.entry (i), i / 64.0f, 1e-6f);
    // The three values sit at entries 0, 32 and 64 with straight lines between them. Entry 16 is
    // halfway from 0.0 to 0.8, hence 0.4, and apply (0.25f) lands on that same entry because 0.25
    // * 64 = 16.
    const float bent[] = {0.0f, 0.8f, 2.0f}; // the last one clamps
    curve.set (bent, 3);
    EXPECT_NEAR (curve.entry (32), 0.8f, 1e-6f);
    EXPECT_NEAR (curve.entry (16), 0.4f, 1e-6f);
    EXPECT_FLOAT_EQ (curve.entry (64), 1.0f);
    EXPECT_NEAR (curve.apply (0.25f), 0.4f, 1e-6f);
}

TEST (InterfaceAccessors, RecentRingSamplesOldestFirst)
{
    std::vector<float> ring (recentRingSize);
    // Each sample holds its own index, so a copied value tells where it came from.
    for (int i = 0; i < recentRingSize; ++i)
        ring[(size_t)i] = (float)i;
    std::vector<float> out;
    // The position is one past the newest sample, so the copy ends at 9999. Fewer samples than the
    // take lie before it, so the oldest ones come from the ring's tail.
    copyRecentRingSamples (ring.data(), 10000, out);
    ASSERT_EQ (out.size(), (size_t)recentRingTake);
    EXPECT_FLOAT_EQ (out.front(), (float)(10000 - recentRingTake + recentRingSize)) << "wrapped from the ring's end";
    EXPECT_FLOAT_EQ (out.back(), 9999.0f);
    // Enough samples lie before this position, so the copy starts at 6000 without wrapping.
    copyRecentRingSamples (ring.data(), 30000, out);
    EXPECT_FLOAT_EQ (out.front(), 6000.0f);
}

TEST (InterfaceAccessors, ScanRenderFileNameAndIdleTimes)
{
    const auto file = makeScanRenderFile();
    EXPECT_TRUE (file.getParentDirectory().isDirectory());
    EXPECT_TRUE (std::regex_match (file.getFileName().toStdString(),
                                   std::regex ("scan-render-[0-9]{8}-[0-9]{6}-[0-9a-f]{8}\\.wav")))
        << file.getFileName();
    EXPECT_NE (makeScanRenderFile().getFileName(), file.getFileName());

    // A last-active time of 0 means there was no activity, so the answer is -1 and not 5000.
    EXPECT_EQ (midiInputIdleMs (0, 5000), -1) << "never active";
    EXPECT_EQ (midiInputIdleMs (4000, 5000), 1000);
    QuillotoneAudioProcessor processor;
    EXPECT_EQ (processor.getMidiInputIdleMs ("not a port"), -1);
}

TEST (InterfaceAccessors, SketchHasNotesLooksAtTheSketchAndEveryPattern)
{
    QuillotoneAudioProcessor processor;
    EXPECT_FALSE (processor.sketchHasNotes());
    auto* pattern = processor.getPatternBank().addPattern ("P", 4.0);
    EXPECT_FALSE (processor.sketchHasNotes());
    // The note goes only into the pattern; the live sequence stays empty, so the result below
    // comes from the pattern alone.
    pattern->sequence->addNote (60, 0.0, 1.0);
    EXPECT_TRUE (processor.sketchHasNotes());
}
