#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// Converts mono float audio from one sample rate to another with a polyphase
// windowed-sinc low-pass (Kaiser window, about 80 dB of stop band). Everything
// below 90% of the lower rate's Nyquist frequency passes unchanged; what would
// alias is removed, up to a narrow band just under the lower Nyquist frequency.
// Audio before and after the buffer counts as silence.
//
// The filter is computed once, in the constructor; convert() only reads it, so
// one converter may serve any number of threads at once.
class Resampler {
public:
    Resampler(int inputRate, int outputRate);

    // The converter for these rates, made on first use and kept for the life of
    // the process (recordings meet a handful of rates). Safe on any thread.
    static std::shared_ptr<const Resampler> forRates(int inputRate, int outputRate);

    int inputRate() const { return m_inputRate; }
    int outputRate() const { return m_outputRate; }

    // The output of `count` input samples: count × outputRate / inputRate, rounded down.
    size_t outputLength(size_t count) const;

    // Replaces `output` with the whole of `input` at the output rate.
    void convert(const float* input, size_t count, std::vector<float>& output) const;

private:
    float sampleAt(const float* input, size_t count, size_t base, size_t phase) const;

    int m_inputRate;
    int m_outputRate;
    // Output sample n lies at n × m_step / m_phases input samples (the rates' ratio, reduced).
    size_t m_step = 1;
    size_t m_phases = 1;
    // Rows of the filter table, each m_taps coefficients; row r is for a position
    // r / m_rows of an input sample past the one it starts from. With fewer rows
    // than phases, positions between two rows are interpolated.
    size_t m_rows = 1;
    size_t m_taps = 0;
    // Taps before the input sample at or just before the output position.
    size_t m_lead = 0;
    std::vector<float> m_table;
};
