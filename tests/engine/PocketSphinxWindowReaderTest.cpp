#include "engine/PocketSphinxWindowReader.h"

#include "engine/PocketSphinxWindows.h"
#include "platform/audio/AudioFileReader.h"

#include <gtest/gtest.h>

namespace {

// A recording of any length made up as it is read, never held: bursts of
// loud noise from 0.2 to 25 seconds long (some longer than a window), with
// pauses of 0.05 to 1.5 seconds between them, over a faint hiss.
class MadeUpRecording final : public AudioFileReader {
public:
    MadeUpRecording(AudioFormat format, qint64 frames)
        : m_format(format)
        , m_length(frames)
    {
    }

    AudioFormat processingFormat() const override { return m_format; }
    qint64 length() const override { return m_length; }
    qint64 framePosition() const override { return m_position; }
    void setFramePosition(qint64 frame) override
    {
        m_position = std::clamp<qint64>(frame, 0, m_length);
        m_seed = 7;
        m_left = 0;
        m_loud = false;
        for (qint64 skipped = 0; skipped < m_position; ++skipped)
            next();
    }
    AudioPCMBuffer read(qint64 maxFrames) override
    {
        const qint64 frames = std::min(maxFrames, m_length - m_position);
        QList<float> samples(frames * m_format.channelCount);
        for (qint64 frame = 0; frame < frames; ++frame) {
            const float sample = next();
            for (int channel = 0; channel < m_format.channelCount; ++channel)
                samples[frame * m_format.channelCount + channel] = sample;
        }
        m_position += frames;
        return AudioPCMBuffer(m_format, std::move(samples));
    }

private:
    quint32 random()
    {
        m_seed = m_seed * 1664525u + 1013904223u;
        return m_seed >> 8;
    }
    float next()
    {
        if (m_left == 0) {
            m_loud = !m_loud;
            const double seconds = m_loud ? 0.2 + (random() % 24800) / 1000.0 : 0.05 + (random() % 1450) / 1000.0;
            m_left = qint64(seconds * m_format.sampleRate);
        }
        --m_left;
        const float noise = float(int(random() % 20001) - 10000) / 10000.0f;
        return noise * (m_loud ? 0.3f : 0.0005f);
    }

    AudioFormat m_format;
    qint64 m_length;
    qint64 m_position = 0;
    quint32 m_seed = 7;
    qint64 m_left = 0;
    bool m_loud = false;
};

} // namespace

// A window at a time, the recording is cut exactly where the whole of it is
// cut, and no more than the samples that decide the next cut (and one block
// read) are ever held, however long the recording.
TEST(PocketSphinxWindowReaderTest, WindowsAreCutAsInTheWholeRecordingHoldingABoundedPart)
{
    const size_t deciding = size_t(PocketSphinxWindows::maximumWindowSeconds * 16000) + 1;
    struct Case {
        AudioFormat format;
        qint64 seconds;
        qint64 blockFrames;
        bool compareWithWhole;
    };
    for (const Case& test : { Case { { 16000, 1 }, 300, 65536, true }, Case { { 48000, 2 }, 200, 4096, true },
             Case { { 16000, 1 }, 3600, 65536, false }, Case { { 1000, 1 }, 120, 65536, true },
             Case { { 1, 1 }, 200, 65536, false } }) {
        SCOPED_TRACE(testing::Message() << test.format.sampleRate << " Hz, " << test.seconds << " s");
        MadeUpRecording recording(test.format, qint64(test.seconds * test.format.sampleRate));
        PocketSphinxWindowReader reader(recording, test.blockFrames);
        std::vector<int16_t> whole;
        QList<qint64> cuts;
        qint64 end = 0;
        while (const auto window = reader.next()) {
            ASSERT_EQ(window->start, end);
            ASSERT_FALSE(window->samples.empty());
            ASSERT_LE(window->samples.size(), deciding);
            if (window->start > 0)
                cuts.append(window->start);
            end += qint64(window->samples.size());
            if (test.compareWithWhole)
                whole.insert(whole.end(), window->samples.begin(), window->samples.end());
        }
        EXPECT_EQ(reader.position(), end);
        // Up to the last frame, which at a low rate ends a frame's worth early.
        EXPECT_NEAR(double(end), double(test.seconds * 16000), 16000 / test.format.sampleRate + 2.0);
        EXPECT_GT(cuts.size(), test.seconds / 20);
        // Only the frames that give the samples wanted are read: what is
        // held beyond them is less than two frames' worth, and never more
        // than a block's.
        const double frameSamples = 16000 / test.format.sampleRate;
        EXPECT_LE(double(reader.mostHeld()),
            double(deciding) + std::min(double(test.blockFrames) * frameSamples, 2 * frameSamples) + 2);
        if (test.compareWithWhole) {
            EXPECT_EQ(cuts, PocketSphinxWindows::windowCuts(whole));
        }
    }
}
