#include "engine/PocketSphinxWindowReader.h"

#include "engine/PocketSphinxWindows.h"
#include "platform/audio/AudioFileReader.h"

#include <cmath>

namespace {

// The longest window, in samples (as windowCuts() counts it), and one more:
// enough to know where the window that starts first is cut.
constexpr size_t decidingSamples
    = size_t(PocketSphinxWindows::maximumWindowSeconds * SpeechAudioConverter::outputRate) + 1;

} // namespace

PocketSphinxWindowReader::PocketSphinxWindowReader(AudioFileReader& reader, qint64 blockFrames)
    : m_reader(reader)
    , m_blockFrames(std::max<qint64>(blockFrames, 1))
{
    m_reader.setFramePosition(0);
}

void PocketSphinxWindowReader::fill(size_t count)
{
    const double samplesPerFrame = SpeechAudioConverter::outputRate / m_reader.processingFormat().sampleRate;
    while (!m_ended && m_held.size() < count) {
        // Only the frames that give the samples still wanted: at a low rate
        // a frame gives many samples.
        const double wanted = std::ceil(double(count - m_held.size()) / samplesPerFrame) + 1;
        const AudioPCMBuffer buffer = m_reader.read(wanted < double(m_blockFrames) ? qint64(wanted) : m_blockFrames);
        if (buffer.isEmpty())
            m_ended = true;
        else
            m_converter.convert(buffer, m_held);
        m_mostHeld = std::max(m_mostHeld, m_held.size());
    }
}

std::optional<PocketSphinxWindowReader::Window> PocketSphinxWindowReader::next()
{
    fill(decidingSamples);
    if (m_held.empty())
        return std::nullopt;
    const std::span<const int16_t> deciding = std::span(m_held).first(std::min(m_held.size(), decidingSamples));
    const std::optional<qint64> cut = PocketSphinxWindows::firstCut(deciding);
    // Without a cut the window runs to the end of the recording: what is
    // held is all there is (a window that would outgrow the maximum is cut).
    const size_t length = cut ? size_t(*cut) : m_held.size();
    Window window;
    window.start = m_base;
    window.samples.assign(m_held.begin(), m_held.begin() + std::ptrdiff_t(length));
    m_held.erase(m_held.begin(), m_held.begin() + std::ptrdiff_t(length));
    m_base += qint64(length);
    return window;
}
