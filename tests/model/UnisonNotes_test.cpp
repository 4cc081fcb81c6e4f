// The unison builder against its table: offsets spread evenly, the lanes written into the voices'
// pitch curves, one copy for fewer than two voices or a detune below 0.0001.

#include "model/UnisonNotes.h"

#include <gtest/gtest.h>

using namespace quillotone;

TEST (UnisonNotes, TheTableRows)
{
    const auto four = unisonOffsets (4, 2.0);
    ASSERT_EQ (four.size(), 4u);
    const double expected[] = { -2.0, -2.0 / 3.0, 2.0 / 3.0, 2.0 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (four[i], expected[i], 1e-12);

    NoteData n;
    n.noteNumber = 60;
    PitchPoint a, b;
    a.time = 0.0, a.value = 1.0, b.time = 1.0, b.value = 1.0;
    const auto three = buildUnisonNotes (n, 3, 2.0, { a, b });
    ASSERT_EQ (three.size(), 3u);
    const double lanes[] = { -2.0, 0.0, 2.0 };
    for (size_t i = 0; i < 3; ++i)
    {
        ASSERT_EQ (three[i].pitchPoints.size(), 2u) << i;
        EXPECT_NEAR (three[i].pitchPoints.front().value, lanes[i], 1e-12);
        EXPECT_NEAR (three[i].pitchPoints.back().value, lanes[i], 1e-12);
        EXPECT_EQ (three[i].noteNumber, 60);
    }
    for (const auto& [voices, detune] : { std::pair { 1, 2.0 }, std::pair { 4, 0.00005 } })
    {
        const auto one = buildUnisonNotes (n, voices, detune, {});
        ASSERT_EQ (one.size(), 1u);
        EXPECT_EQ (one[0].noteNumber, 60);
        EXPECT_TRUE (one[0].pitchPoints.empty());
    }
}
