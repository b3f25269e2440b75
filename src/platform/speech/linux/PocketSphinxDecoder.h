#pragma once

#include "platform/speech/SpeechTranscription.h"
#include "platform/speech/linux/PocketSphinxModel.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct ps_decoder_s;
struct cmd_ln_s;
struct fe_s;

// The mean cepstrum of audio, frames of digital silence left out, and how
// many frames it is the mean of.
struct PocketSphinxCepstralMean {
    std::vector<float> mean;
    int frames = 0;

    bool isEmpty() const { return frames <= 0 || mean.empty(); }
    // Becomes the mean over its frames and those of `other`.
    void add(const PocketSphinxCepstralMean& other);
    bool operator==(const PocketSphinxCepstralMean&) const = default;
};

// One PocketSphinx decoder (about 90 MB of model data). Not thread-safe: one
// thread uses it at a time. Audio is 16 kHz mono 16-bit; times count from the
// start of the current utterance, 100 frames a second.
class PocketSphinxDecoder {
public:
    // Loads the model, with `dictionaryPath` instead of the model's own
    // dictionary when given; null when the decoder cannot be made. A decoder
    // that searches `twice` searches each utterance again when it ends (see
    // the .cpp): it gets more words of long fluent speech right, in a tenth
    // more of the utterance's length. Its search table is made for an
    // utterance of `longestUtteranceSeconds` of speech (see the .cpp); the
    // library grows it for a longer or noisier one.
    static std::unique_ptr<PocketSphinxDecoder> create(const PocketSphinxModel& model,
        const QString& dictionaryPath = QString(), bool twice = false, double longestUtteranceSeconds = 20.0);
    ~PocketSphinxDecoder();
    PocketSphinxDecoder(const PocketSphinxDecoder&) = delete;
    PocketSphinxDecoder& operator=(const PocketSphinxDecoder&) = delete;

    static constexpr double framesPerSecond = 100.0;

    // Each false answer means the decoder failed.
    //
    // Audio that arrives a piece at a time: the cepstral mean normalisation
    // adapts as it goes, starting from what the decoder heard last (usually
    // the same microphone and speaker).
    bool startUtterance();
    bool process(std::span<const int16_t> samples);
    bool endUtterance();
    // A complete recording, decoded as one utterance with its own cepstral
    // mean: the result does not depend on what the decoder heard before, and
    // is more accurate than live normalisation.
    bool decodeWhole(std::span<const int16_t> samples);
    using CepstralMean = PocketSphinxCepstralMean;
    // What a window's cepstral mean starts from, as if heard before the
    // window, weighs as much as this many frames of the window (3 seconds):
    // the voice heard earlier in the same recording (`earlier`), weighing as
    // many frames as it was heard over up to that, made up to that weight
    // with the model's own voice (the mean cepstrum its live normalisation
    // starts from: a typical voice through a typical microphone). The
    // window's mean stays steady while its own audio is short. (One second
    // made ten words in 900 more wrong.) What was heard in another recording
    // plays no part: a recording decodes alike whatever came before it.
    static constexpr int framesHeardBefore = 300;

    // A window of a recording decoded as it arrives (see
    // PocketSphinxWindowFeed): an utterance whose cepstral mean is the mean
    // over the voice it starts from (see framesHeardBefore) and the window's
    // audio heard so far, which hear() adds. process() normalises
    // each piece with the mean at that moment. What it gives depends only on
    // `earlier` and on the calls of hear() and process() afterwards, not on
    // what the decoder heard before.
    bool startWindow(const CepstralMean& earlier = {});
    // More of the open window's audio, following what it heard so far, for
    // its cepstral mean.
    bool hear(std::span<const int16_t> samples);
    bool inUtterance() const { return m_inUtterance; }
    // The mean cepstrum of `samples` as a decoder of `model` hears it; empty
    // when they hold nothing but digital silence or the model cannot be read.
    static CepstralMean meanOf(const PocketSphinxModel& model, std::span<const int16_t> samples);
    // The most audio, in seconds, that one utterance has taken since the
    // decoder was made. The search's tables grow with the longest utterance
    // and never shrink.
    double longestUtteranceSeconds() const { return double(m_longestUtterance) / 16000.0; }
    // Counts the searches of its audio as they start and as they end (odd
    // while one runs): unchanged between two looks and even means the
    // decoder has not searched in between. Any thread may look.
    std::uint64_t searches() const { return m_searches.load(); }

    // Whether a word the decoder found, `seconds` long with `phones` phones
    // in its pronunciation, is a sound held far longer than speech holds
    // one: longer than longestWordSeconds and than longestPhoneSeconds a
    // phone. The decoder stretches a short word over a hum, a beep, a
    // hummed tone or a "hmm", a cough's breath or the rattle of keys;
    // spoken words, even drawn out, move from sound to sound sooner.
    static bool isHeldSound(double seconds, int phones);
    static constexpr double longestWordSeconds = 0.6;
    static constexpr double longestPhoneSeconds = 0.2;

    // The best hypothesis so far (during the utterance) or of the ended
    // utterance: its words with times, fillers, silences and held sounds
    // (isHeldSound()) left out,
    // alternate-pronunciation marks removed, each word's times shifted by
    // `offsetSeconds`.
    QList<SpeechTranscription::Word> words(double offsetSeconds = 0) const;
    // Whether a dictionary word (not a filler or silence).
    static bool isSpokenWord(const char* word);
    // "read(2)" -> "read".
    static QString baseWord(const char* word);
    // Whether a sample is digital silence (nothing above about -72 dBFS), as
    // an idle source gives.
    static bool isDigitalSilence(int16_t sample) { return sample <= 8 && sample >= -8; }

    // Stretches of speech of the current hypothesis: its words split where
    // silence or a pause of at least `pause` seconds lies between two words.
    struct Stretch {
        QString text;
        double start = 0;
        double end = 0;
    };
    QList<Stretch> stretches(double pauseSeconds, double offsetSeconds = 0) const;

private:
    // Whether a segment of the hypothesis, `frames` long, is a word of the
    // user's: a dictionary word that is no held sound.
    bool isUsersWord(const char* word, int frames) const;
    PocketSphinxDecoder(ps_decoder_s* decoder, cmd_ln_s* config);
    ps_decoder_s* m_decoder;
    cmd_ln_s* m_config;

    bool m_inUtterance = false;
    std::atomic<std::uint64_t> m_searches { 0 };
    struct Searching;
    void count(size_t samples);
    size_t m_utteranceSamples = 0;
    size_t m_longestUtterance = 0;
    // The normalisation to go back to when the window ends, if one is open.
    std::optional<int> m_cmnAfterWindow;
    // The open window's cepstra, for its mean: a front end of their own.
    struct fe_s* m_meanFrontEnd = nullptr;
    std::vector<float> m_meanSum;
    int m_meanFrames = 0;
    // The voice heard before the window, as a sum over `m_beforeFrames` frames.
    std::vector<float> m_beforeSum;
    int m_beforeFrames = 0;
    CepstralMean m_modelVoice; // the model's own voice, weighing framesHeardBefore frames (see there)
    // Starts an utterance whose cepstral mean is taken over `before` and
    // `opening`, then what hear() adds.
    bool startMean(std::span<const int16_t> opening, const CepstralMean& before);
    // The mean cepstrum the model's live normalisation starts from.
    static CepstralMean modelVoiceOf(const PocketSphinxModel& model);
};
