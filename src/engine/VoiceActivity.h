#pragma once

#include "platform/speech/SpeechTranscription.h"
#include "platform/speech/linux/PocketSphinxDecoder.h"

#include <QList>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// Where 16 kHz audio holds a voice, judged against the audio's own noise
// floor: a voice rises well above that floor syllable after syllable, while
// a steady sound (a DC offset, mains hum, hiss or noise, at any level) stays
// at it and a click is over within a few milliseconds. The decoder finds
// words in anything it is given; what it finds where no voice is heard is
// not speech.
//
// The audio is measured in frames of 10 ms, twice: as it is, which hears
// quiet speech under hiss best, and pre-emphasised, which hears speech over
// hum best (the hum's low tones fade). Each measure's floor is its quietest
// tenth of a second, digital silence left out. A frame is voiced when either
// measure rises 9 dB above its floor, and a voice is heard where at least
// five voiced frames follow each other.
class VoiceActivity {
public:
    // `pitch`: whether to measure which of the voice is pitched (see
    // pitchedSeconds()), at some cost; else none of it counts as pitched.
    explicit VoiceActivity(std::span<const int16_t> samples, bool pitch = false);

    static constexpr double framesPerSecond = 100.0;
    static constexpr double riseDecibels = 9.0;
    static constexpr int shortestRun = 5; // frames
    // How far around a stretch's time range a voice still counts for it: a
    // decoder's word boundaries are not exact.
    static constexpr double marginSeconds = 0.1;

    // Whether a voice is heard between `from` and `to` seconds into the audio.
    bool heardBetween(double from, double to) const;
    // The seconds of the audio in which a voice is heard.
    double voicedSeconds() const;
    // The stretches of voice, in seconds into the audio (start, end): voice
    // with gaps shorter than `longestGap` seconds, that holds at least
    // `shortestVoice` seconds of voice, and at least `shortestPitched`
    // seconds of it pitched (see pitchedSeconds()).
    QList<std::pair<double, double>> voicedParts(
        double shortestVoice, double longestGap, double shortestPitched = 0) const;
    // The seconds of voice in its stretches (voice with gaps shorter than
    // `longestGap` seconds) that are kept as speech by voicedStretches()'s
    // rules: at least fewestPitchedFrames pitched, a pitch that does not
    // hold still, and no strike left to ring. A hum, a beep, a tune, music
    // or a slam holds none.
    double speechSeconds(double longestGap) const;
    // The seconds of voice that are pitched, as a voice's vowels are: the
    // frame repeats itself at a pitch between 50 and 400 Hz. A cough, a
    // slam or the clatter of keys is noise that does not repeat itself.
    double pitchedSeconds() const;

    // Of the pitched frames of the voice between `from` and `to` seconds
    // right after a pitched frame of the voice, the share whose pitch moved
    // less than steadyPitchChange from the frame before. Where fewer than
    // fewestPitchSteps of them follow one, the share of every clearly
    // pitched frame there, voice or not (music that goes on and on rises
    // above no floor of its own); none when fewer than fewestPitchSteps
    // follow one either. A voice's pitch never holds still: it glides and
    // wavers from period to period, a tenth to a half of its steps steady.
    // A note of music, a string or a door ringing holds its pitch. Music or
    // a hum under the voice is heard where the voice pauses, holding its
    // pitch; it is the voice's own pitch that counts.
    std::optional<double> steadyPitchShare(double from, double to) const;
    static constexpr double steadyPitchChange = 0.005; // a fraction of the pitch
    static constexpr qsizetype fewestPitchSteps = 8;
    static constexpr double mostSteadyShare = 0.55;

    // The stretches of the audio, in times `offsetSeconds` after it starts
    // (where the audio lies in a recording), in which a voice is heard, and
    // when pitch is measured, at least fewestPitchedFrames of it pitched,
    // whose pitch does not hold still (a steady share of more than
    // mostSteadyShare), and that is not a strike left to ring (see
    // rungBetween()): a word has a vowel, while a cough, a slam or keys are
    // noise, the ringing of a slam and the notes of music hold their pitch,
    // and a door that rings in two modes dies away from its slam.
    QList<PocketSphinxDecoder::Stretch> voicedStretches(
        const QList<PocketSphinxDecoder::Stretch>& stretches, double offsetSeconds) const;
    // The words that lie in one of `stretches` (their times alike).
    static QList<SpeechTranscription::Word> wordsWithin(
        const QList<SpeechTranscription::Word>& words, const QList<PocketSphinxDecoder::Stretch>& stretches);

    // How alike a pitched frame is to itself one pitch period later (a
    // normalised autocorrelation).
    static constexpr double pitchedLikeness = 0.6;
    static constexpr qsizetype fewestPitchedFrames = 3;
    // How alike a frame that is not voice is to itself a pitch period later
    // for its pitch to count in steadyPitchShare(): a tone's frames are
    // alike, a hiss's only by chance.
    static constexpr double clearlyPitchedLikeness = 0.9;

private:
    // The frames from `from` to `to` seconds, within the audio: [first, last).
    std::pair<qsizetype, qsizetype> framesBetween(double from, double to) const;
    qsizetype pitchedFramesBetween(double from, double to) const;
    // Whether the voice between `from` and `to` seconds is speech by the
    // pitch: enough of it pitched, its pitch not holding still, and not
    // rung.
    bool pitchedAsSpeechBetween(double from, double to) const;

    // Whether the voice between `from` and `to` seconds is a body struck and
    // left to ring: it is loudest within strikeFrames of its start, never
    // rises again by riseAgainDecibels, and its pitched frames lose more
    // than dullestDecibels of their energy to pre-emphasis, as a door's or
    // a table's low modes do, however their pitch moves. A word rises into
    // its vowel or rises again, and a voice's formants keep its upper
    // harmonics.
    bool rungBetween(double from, double to) const;
    static constexpr qsizetype strikeFrames = 3;
    static constexpr double riseAgainDecibels = 6.0;
    static constexpr double dullestDecibels = 15.0;

    bool m_pitchMeasured = false;
    std::vector<float> m_energy; // by frame: the mean energy of its samples
    std::vector<float> m_emphasised; // by frame: the same, pre-emphasised
    std::vector<bool> m_voice; // by frame: in a run of voiced frames
    std::vector<bool> m_pitched; // by frame: voice, and pitched
    std::vector<float> m_period; // by frame: the pitch period in samples of pitched voice or a clear pitch; else 0
};
