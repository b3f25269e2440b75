#pragma once

#include "platform/speech/linux/PocketSphinxDecoder.h"
#include "platform/speech/linux/PocketSphinxLexicon.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// Decoders of one model, kept for reuse: loading a model takes a third of a
// second and some 80 MB, so a finished task hands its decoder back and the
// next task takes it. At most `maxLoaded` decoders exist at once, which bounds
// the memory: a task that asks for one more waits until another hands one
// back, for as long as the decoders handed out search their audio (a window
// may take long on a busy machine); should none of them search for 20
// seconds (their holders all waiting on something), it loads one more all
// the same rather than wait for ever.
// Handed-back decoders stay loaded until rest() frees all but `restingIdle` of
// them. A decoder's search tables grow with the longest utterance it has
// decoded (by some 10 to 35 MB for 30 seconds, the more the noisier the
// audio) and never shrink: rest() also frees a decoder that has decoded an
// utterance of `grownSeconds` or more, and loads a new one in its place when
// fewer than `restingIdle` would stay. The decoders share one dictionary of
// the words the model's language model knows (PocketSphinxLexicon), made
// before the first decoder is loaded. Thread-safe.
class PocketSphinxDecoderPool {
public:
    static constexpr double defaultGrownSeconds = 10.0;
    explicit PocketSphinxDecoderPool(
        PocketSphinxModel model, int maxLoaded = 2, int restingIdle = 1, double grownSeconds = defaultGrownSeconds);

    const PocketSphinxModel& model() const { return m_model; }

    // Decoders of the same model that search twice (see
    // PocketSphinxDecoder::create()), for the windows searched again
    // (PocketSphinxWindows::searchedAgain()): one at a time, loaded when one
    // is asked for and freed when this pool rests. They load this pool's
    // dictionary. A pool of them has none of its own.
    PocketSphinxDecoderPool* secondSearches() const { return m_secondSearches.get(); }

    // A decoder lent by the pool: it goes back when the lease is handed back
    // (release()), freed (discard()) or dropped. A lease dropped with its
    // decoder (its holder left by an exception) frees the decoder as
    // discard() does: what it was doing is not known. The pool outlives its
    // leases. Move-only; one thread uses it at a time.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept
            : m_pool(std::exchange(other.m_pool, nullptr))
            , m_decoder(std::move(other.m_decoder))
        {
        }
        Lease& operator=(Lease&& other) noexcept
        {
            if (this != &other) {
                end();
                m_pool = std::exchange(other.m_pool, nullptr);
                m_decoder = std::move(other.m_decoder);
            }
            return *this;
        }
        ~Lease() { end(); }

        explicit operator bool() const { return bool(m_decoder); }
        PocketSphinxDecoder* get() const { return m_decoder.get(); }
        PocketSphinxDecoder* operator->() const { return m_decoder.get(); }
        PocketSphinxDecoder& operator*() const { return *m_decoder; }

    private:
        friend class PocketSphinxDecoderPool;
        Lease(PocketSphinxDecoderPool* pool, std::unique_ptr<PocketSphinxDecoder> decoder)
            : m_pool(pool)
            , m_decoder(std::move(decoder))
        {
        }
        void end();

        PocketSphinxDecoderPool* m_pool = nullptr;
        std::unique_ptr<PocketSphinxDecoder> m_decoder;
    };

    // An idle decoder (the least grown), or a new one while fewer than
    // `maxLoaded` exist, or else the next one handed back (see above); an
    // empty lease when the model cannot be loaded.
    Lease acquire();
    // How long acquire() waits for a decoder handed out that does not search
    // before it loads one beyond the limit (20 seconds unless set).
    void setLongestWait(std::chrono::milliseconds wait);
    // Hands a lease's decoder back to the pool that lent it (its utterance,
    // if any, is ended).
    static void release(Lease lease);
    // Frees a lease's decoder, whose utterance is not wanted.
    static void discard(Lease lease);
    // Frees the most grown idle decoder unless it is the only one loaded,
    // then loads a decoder unless `spare` are idle or being loaded for no
    // task, or no more may be loaded (call it off the main thread).
    void prepare(int spare = 1);
    // Unless a decoder is in use (the second searches' are kept then too):
    // frees the grown idle decoders and those beyond `restingIdle` (the least
    // grown stay), then loads new ones in place of grown ones freed while
    // fewer than `restingIdle` are left (call it off the main thread).
    // Answers whether it freed any. Unless `renewGrown`, it frees only what
    // needs no new decoder in its place: the decoders beyond `restingIdle`
    // (the most grown go), and none of the resting ones however grown (the
    // next task takes one at once, rather than wait while a new one loads).
    bool rest(bool renewGrown = true);

    // The most decoders that exist at once (see acquire()).
    int loadLimit() const { return m_maxLoaded; }
    int idleCount() const;
    // Decoders that exist: idle, in use or being loaded.
    int loadedCount() const;
    // Whether no decoder is in use, no more than `restingIdle` are loaded and
    // none of them has grown, here and among the second searches.
    bool isResting() const;
    // Counts every acquire and release, the second searches' too: unchanged
    // between two looks means the pool was not used in between.
    std::uint64_t activity() const;

private:
    // The pool of the second searches of `first`.
    explicit PocketSphinxDecoderPool(PocketSphinxDecoderPool& first);
    // What release() and discard() do with the decoder of a lease of this pool.
    void takeBack(std::unique_ptr<PocketSphinxDecoder> decoder);
    void unload(std::unique_ptr<PocketSphinxDecoder> decoder);
    // Loads a decoder whose place in `m_loaded` is already counted.
    std::unique_ptr<PocketSphinxDecoder> load();
    // The dictionary path the decoders load (the model's own when the
    // lexicon cannot be made).
    QString dictionaryPath();
    bool grown(const PocketSphinxDecoder& decoder) const;
    // How much the decoders handed out have searched (see
    // PocketSphinxDecoder::searches()), or none while one searches.
    std::optional<std::uint64_t> searchesOfLent() const;

    PocketSphinxModel m_model;
    int m_maxLoaded;
    int m_restingIdle;
    double m_grownSeconds;
    mutable std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<std::unique_ptr<PocketSphinxDecoder>> m_idle;
    std::vector<const PocketSphinxDecoder*> m_lent; // held by the leases out
    std::chrono::milliseconds m_longestWait;
    int m_loaded = 0; // idle, in use or being loaded
    int m_inUse = 0; // handed out, or being loaded for a task
    std::uint64_t m_activity = 0;
    std::once_flag m_lexiconMade;
    std::unique_ptr<PocketSphinxLexicon> m_lexicon;
    bool m_twice = false; // its decoders search twice
    PocketSphinxDecoderPool* m_dictionaryOf = nullptr; // the pool whose dictionary they load, if another
    std::unique_ptr<PocketSphinxDecoderPool> m_secondSearches;
};
