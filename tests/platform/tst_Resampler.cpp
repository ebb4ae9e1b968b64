#include "platform/Resampler.h"

#include <QTest>

#include <cmath>
#include <vector>

namespace {

std::vector<float> sine(int rate, double frequency, double amplitude, size_t count) {
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = float(amplitude * std::sin(2 * M_PI * frequency * double(i) / rate));
    return samples;
}

// Half a second at each end is left out: there the filter meets the silence
// around the buffer.
constexpr double edgeSeconds = 0.5;

// The root mean square of `samples` minus `expected`, over all but the ends.
double interiorError(const std::vector<float>& samples, int rate, const std::vector<float>& expected) {
    const auto skip = size_t(edgeSeconds * rate);
    double sum = 0;
    for (size_t i = skip; i + skip < samples.size(); ++i) {
        const double difference = samples[i] - expected[i];
        sum += difference * difference;
    }
    return std::sqrt(sum / double(samples.size() - 2 * skip));
}

} // namespace

class tst_Resampler : public QObject {
    Q_OBJECT
private slots:
    void filtersASine_data();
    void filtersASine();
    void outputLength_data();
    void outputLength();
    void servesSeveralThreadsAtOnce();
};

void tst_Resampler::filtersASine_data() {
    QTest::addColumn<int>("inputRate");
    QTest::addColumn<int>("outputRate");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<bool>("passes");
    QTest::newRow("48 kHz to 16 kHz, 1 kHz") << 48000 << 16000 << 1000.0 << true;
    QTest::newRow("48 kHz to 16 kHz, 100 Hz") << 48000 << 16000 << 100.0 << true;
    QTest::newRow("44.1 kHz to 16 kHz, 3.5 kHz") << 44100 << 16000 << 3500.0 << true;
    QTest::newRow("44.1 kHz to 16 kHz, 7 kHz") << 44100 << 16000 << 7000.0 << true;
    QTest::newRow("22.05 kHz to 16 kHz, 2 kHz") << 22050 << 16000 << 2000.0 << true;
    QTest::newRow("8 kHz to 16 kHz, 3 kHz") << 8000 << 16000 << 3000.0 << true;
    QTest::newRow("44.1 kHz to 48 kHz, 5 kHz") << 44100 << 48000 << 5000.0 << true;
    QTest::newRow("48 kHz to 44.1 kHz, 15 kHz") << 48000 << 44100 << 15000.0 << true;
    // A measured rate that shares no useful factor with the output: interpolated filter rows.
    QTest::newRow("47951 Hz to 16 kHz, 1234 Hz") << 47951 << 16000 << 1234.0 << true;
    QTest::newRow("47951 Hz to 16 kHz, 6 kHz") << 47951 << 16000 << 6000.0 << true;
    // Kept as they are, these would fold back to 4 kHz, 7.4 kHz, 20.6 kHz and 5 kHz.
    QTest::newRow("48 kHz to 16 kHz, 12 kHz") << 48000 << 16000 << 12000.0 << false;
    QTest::newRow("44.1 kHz to 16 kHz, 8.6 kHz") << 44100 << 16000 << 8600.0 << false;
    QTest::newRow("48 kHz to 44.1 kHz, 23.5 kHz") << 48000 << 44100 << 23500.0 << false;
    QTest::newRow("47951 Hz to 16 kHz, 11 kHz") << 47951 << 16000 << 11000.0 << false;
}

void tst_Resampler::filtersASine() {
    QFETCH(int, inputRate);
    QFETCH(int, outputRate);
    QFETCH(double, frequency);
    QFETCH(bool, passes);
    const Resampler resampler(inputRate, outputRate);
    std::vector<float> output;
    resampler.convert(sine(inputRate, frequency, 0.5, size_t(2 * inputRate)).data(), size_t(2 * inputRate),
                      output);
    QCOMPARE(output.size(), size_t(2 * outputRate));
    // What passes is the same sine at the output rate, in step: a wrong frequency,
    // amplitude or delay leaves a large difference. What would alias is gone.
    const std::vector<float> expected =
        passes ? sine(outputRate, frequency, 0.5, output.size()) : std::vector<float>(output.size());
    const double error = interiorError(output, outputRate, expected);
    // 70 dB below the sine's level.
    QVERIFY2(error < 0.5 / std::sqrt(2.0) * 3.2e-4, qPrintable(QString::number(error)));
}

void tst_Resampler::outputLength_data() {
    QTest::addColumn<int>("inputRate");
    QTest::addColumn<int>("outputRate");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << 44100 << 16000 << 0 << 0;
    QTest::newRow("one sample, shorter than an output sample") << 44100 << 16000 << 1 << 0;
    QTest::newRow("odd length") << 44100 << 16000 << 1001 << 363;
    QTest::newRow("odd length, integer ratio") << 48000 << 16000 << 1001 << 333;
    QTest::newRow("odd rate") << 47951 << 16000 << 47951 << 16000;
    QTest::newRow("upsampling") << 8000 << 16000 << 3 << 6;
    QTest::newRow("same rate") << 16000 << 16000 << 5 << 5;
}

void tst_Resampler::outputLength() {
    QFETCH(int, inputRate);
    QFETCH(int, outputRate);
    QFETCH(int, count);
    QFETCH(int, expected);
    const Resampler resampler(inputRate, outputRate);
    QCOMPARE(resampler.outputLength(size_t(count)), size_t(expected));
    // Short buffers lie wholly within the filter's reach of their ends: each
    // output sample is still a weighted sum of what is there.
    const std::vector<float> input(size_t(count), 0.25f);
    std::vector<float> output(3, 9.0f);
    resampler.convert(input.data(), input.size(), output);
    QCOMPARE(output.size(), size_t(expected));
    for (float sample : output)
        QVERIFY2(sample >= 0.0f && sample <= 0.3f, qPrintable(QString::number(sample)));
    if (inputRate == outputRate)
        QCOMPARE(output, input);
}

void tst_Resampler::servesSeveralThreadsAtOnce() {
    const auto resampler = Resampler::forRates(44100, 16000);
    QCOMPARE(Resampler::forRates(44100, 16000), resampler);
    const std::vector<float> input = sine(44100, 440, 0.5, 44100);
    std::vector<float> alone;
    resampler->convert(input.data(), input.size(), alone);
    std::vector<std::vector<float>> outputs(4);
    std::vector<std::unique_ptr<QThread>> threads;
    for (auto& output : outputs) {
        threads.emplace_back(QThread::create([&resampler, &input, &output] {
            for (int round = 0; round < 5; ++round)
                resampler->convert(input.data(), input.size(), output);
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        QVERIFY(thread->wait(60000));
    for (const auto& output : outputs)
        QCOMPARE(output, alone);
}

QTEST_GUILESS_MAIN(tst_Resampler)
#include "tst_Resampler.moc"
