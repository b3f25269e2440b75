/*
 * Builds test audio for speech recognition. It reads raw 16-bit recordings, synthesises spoken
 * passages with external tools, and generates named 16 kHz hums, noises, bursts and music, set by
 * RMS level in dBFS and clipped to [-1, 1]. Seeded linear congruential generators make each
 * generated sound the same on every run. It also scores transcripts by word error rate over
 * normalised words, and waits for a condition while running the Qt event loop.
 */
#include "RealSpeechSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

namespace RealSpeech {

namespace {

// Noise of values in [-1, 1), the same for the same seed.
class UniformNoise {
public:
    explicit UniformNoise(uint32_t seed)
        : m_seed(seed)
    {
    }
    double operator()()
    {
        // A 32-bit linear congruential step; the arithmetic wraps modulo 2^32.
        m_seed = m_seed * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^23 span [0, 2), so subtracting 1 gives [-1, 1).
        return double(m_seed >> 8) / double(1u << 23) - 1.0;
    }

private:
    uint32_t m_seed;
};

// A tune plucked on a string (Karplus-Strong), 16 kHz: for each pitch, a
// burst of `noise` (values in [-1, 1)) ringing at that pitch for
// `noteSeconds`.
QList<float> plucked(const QList<double>& pitches, double noteSeconds, const std::function<double()>& noise)
{
    constexpr double rate = 16000;
    QList<float> tune;
    for (const double pitch : pitches) {
        // The delay line's length sets the pitch and is truncated: 220 Hz at 16 kHz gives 72
        // samples, so the note sounds near 222 Hz.
        std::vector<double> string(size_t(rate / pitch));
        for (double& value : string)
            value = noise();
        for (qsizetype i = 0; i < qsizetype(noteSeconds * rate); ++i) {
            const size_t at = size_t(i) % string.size();
            tune.append(float(string[at]));
            // Averaging each sample with its neighbour and damping by 0.996 makes the high
            // partials die first; the new value is read again one period later.
            string[at] = 0.996 * 0.5 * (string[at] + string[(at + 1) % string.size()]);
        }
    }
    return tune;
}

// `seconds` of a tone whose pitch is `pitch` at each time, with the levels
// of its harmonics, a vibrato of `vibrato` (a fraction of the pitch) and
// soft edges, 16 kHz.
QList<float> tone(double seconds, const std::function<double(double)>& pitch, const QList<double>& harmonics,
    double vibrato = 0)
{
    constexpr double rate = 16000;
    QList<float> samples(qsizetype(seconds * rate));
    double phase = 0;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        // Phase accumulates, so a changing pitch stays continuous; the vibrato swings the pitch by
        // ±vibrato at 5.5 Hz.
        phase += 2 * M_PI * pitch(t) * (1 + vibrato * std::sin(2 * M_PI * 5.5 * t)) / rate;
        double value = 0;
        for (qsizetype h = 0; h < harmonics.size(); ++h)
            value += harmonics[h] * std::sin(double(h + 1) * phase);
        // Fades in over 30 ms and out over the last 50 ms: at t = 0.015 s the gain is 0.5.
        samples[i] = float(value * std::min({ 1.0, t / 0.03, (seconds - t) / 0.05 }));
    }
    return samples;
}

// Chords of `harmonics` harmonics each, `seconds` each, struck and dying
// away at `decay` (none: held); `stretch` sharpens the upper harmonics as a
// piano's string does. 16 kHz.
QList<float> notes(const QList<QList<double>>& chords, double seconds, double decay, double stretch, int harmonics)
{
    constexpr double rate = 16000;
    QList<float> samples;
    for (const QList<double>& chord : chords) {
        for (qsizetype i = 0; i < qsizetype(seconds * rate); ++i) {
            const double t = double(i) / rate;
            double value = 0;
            for (const double pitch : chord) {
                for (int h = 1; h <= harmonics; ++h)
                    value += std::sin(2 * M_PI * pitch * h * std::sqrt(1 + stretch * h * h) * t) / h;
            }
            // The attack rises over 5 ms, since t·200 reaches 1 at 0.005 s, and then decays as
            // exp(-decay·t). Dividing by the chord's size keeps a three-note chord near one note's
            // level.
            samples.append(float(std::min(1.0, t * 200) * std::exp(-decay * t) * value / double(chord.size())));
        }
    }
    return samples;
}

// `samples` repeated to `count` samples.
QList<float> looped(const QList<float>& samples, qsizetype count)
{
    QList<float> out;
    out.reserve(count);
    // Empty input gives an empty result rather than looping; the last copy is cut to fill exactly
    // `count`.
    while (out.size() < count && !samples.isEmpty())
        out += samples.first(std::min(samples.size(), count - out.size()));
    return out;
}

} // namespace

