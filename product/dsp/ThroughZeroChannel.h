#pragma once

#include "product/dsp/FeedbackLimiter.h"
#include "product/dsp/Line.h"

#include <algorithm>

namespace vorlan::dsp
{

/** One channel of the through-zero flanger: a fixed 8 ms reference copy of the input minus a swept
    copy (input plus limited feedback) whose delay runs from 0 to 16 ms, so the two cancel completely
    where the sweep passes the reference. */
class ThroughZeroChannel
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;

    /** dryGain x reference tap - wetGain x swept tap at delaySamples. */
    float process (float input, float delaySamples, float feedback, float dryGain, float wetGain) noexcept
    {
        reference.write (input);
        swept.write (input + feedback * feedbackState);
        const auto ref = reference.readWhole ((int)referenceDelay);
        const auto sw = swept.read (delaySamples);
        feedbackState = limiter.process (sw);
        return dryGain * ref - wetGain * sw;
    }

    /** Keeps the reference line filled with the recent input while another mode runs. The swept line
        would take the same samples, so it waits and copies them from the reference when this mode
        starts (startFromReference). */
    void feed (float input) noexcept
    {
        reference.write (input);
        countFed (1);
        feedbackState = 0.0f;
        limiter.reset();
    }

    /** feed for a whole block at once (the line only, the feedback state is left to the caller). */
    void feedBlock (const float* input, int numSamples) noexcept
    {
        reference.writeBlock (input, numSamples);
        countFed (numSamples);
    }

    /** The swept line as feeding it alongside the reference would have left it: the samples fed since
        it was last written, copied from the reference line. */
    void startFromReference() noexcept;

    Line reference;
    Line swept;
    float referenceDelay = 1.0f;
    float feedbackState = 0.0f;
    FeedbackLimiter limiter;

private:
    void countFed (int numSamples) noexcept { fedSinceSwept = std::min (fedSinceSwept + numSamples, reference.size); }

    /** Samples the reference line took that the swept line has not (at most the line's size). */
    int fedSinceSwept = 0;
};

} // namespace vorlan::dsp
