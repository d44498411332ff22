#pragma once

#include <cstdint>

namespace palix::fx
{
// The eight waveshapes of DISTORTION (the DIST TYPE choices "TANH", "HARD", "CUBE",
// "FOLD", "SINE", "TAPE", "TUBE", and "PHASE", which only the PHASE switch selects).
// Any other shape index is TANH.
float waveshape (int shape, float x) noexcept;

// DISTORTION's transfer curve for the editor: drive p, the DIST TYPE and OUT values and
// the PHASE switch, applied to x (the filters and the tone left out).
float distortionCurve (float drive, float shapeValue, float outValue, float x, float phaseSwitch) noexcept;

// Pre-filter (high-pass) and post-filter (low-pass) coefficients of a PRE-FILT or
// POST-FILT value at a sample rate, and the post-filter's corner in Hz.
float distortionLowCutCoeff (float p, float sampleRate) noexcept;
float distortionHighCutCoeff (float p, float sampleRate) noexcept;
float distortionPostFiltHz (float p, float sampleRate) noexcept;

// The one-pole low-pass coefficient w / (w + 1), w = 2 pi hz / sr.
float onePoleCoeff (float hz, float sampleRate) noexcept;

// The tilt tone around a one-pole low-pass state lp (already advanced on y): the part
// below the corner weighted by 1 - tone / 2, the part above by 1 + tone / 2.
inline float tiltTone (float y, float lp, float tone) noexcept { return y + 0.5f * tone * (y - 2.0f * lp); }

// DISTORTION (and SATURATOR, which plays as DISTORTION with TAPE and open filters): a
// one-pole high-pass, a waveshape at up to 32x drive with a trim of 1 / sqrt(drive), a
// one-pole low-pass, a tilt tone at 800 Hz and an output gain. Inline in the slot record.
class Distortion
{
public:
    // Stores the rate and clears the states.
    void prepare (double sampleRate) noexcept;

    // DRIVE p0, TONE p1, DIST TYPE p2, OUT p3, PRE-FILT p4, POST-FILT p5, PHASE p9.
    void update (float drive, float tone, float type, float out, float preFilter, float postFilter,
                 float phase) noexcept;

    // Clears the filter and tone states; the settings stay.
    void reset() noexcept;

    void processSample (float& left, float& right) noexcept
    {
        left = processChannel (left, channels[0]);
        right = processChannel (right, channels[1]);
    }

    float getDrive() const noexcept { return drive; }
    float getTrim() const noexcept { return trim; }
    float getOutputGain() const noexcept { return outputGain; }
    int getShape() const noexcept { return shape; }

private:
    struct Channel
    {
        float lastInput = 0.0f, highPass = 0.0f, post = 0.0f, tone = 0.0f;
    };

    float processChannel (float x, Channel& c) const noexcept
    {
        c.highPass = preCoeff * (x - c.lastInput + c.highPass);
        c.lastInput = x;
        float y = waveshape (shape, c.highPass * drive) * trim;
        c.post += (y - c.post) * postCoeff;
        y = c.post;
        c.tone += (y - c.tone) * toneCoeff;
        return tiltTone (y, c.tone, tone) * outputGain;
    }

    float sampleRate = 44100.0f;
    float drive = 1.0f;
    float trim = 1.0f;
    float outputGain = 1.0f;
    int32_t shape = 0;
    float preCoeff = 1.0f;
    float postCoeff = 1.0f;
    float tone = 0.0f;
    float toneCoeff = 0.0f;
    Channel channels[2] {};
};
} // namespace palix::fx
