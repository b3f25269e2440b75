#include "engine/PocketSphinxWindowFeed.h"

#include "engine/PocketSphinxWindows.h"
#include "engine/VoiceActivity.h"
#include "platform/speech/linux/SpeechAudioConverter.h"

#include <algorithm>

namespace {

// The digital silence a window keeps at either end (see PocketSphinxWindows::decodedPart()).
constexpr qsizetype kept = SpeechAudioConverter::outputRate * 3 / 10;

} // namespace

bool PocketSphinxWindowFeed::continuesWith(std::span<const int16_t> window) const
{
    if (window.size() < m_seen.size() || !std::equal(m_seen.begin(), m_seen.end(), window.begin()))
        return false;
    if (!m_partStart)
        return true;
    // The complete window's part starts where this one did and holds all
    // that was fed.
    const std::span<const int16_t> part = PocketSphinxWindows::decodedPart(window);
    return part.data() - window.data() == *m_partStart && qsizetype(part.size()) >= m_fed;
}

PocketSphinxDecoder::CepstralMean PocketSphinxWindowFeed::voiceOf(
    const PocketSphinxModel& model, std::span<const int16_t> window)
{
    if (std::all_of(window.begin(), window.end(), PocketSphinxDecoder::isDigitalSilence))
        return {};
    if (VoiceActivity(window, true).speechSeconds(PocketSphinxWindows::pauseSeconds) < shortestVoiceCarried)
        return {};
    return PocketSphinxDecoder::meanOf(model, PocketSphinxWindows::decodedPart(window));
}

PocketSphinxDecoder::CepstralMean PocketSphinxWindowFeed::followedBy(
    PocketSphinxDecoder::CepstralMean earlier, const PocketSphinxDecoder::CepstralMean& voice)
{
    return voice.isEmpty() ? earlier : voice;
}

bool PocketSphinxWindowFeed::caughtUpWith(std::span<const int16_t> window) const
{
    const auto lastHeard = std::find_if_not(window.rbegin(), window.rend(), PocketSphinxDecoder::isDigitalSilence);
    if (lastHeard == window.rend())
        return true;
    const qsizetype heardEnd = qsizetype(window.size()) - qsizetype(lastHeard - window.rbegin());
    return m_started && m_partStart && *m_partStart + m_fed >= heardEnd;
}

std::optional<PocketSphinxWindowFeed::Stretches> PocketSphinxWindowFeed::finish(
    PocketSphinxDecoder& decoder, std::span<const int16_t> window, const std::function<bool()>& stop)
{
    bool stopped = false;
    const auto askStop = [&] { return stopped = stop(); };
    if (!advance(decoder, window, stop ? std::function<bool()>(askStop) : nullptr) || stopped)
        return std::nullopt;
    if (!m_started && !decoder.startUtterance()) // digital silence throughout: nothing to hear
        return std::nullopt;
    m_started = false;
    if (!decoder.endUtterance())
        return std::nullopt;
    const double offset = double(m_start + m_partStart.value_or(0)) / SpeechAudioConverter::outputRate;
    // What the decoder made of hum, noise or a click is no speech.
    return VoiceActivity(window, true).voicedStretches(decoder.stretches(PocketSphinxWindows::pauseSeconds, offset),
        double(m_start) / SpeechAudioConverter::outputRate);
}

bool PocketSphinxWindowFeed::advance(
    PocketSphinxDecoder& decoder, std::span<const int16_t> window, const std::function<bool()>& stop)
{
    const qsizetype size = qsizetype(window.size());
    if (!m_partStart) {
        const auto heard = std::find_if_not(window.begin(), window.end(), PocketSphinxDecoder::isDigitalSilence);
        if (heard == window.end())
            return true;
        m_partStart = std::max<qsizetype>(0, qsizetype(heard - window.begin()) - kept);
    }
    const qsizetype partStart = *m_partStart;
    // The part ends at most `kept` samples after the last sample heard; what
    // lies beyond may still belong to it if a sound follows, so it waits.
    const auto lastHeard = std::find_if_not(window.rbegin(), window.rend(), PocketSphinxDecoder::isDigitalSilence);
    const qsizetype heardEnd = size - qsizetype(lastHeard - window.rbegin());
    const qsizetype available = std::min(size, heardEnd + kept) - partStart;
    if (!m_started) {
        if (!decoder.startWindow(m_earlier))
            return false;
        m_started = true;
    }
    bool ok = true;
    while (ok && m_fed < available) {
        if (stop && stop())
            break;
        const qsizetype pieceStart = m_fed / pieceSamples * pieceSamples;
        const qsizetype end = std::min(pieceStart + pieceSamples, available);
        // The mean a piece is normalised with: of the part up to the piece's start.
        if (pieceStart > m_heardLength) {
            ok = decoder.hear(
                window.subspan(size_t(partStart + m_heardLength), size_t(pieceStart - m_heardLength)));
            m_heardLength = pieceStart;
        }
        ok = ok && decoder.process(window.subspan(size_t(partStart + m_fed), size_t(end - m_fed)));
        m_fed = end;
    }
    const qsizetype used = partStart + m_fed;
    m_seen.insert(m_seen.end(), window.begin() + qsizetype(m_seen.size()), window.begin() + used);
    return ok;
}