QString testDataPath(const QString& relative)
{
    // A fixed system location; nothing checks that the file exists.
    return QDir(QStringLiteral("/usr/share/pocketsphinx/test/data")).filePath(relative);
}

QList<float> readRaw16(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto* values = reinterpret_cast<const qint16*>(bytes.constData());
    // Halving drops an odd trailing byte.
    QList<float> samples(bytes.size() / 2);
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = float(values[i]) / 32768.0f;
    return samples;
}

QString synthesise(const QString& text, const QString& directory, const QString& name)
{
    const QString text2wave = QStandardPaths::findExecutable(QStringLiteral("text2wave"));
    const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    // An empty path means a tool was not found or a step failed.
    if (text2wave.isEmpty() || sox.isEmpty())
        return {};
    const QString raw = QDir(directory).filePath(name + QStringLiteral("-voice.wav"));
    const QString out = QDir(directory).filePath(name + QStringLiteral(".wav"));
    QProcess speak;
    speak.start(text2wave,
        { QStringLiteral("-eval"), QStringLiteral("(voice_cmu_us_slt_arctic_hts)"), QStringLiteral("-o"), raw });
    // The text goes to the tool's standard input; closing the channel ends that input.
    speak.write(text.toUtf8());
    speak.closeWriteChannel();
    if (!speak.waitForFinished(120'000) || speak.exitCode() != 0)
        return {};
    QProcess convert;
    // Repeatable dither: the same passage gives the same samples every run.
    convert.start(sox,
        { QStringLiteral("-R"), raw, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"), QStringLiteral("1"),
            QStringLiteral("-b"), QStringLiteral("16"), out });
    // The intermediate voice file stays in `directory` beside the result.
    if (!convert.waitForFinished(60'000) || convert.exitCode() != 0)
        return {};
    return out;
}

QList<float> pinkNoise(qsizetype count, double dbfs, uint32_t seed)
{
    // White noise (a sum of uniform draws) through Paul Kellet's pink filter.
    QList<float> noise(count);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    double energy = 0;
    for (float& sample : noise) {
        double white = 0;
        // Four uniform draws in [-0.5, 0.5) sum to roughly Gaussian white noise in (-2, 2).
        for (int i = 0; i < 4; ++i) {
            seed = seed * 1664525u + 1013904223u;
            white += double(seed >> 8) / double(1u << 24) - 0.5;
        }
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        // b6 is added before it is updated, so it holds the previous sample's white term.
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        b6 = white * 0.115926;
        sample = float(pink);
        energy += pink * pink;
    }
    // Scales to an RMS level, so -20 dBFS gives RMS 0.1 because 10^(-20/20) = 0.1. Empty or silent
    // noise gets scale 0.
    const double scale = count > 0 && energy > 0 ? std::pow(10.0, dbfs / 20.0) / std::sqrt(energy / double(count)) : 0;
    for (float& sample : noise)
        sample = float(sample * scale);
    return noise;
}

QList<float> mixed(QList<float> speech, const QList<float>& noise)
{
    // Only the overlap is mixed: the rest of the speech is kept, extra noise is dropped, and sums
    // are clipped to [-1, 1].
    for (qsizetype i = 0; i < std::min(speech.size(), noise.size()); ++i)
        speech[i] = std::clamp(speech[i] + noise[i], -1.0f, 1.0f);
    return speech;
}

QList<float> atLevel(QList<float> samples, double dbfs)
{
    double energy = 0;
    for (const float sample : samples)
        energy += double(sample) * sample;
    // Empty or silent input comes back unchanged, which avoids dividing by zero.
    if (samples.isEmpty() || energy <= 0)
        return samples;
    // Example: an RMS of 0.5 brought to -20 dBFS gives a scale of 0.1 / 0.5 = 0.2. Nothing here
    // clips the result.
    const double scale = std::pow(10.0, dbfs / 20.0) / std::sqrt(energy / double(samples.size()));
    for (float& sample : samples)
        sample = float(sample * scale);
    return samples;
}

QList<Sound> soundsWithoutVoice(double seconds)
{
    const auto count = qsizetype(seconds * 16000);
    // Mains hum with harmonics 1, 2, 3 and 5; the weights sum to 0.98, so the peak stays under 1.
    const auto hum = [count](double mains) {
        QList<float> samples(count);
        for (qsizetype i = 0; i < count; ++i) {
            const double t = double(i) / 16000 * 2 * M_PI * mains;
            samples[i] = float(0.5 * std::sin(t) + 0.25 * std::sin(2 * t) + 0.15 * std::sin(3 * t)
                + 0.08 * std::sin(5 * t));
        }
        return samples;
    };
    QList<float> white(count);
    // Uniform in [-1, 1) by the same step as UniformNoise, with its own seed.
    uint32_t seed = 5;
    for (float& sample : white) {
        seed = seed * 1664525u + 1013904223u;
        sample = float(double(seed >> 8) / double(1u << 23) - 1.0);
    }
    QList<float> pink = pinkNoise(count, -6, 9); // peaks beyond full scale, clipped
    for (float& sample : pink)
        sample = std::clamp(sample, -1.0f, 1.0f);
    QList<float> clicks = pinkNoise(count, -60, 7);
    // Every half second (8000 samples), a 2 ms run of 32 samples alternates ±0.9 over the -60 dBFS
    // floor.
    for (qsizetype at = 0; at < count; at += 8000) {
        for (qsizetype i = at; i < std::min(count, at + 32); ++i)
            clicks[i] = (i - at) % 2 ? -0.9f : 0.9f;
    }
    return {
        { "DC offset", QList<float>(count, 0.3f) },
        { "50 Hz hum", hum(50) },
        { "60 Hz hum", hum(60) },
        { "white noise", white },
        { "pink noise", pink },
        { "clicks", clicks },
    };
}

QList<Sound> soundsThatComeAndGo(double seconds)
{
    const auto count = qsizetype(seconds * 16000);
    // One generator feeds every burst below in order, so reordering or resizing a sound changes
    // the samples of those after it.
    UniformNoise uniform(17);
    // Adds `length` samples at `at`: noise through a one-pole low pass (the
    // lower `smoothing`, the duller), shaped by `envelope` over 0..1.
    const auto burst = [&](QList<float>& samples, qsizetype at, qsizetype length, double smoothing, double peak,
                           const std::function<double(double)>& envelope) {
        double low = 0;
        // Stops at the end of `samples`, so a burst near the end is cut short.
        for (qsizetype i = 0; i < length && at + i < samples.size(); ++i) {
            // One-pole low pass: `low` moves a `smoothing` fraction of the way toward each new
            // draw.
            low += smoothing * (uniform() - low);
            // Dividing by sqrt(smoothing) roughly makes up the level lost to heavier smoothing.
            samples[at + i] += float(peak * envelope(double(i) / double(length)) * low / std::sqrt(smoothing));
        }
    };
    QList<float> slams = pinkNoise(count, -60, 21);
    // A slam every 2.5 s (40000 samples), starting at 0.5 s.
    for (qsizetype at = 8000; at < count; at += 40000) {
        // A dull thud, then the door's ringing dying away over half a second.
        burst(slams, at, 1600, 0.05, 0.9, [](double t) { return std::exp(-8 * t); });
        // A 180 Hz ring with a 0.1 s time constant (1600 samples).
        for (qsizetype i = 0; i < 8000 && at + i < count; ++i)
            slams[at + i] += float(0.3 * std::exp(-double(i) / 1600) * std::sin(2 * M_PI * 180 * i / 16000.0));
    }
    QList<float> typing = pinkNoise(count, -60, 22);
    for (qsizetype at = 4000; at < count;) {
        // Each key a sharp clack of a few milliseconds and its rattle, five to ten keys a second.
        burst(typing, at, 480, 0.6, 0.5, [](double t) { return std::exp(-12 * t); });
        // Gaps of 1600 to 3200 samples, since (uniform() + 1) · 800 lies in [0, 1600).
        at += 1600 + qsizetype((uniform() + 1) * 800);
    }
    QList<float> coughs = pinkNoise(count, -60, 23);
    // A cough every 2 s, its second burst starting 0.4 s after the first.
    for (qsizetype at = 8000; at < count; at += 32000) {
        // Two bursts of breath noise, each with a sharp onset.
        burst(coughs, at, 4800, 0.3, 0.6, [](double t) { return std::min(1.0, t * 20) * std::exp(-4 * t); });
        burst(coughs, at + 6400, 4000, 0.3, 0.4, [](double t) { return std::min(1.0, t * 20) * std::exp(-5 * t); });
    }
    QList<float> music = pinkNoise(count, -60, 24);
    const double tune[] = { 261.6, 329.6, 392.0, 523.3, 392.0, 329.6, 293.7, 349.2 };
    // A note every quarter second (4000 samples), cycling the eight pitches. Each note restarts
    // its own time, so its attack rises over 20 ms before it decays.
    for (qsizetype note = 0; note * 4000 < count; ++note) {
        const double pitch = tune[note % 8];
        for (qsizetype i = 0; i < 4000 && note * 4000 + i < count; ++i) {
            const double t = double(i) / 16000;
            const double level = 0.25 * std::min(1.0, t * 50) * std::exp(-3 * t);
            double tone = 0;
            for (int harmonic = 1; harmonic <= 4; ++harmonic)
                tone += std::sin(2 * M_PI * pitch * harmonic * t) / harmonic;
            music[note * 4000 + i] += float(level * tone);
        }
    }
    // Clips after mixing, since bursts added to the floor can pass full scale.
    for (QList<float>* samples : { &slams, &typing, &coughs, &music }) {
        for (float& sample : *samples)
            sample = std::clamp(sample, -1.0f, 1.0f);
    }
    return {
        { "door slams", slams },
        { "keyboard clatter", typing },
        { "coughs", coughs },
        { "music", music },
    };
}

QList<Sound> soundsBesideSpeech()
{
    constexpr double rate = 16000;
    // The order of the draws below fixes every sound's samples, so adding or moving a draw changes
    // the later sounds.
    UniformNoise uniform(31);
    // Noise through a one-pole low pass (the lower `smoothing`, the duller),
    // shaped by `envelope` over 0..1.
    const auto burst = [&](qsizetype length, double smoothing, const std::function<double(double)>& envelope) {
        QList<float> samples(length);
        double low = 0;
        for (qsizetype i = 0; i < length; ++i) {
            low += smoothing * (uniform() - low);
            samples[i] = float(envelope(double(i) / double(length)) * low / std::sqrt(smoothing));
        }
        return samples;
    };
    QList<float> cough = burst(4800, 0.3, [](double t) { return std::min(1.0, t * 20) * std::exp(-4 * t); });
    // A 0.1 s pause between the two breath bursts.
    cough += QList<float>(1600, 0.0f);
    cough += burst(4000, 0.3, [](double t) { return 0.7 * std::min(1.0, t * 20) * std::exp(-5 * t); });
    QList<float> slam = burst(1600, 0.05, [](double t) { return 0.9 * std::exp(-8 * t); });
    // Padding with zeros to half a second leaves room for the ring added next.
    slam.resize(8000);
    for (qsizetype i = 0; i < slam.size(); ++i)
        slam[i] += float(0.3 * std::exp(-double(i) / 1600) * std::sin(2 * M_PI * 180 * double(i) / rate));
    const QList<double> notes { 261.6, 329.6, 392.0, 523.3, 392.0, 329.6, 293.7, 349.2 };
    // Twelve notes: the eight, then the first four again. std::ref makes plucked() draw from this
    // generator, so its state carries on into the keys below.
    const QList<float> tune = plucked(notes + notes.first(4), 0.25, std::ref(uniform));
    QList<float> keys(qsizetype(2 * rate), 0.0f);
    // Stops while a full 480-sample clack still fits, so the writes below stay within the two
    // seconds.
    for (qsizetype at = 1000; at + 480 < keys.size(); at += 1600 + qsizetype((uniform() + 1) * 800)) {
        const QList<float> clack = burst(480, 0.6, [](double t) { return 0.5 * std::exp(-12 * t); });
        for (qsizetype i = 0; i < clack.size(); ++i)
            keys[at + i] += clack[i];
    }
    // The slam and keys keep their built level; the others are set by RMS.
    QList<Sound> sounds {
        { "110 Hz hum", atLevel(tone(0.9, [](double) { return 110.0; }, { 1, 0.5, 0.3, 0.15 }), -25) },
        { "hummed tone", atLevel(tone(0.9, [](double) { return 190.0; }, { 1, 0.6, 0.35, 0.2, 0.1, 0.05 }, 0.02), -25) },
        { "hmm", atLevel(tone(0.7, [](double t) { return 150 - 40 * t; }, { 1, 0.7, 0.4, 0.25, 0.15, 0.1, 0.05 }, 0.01), -25) },
        { "cough", atLevel(cough, -22) },
        { "door slam", slam },
        { "beep", atLevel(tone(0.6, [](double) { return 1000.0; }, { 1 }), -20) },
        { "plucked tune", atLevel(tune, -24) },
        { "keys", keys },
    };
    for (Sound& sound : sounds) {
        for (float& sample : sound.samples)
            sample = std::clamp(sample, -1.0f, 1.0f);
    }
    return sounds;
}

QList<Sound> pitchedSoundsWithoutVoice()
{
    constexpr double rate = 16000;
    // Like the sounds above, the samples depend on the order of draws from this generator.
    UniformNoise uniform(41);
    // A mode in which a door rings: its pitch in Hz, and how fast it dies
    // away (a time constant in seconds).
    struct Mode {
        double ring;
        double decay;
    };
    // A dull thud of noise, then the door ringing in each of `modes`.
    const auto slam = [&](const QList<Mode>& modes, double smoothing) {
        // Each slam lasts one second, with a noise thud in its first 0.1 s.
        QList<float> samples(qsizetype(rate), 0.0f);
        double low = 0;
        for (qsizetype i = 0; i < 1600; ++i) {
            low += smoothing * (uniform() - low);
            samples[i] += float(0.9 * std::exp(-8.0 * double(i) / 1600) * low / std::sqrt(smoothing));
        }
        for (const Mode& mode : modes) {
            for (qsizetype i = 0; i < samples.size(); ++i) {
                // Each mode starts at amplitude 0.3 and decays with a time constant of `decay`
                // seconds: 0.05 s falls to about 1/e after 800 samples.
                samples[i] += float(0.3 * std::exp(-double(i) / (mode.decay * rate))
                    * std::sin(2 * M_PI * mode.ring * double(i) / rate));
            }
        }
        return samples;
    };
    // Twelve notes of 0.3 s, 3.6 s in all.
    const QList<float> tune
        = plucked({ 110.0, 146.8, 164.8, 196.0, 220.0, 196.0, 164.8, 146.8, 130.8, 110.0, 98.0, 110.0 }, 0.3, std::ref(uniform));
    // Five seconds at 120 beats a minute.
    QList<float> pop(qsizetype(5 * rate), 0.0f);
    const double bass[] = { 55, 55, 73.4, 82.4, 65.4, 65.4, 73.4, 49 };
    const double lead[] = { 330, 392, 440, 392, 330, 294, 262, 294 };
    for (qsizetype i = 0; i < pop.size(); ++i) {
        const double t = double(i) / rate;
        // A beat every half second.
        const int beat = int(t / 0.5);
        const double sinceBeat = t - beat * 0.5;
        // A kick: a decaying sine whose frequency term falls from 150 toward 50 Hz just after each
        // beat.
        double value = 0.8 * std::exp(-sinceBeat * 20) * std::sin(2 * M_PI * (50 + 100 * std::exp(-sinceBeat * 30)) * sinceBeat);
        // A noise snare on every second beat.
        if (beat % 2 == 1)
            value += 0.4 * std::exp(-sinceBeat * 25) * uniform();
        // A noise tick every quarter second.
        value += 0.1 * std::exp(-std::fmod(t, 0.25) * 80) * uniform();
        const double low = bass[beat % 8];
        // A sawtooth bass: fmod(t·f, 1) rises from 0 to 1 each cycle and is mapped to [-1, 1]; a
        // new bass note comes each beat, cycling eight.
        value += 0.25 * (2 * std::fmod(t * low, 1.0) - 1) * std::exp(-sinceBeat * 3);
        const double high = lead[int(t / 0.25) % 8];
        // The lead uses odd harmonics 1, 3 and 5 at 1, 1/3 and 1/5, a rough square wave whose note
        // changes every quarter second.
        value += 0.15 * (std::sin(2 * M_PI * high * t) + std::sin(6 * M_PI * high * t) / 3 + std::sin(10 * M_PI * high * t) / 5);
        pop[i] = float(value);
    }
    QList<Sound> sounds {
        { "slam ringing low and short", slam({ { 120, 0.05 } }, 0.05) },
        { "slam ringing high and long", slam({ { 250, 0.2 } }, 0.1) },
        { "three slams", slam({ { 180, 0.1 } }, 0.05) + slam({ { 150, 0.15 } }, 0.05) + slam({ { 300, 0.08 } }, 0.2) },
        { "slam ringing in two modes", slam({ { 90, 0.4 }, { 230, 0.2 } }, 0.05) },
        { "tune plucked low", atLevel(tune, -22) },
        { "chords", atLevel(notes({ { 261.6, 329.6, 392 }, { 349.2, 440, 523.3 }, { 392, 493.9, 587.3 }, { 261.6, 329.6, 392 } }, 0.8, 1.5, 0, 5), -22) },
        { "piano", atLevel(notes({ { 110 }, { 130.8 }, { 146.8 }, { 164.8 }, { 196 }, { 220 }, { 196 }, { 164.8 }, { 146.8 }, { 130.8 } }, 0.35, 4, 0.0004, 8), -22) },
        { "pop music", atLevel(pop, -22) },
    };
    for (Sound& sound : sounds) {
        for (float& sample : sound.samples)
            sample = std::clamp(sample, -1.0f, 1.0f);
    }
    return sounds;
}

QList<Sound> soundsUnderSpeech(double seconds)
{
    const auto count = qsizetype(seconds * 16000);
    QList<Sound> sounds {
        { "110 Hz hum", tone(seconds + 0.1, [](double) { return 110.0; }, { 1, 0.5, 0.3, 0.15 }).mid(800, count) },
        { "held chord", notes({ { 261.6, 329.6, 392 } }, seconds, 0, 0, 5) },
    };
    for (const Sound& music : pitchedSoundsWithoutVoice()) {
        // The names must match those given in pitchedSoundsWithoutVoice(); the matching sounds are
        // looped to the requested length.
        if (QLatin1String(music.name) == "chords" || QLatin1String(music.name) == "pop music")
            sounds.append({ music.name, looped(music.samples, count) });
    }
    for (Sound& sound : sounds)
        sound.samples = atLevel(sound.samples, -25);
    return sounds;
}

QStringList normalisedWords(const QString& text)
{
    static const QRegularExpression nonWord(QStringLiteral("[^a-z0-9' ]"));
    // Lower-cases the text, turns anything but ASCII letters, digits, apostrophes and spaces into
    // a space, then splits. For example, "Hello, Mr. Jones!" becomes hello, mister, jones.
    QStringList words
        = text.toLower().replace(nonWord, QStringLiteral(" ")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words) {
        if (word == QLatin1String("mr"))
            word = QStringLiteral("mister");
    }
    return words;
}

double wordErrorRate(const QString& reference, const QString& hypothesis)
{
    const QStringList ref = normalisedWords(reference);
    const QStringList hyp = normalisedWords(hypothesis);
    // An empty reference scores 0 against an empty hypothesis and 1 against anything else.
    if (ref.isEmpty())
        return hyp.isEmpty() ? 0.0 : 1.0;
    // Levenshtein distance over words with two rolling rows: previous[j] is the cost of turning
    // the first i-1 reference words into the first j hypothesis words.
    QList<int> previous(hyp.size() + 1);
    for (qsizetype j = 0; j <= hyp.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= ref.size(); ++i) {
        QList<int> current(hyp.size() + 1);
        current[0] = int(i);
        for (qsizetype j = 1; j <= hyp.size(); ++j) {
            const int substitution = previous[j - 1] + (ref[i - 1] == hyp[j - 1] ? 0 : 1);
            current[j] = std::min({ substitution, previous[j] + 1, current[j - 1] + 1 });
        }
        previous = current;
    }
    // Errors are divided by the reference length and can exceed 1: "a b" against "x y z" costs 3,
    // which gives 1.5.
    return double(previous[hyp.size()]) / double(ref.size());
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    // A condition that is already true returns at once, without running a loop.
    if (done())
        return true;
    // The loop blocks in the event dispatcher between events; a short poll
    // looks at work finishing on other threads.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Checks every 20 ms.
    poll.start(20);
    deadline.start(timeout);
    loop.exec();
    // Checks once more, so a condition that comes true just at the deadline still counts.
    return done();
}

} // namespace RealSpeech
