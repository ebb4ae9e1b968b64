#include "Resampler.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numeric>
#include <utility>

namespace {

constexpr double stopBandDecibels = 80;
// Band edges as fractions of the lower rate's Nyquist frequency. Speech for the
// recognizers lies well below the pass edge; letting the transition reach a
// little past Nyquist keeps the filter short, and what folds back lands only
// just under Nyquist.
constexpr double passEdge = 0.90;
constexpr double stopEdge = 1.05;
// Past this many phases the table holds this many rows and interpolates between them.
constexpr size_t maximumRows = 512;
// Taps are padded to a multiple of this, so the sums run in whole vector steps.
constexpr size_t tapBlock = 8;

// The modified Bessel function of the first kind, order zero (its power series).
double besselI0(double x) {
    double sum = 1;
    double term = 1;
    for (int k = 1; term > sum * 1e-12; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// Eight running sums, so the compiler can keep them in vector registers; `count`
// is a multiple of tapBlock.
float dot(const float* a, const float* b, size_t count) {
    float sums[tapBlock] = {};
    for (size_t i = 0; i < count; i += tapBlock) {
        for (size_t k = 0; k < tapBlock; ++k)
            sums[k] += a[i + k] * b[i + k];
    }
    float total = 0;
    for (float sum : sums)
        total += sum;
    return total;
}

} // namespace

Resampler::Resampler(int inputRate, int outputRate) : m_inputRate(inputRate), m_outputRate(outputRate) {
    if (inputRate == outputRate)
        return;
    const auto common = size_t(std::gcd(inputRate, outputRate));
    m_step = size_t(inputRate) / common;
    m_phases = size_t(outputRate) / common;
    m_rows = std::min(m_phases, maximumRows);

    // The ideal low-pass and its Kaiser window, with x in input samples.
    const double nyquist = std::min(inputRate, outputRate) / 2.0;
    const double cutoff = (passEdge + stopEdge) / 2 * nyquist / inputRate;
    const double transition = (stopEdge - passEdge) * nyquist / inputRate;
    const double beta = 0.1102 * (stopBandDecibels - 8.7);
    const double halfWidth = (stopBandDecibels - 7.95) / (2.285 * 2 * M_PI * transition) / 2;
    const auto reach = size_t(std::ceil(halfWidth));
    m_lead = reach - 1;
    m_taps = (2 * reach + tapBlock - 1) / tapBlock * tapBlock;
    const double windowScale = besselI0(beta);
    const auto response = [&](double x) {
        if (std::abs(x) >= halfWidth)
            return 0.0;
        const double ratio = x / halfWidth;
        const double window = besselI0(beta * std::sqrt(1 - ratio * ratio)) / windowScale;
        const double u = 2 * cutoff * x;
        const double sinc = u == 0 ? 1 : std::sin(M_PI * u) / (M_PI * u);
        return 2 * cutoff * sinc * window;
    };

    // One row past the last, for interpolating towards the next input sample.
    m_table.resize((m_rows + 1) * m_taps);
    std::vector<double> row(m_taps);
    for (size_t r = 0; r <= m_rows; ++r) {
        const double position = double(r) / double(m_rows);
        double sum = 0;
        for (size_t j = 0; j < m_taps; ++j) {
            row[j] = response(position + double(m_lead) - double(j));
            sum += row[j];
        }
        // Each row passes a constant exactly.
        for (size_t j = 0; j < m_taps; ++j)
            m_table[r * m_taps + j] = float(row[j] / sum);
    }
}

std::shared_ptr<const Resampler> Resampler::forRates(int inputRate, int outputRate) {
    static std::mutex mutex;
    static std::map<std::pair<int, int>, std::shared_ptr<const Resampler>> made; // guarded by mutex
    std::lock_guard lock(mutex);
    auto& resampler = made[{inputRate, outputRate}];
    if (!resampler)
        resampler = std::make_shared<const Resampler>(inputRate, outputRate);
    return resampler;
}

size_t Resampler::outputLength(size_t count) const {
    return count * m_phases / m_step;
}

void Resampler::convert(const float* input, size_t count, std::vector<float>& output) const {
    if (m_inputRate == m_outputRate) {
        output.assign(input, input + count);
        return;
    }
    // Filled as it grows, without zeroing a whole chunk of samples first.
    const size_t length = outputLength(count);
    output.clear();
    output.reserve(length);
    const size_t wholeStep = m_step / m_phases;
    const size_t partStep = m_step % m_phases;
    size_t base = 0;
    size_t phase = 0;
    for (size_t n = 0; n < length; ++n) {
        output.push_back(sampleAt(input, count, base, phase));
        base += wholeStep;
        phase += partStep;
        if (phase >= m_phases) {
            phase -= m_phases;
            ++base;
        }
    }
}

float Resampler::sampleAt(const float* input, size_t count, size_t base, size_t phase) const {
    const size_t scaled = phase * m_rows;
    const size_t row = scaled / m_phases;
    const float weight = float(scaled % m_phases) / float(m_phases);
    const auto filtered = [&](size_t r) {
        const float* coefficients = m_table.data() + r * m_taps;
        if (base >= m_lead && base - m_lead + m_taps <= count)
            return dot(input + base - m_lead, coefficients, m_taps);
        // Near the ends, taps outside the buffer meet silence.
        float sum = 0;
        for (size_t j = 0; j < m_taps; ++j) {
            if (base + j >= m_lead && base + j - m_lead < count)
                sum += input[base + j - m_lead] * coefficients[j];
        }
        return sum;
    };
    if (weight == 0)
        return filtered(row);
    return (1 - weight) * filtered(row) + weight * filtered(row + 1);
}
