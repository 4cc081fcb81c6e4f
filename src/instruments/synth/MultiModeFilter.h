#pragma once

#include <cstdint>
#include <vector>

// Stereo per-voice filter of the built-in instruments: a trapezoidal (topology-preserving)
// state-variable filter with a pre-drive stage, 12 and 24 dB responses, a peak and two combs.
// Coefficients are recomputed lazily, only after a parameter changed.
class MultiModeFilter
{
public:
    enum Type : uint32_t
    {
        lowPass12 = 0,
        lowPass24 = 1,
        highPass12 = 2,
        bandPass12 = 3,
        notch = 4,
        highPass24 = 5,
        bandPass24 = 6,
        peak = 7,
        combPlus = 8,
        combMinus = 9
    };
    static const char* typeName (uint32_t type);

    // Allocates the comb lines (one period of 20 Hz plus a margin); not for the audio thread.
    void prepare (double sampleRate);
    void reset() noexcept;

    void setCutoff (double hz) noexcept;
    void setResonance (double r) noexcept;
    void setDrive (double d) noexcept;

    float processSample (float x, int channel) noexcept;

    // Plain fields written by the instrument's setters.
    uint32_t type = 0;
    bool enabled = false;

    double getCutoff() const noexcept { return cutoff; }
    double getResonance() const noexcept { return resonance; }
    double getDrive() const noexcept { return drive; }
    double getDriveNorm() const noexcept { return driveNorm; }
    double getK() const noexcept { return k; }
    double getCombDelay() const noexcept { return combDelay; }
    double getCombFeedback() const noexcept { return combFeedback; }
    int getCombLength() const noexcept { return (int)combLine[0].size(); }
    bool isDirty() const noexcept { return dirty; }
    double getSampleRate() const noexcept { return sampleRate; }

    void updateCoefficients() noexcept;

private:
    double combDelay = 2.0;
    double combFeedback = 0.25;
    double sampleRate = 44100.0;
    double cutoff = 20000.0;
    double resonance = 0.0;
    double drive = 0.0;
    double driveGain = 1.0;
    double driveNorm = 0.0;
    bool dirty = true;
    double g = 0.0;
    double k = 2.0;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double b1 = 0.0, b2 = 0.0, b3 = 0.0;
    double s1[2]{}, s2[2]{}, t1[2]{}, t2[2]{};
    std::vector<float> combLine[2];
    int combWrite[2]{};
};
