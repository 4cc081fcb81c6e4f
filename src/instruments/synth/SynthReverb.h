#pragma once

#include <cstdint>
#include <vector>

// Wet-only stereo reverb of the master chain: pre-delay, early taps, all-pass diffusion and a
// modulated feedback delay network of 8 or 16 lines with a Householder mix.
// prepare() allocates (message thread or prepareToPlay); setParameters() and processSample() run on
// the audio thread and never allocate.
class SynthReverb
{
public:
    static constexpr int maxLines = 16;

    SynthReverb();

    void prepare (double sampleRate);
    void reset() noexcept;
    // type 0 room, 1 hall, 2 plate, 3 large space; size, damping, width 0..1; decay s; pre-delay ms.
    void setParameters (int type, double size, double decaySeconds, double damping, double preDelayMs,
                        double width) noexcept;
    void processSample (float inL, float inR, float& outL, float& outR) noexcept;

    double getSampleRate() const noexcept { return fs; }
    int getType() const noexcept { return type; }
    int getNumLines() const noexcept { return numLines; }
    double getTargetLength (int line) const noexcept { return lines[line].targetLength; }
    double getCurrentLength (int line) const noexcept { return lines[line].currentLength; }
    double getTargetPreDelay() const noexcept { return targetPreDelay; }
    double getCurrentPreDelay() const noexcept { return currentPreDelay; }
    double getFeedbackGain (int line) const noexcept { return lines[line].gain; }
    double getDampingPole (int line) const noexcept { return lines[line].pole; }
    double getWidth() const noexcept { return width; }
    // Last output of one network line (for checks that silent lines stay silent).
    float getLineOutput (int line) const noexcept { return lines[line].lastOut; }

private:
    struct Ring
    {
        std::vector<float> data;
        uint32_t mask = 0, pos = 0;
        void allocate (uint32_t minLength);
        void clear() noexcept;
        void write (float v) noexcept
        {
            data[pos] = v;
            pos = (pos + 1) & mask;
        }
        // The sample written `delay` writes ago (1 = the newest).
        float tap (uint32_t delay) const noexcept { return data[(pos - delay) & mask]; }
        float tapLinear (double delay) const noexcept;
    };
    struct Line
    {
        Ring ring;
        double targetLength = 1.0, currentLength = 1.0;
        double gain = 0.0, pole = 0.0, damp = 0.0;
        float lastOut = 0.0f;
        double stepCos = 1.0, stepSin = 0.0, cosv = 1.0, sinv = 0.0;
    };

    double fs = 48000.0;
    int type = -1;
    bool changed = true;

    Ring preMid, preSide, earlyL, earlyR;
    Ring diffL[4], diffR[4];
    uint32_t diffLenL[4]{1, 1, 1, 1}, diffLenR[4]{1, 1, 1, 1};
    double diffCoeff = 0.0;
    Line lines[maxLines];

    uint32_t tapL[8]{}, tapR[8]{};
    float tapGain[8]{};

    int numLines = 8;
    double modDepth = 0.0;
    double targetPreDelay = 0.0, currentPreDelay = 0.0;
    double width = 1.0, outGain = 0.0;

    double dcPole = 0.0, lpPole = 0.0, smooth = 0.0;
    double dcX[2]{}, dcY[2]{}, lpY[2]{};
    uint32_t renormCounter = 0;
};
