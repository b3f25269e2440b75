#pragma once

#include "platform/speech/linux/PocketSphinxDecoder.h"
#include "platform/speech/linux/PocketSphinxLexicon.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Decoders of one model, kept for reuse: loading a model takes a third of a
// second and some 90 MB, so a finished task hands its decoder back and the
// next task takes it. At most `maxLoaded` decoders exist at once, which bounds
// the memory: a task that asks for one more waits until another hands one
// back (for up to 20 seconds, then it loads one more all the same).
// Handed-back decoders stay loaded until rest() frees all but `restingIdle` of
// them. The decoders share one dictionary of the words the model's language
// model knows (PocketSphinxLexicon), made before the first decoder is loaded.
// Thread-safe.
class PocketSphinxDecoderPool {
public:
    explicit PocketSphinxDecoderPool(PocketSphinxModel model, int maxLoaded = 2, int restingIdle = 1);

    const PocketSphinxModel& model() const { return m_model; }

    // An idle decoder, or a new one while fewer than `maxLoaded` exist, or
    // else the next one handed back; null when the model cannot be loaded.
    std::unique_ptr<PocketSphinxDecoder> acquire();
    // Hands a decoder back (its utterance, if any, is ended).
    void release(std::unique_ptr<PocketSphinxDecoder> decoder);
    // Loads a decoder unless `spare` are idle or being loaded for no task,
    // or no more may be loaded (call it off the main thread).
    void prepare(int spare = 1);
    // Frees the idle decoders beyond `restingIdle` unless a decoder is in use
    // (call it off the main thread). Answers whether it freed any.
    bool rest();

    // The voice the model's decoders heard last: the mean cepstrum of the
    // latest recordings decoded whole, which the windows of the next one
    // start from (see PocketSphinxWindowFeed); empty until one was decoded.
    PocketSphinxDecoder::CepstralMean voiceHeard() const;
    // Takes the mean cepstrum of a recording decoded whole as the voice heard
    // last. A recording shorter than PocketSphinxDecoder::framesHeardBefore
    // frames is heard together with what was heard before it.
    void hearVoice(const PocketSphinxDecoder::CepstralMean& recording);

    int idleCount() const;
    // Decoders that exist: idle, in use or being loaded.
    int loadedCount() const;
    // Whether no decoder is in use and no more than `restingIdle` are loaded.
    bool isResting() const;
    // Counts every acquire and release: unchanged between two looks means the
    // pool was not used in between.
    std::uint64_t activity() const;

private:
    // Loads a decoder whose place in `m_loaded` is already counted.
    std::unique_ptr<PocketSphinxDecoder> load();
    // The dictionary path the decoders load (the model's own when the
    // lexicon cannot be made).
    QString dictionaryPath();

    PocketSphinxModel m_model;
    int m_maxLoaded;
    int m_restingIdle;
    mutable std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<std::unique_ptr<PocketSphinxDecoder>> m_idle;
    int m_loaded = 0; // idle, in use or being loaded
    int m_inUse = 0; // handed out, or being loaded for a task
    std::uint64_t m_activity = 0;
    PocketSphinxDecoder::CepstralMean m_voice;
    std::once_flag m_lexiconMade;
    std::unique_ptr<PocketSphinxLexicon> m_lexicon;
};
