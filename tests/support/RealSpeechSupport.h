#pragma once

#include "platform/audio/AudioPCMBuffer.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

// Helpers of the tests over the real backends: the speech test data, word
// error rates, and waiting for real work to finish.
namespace RealSpeech {

// PocketSphinx's own test recordings.
QString testDataPath(const QString& relative);
// A headerless 16 kHz mono 16-bit file as float samples.
QList<float> readRaw16(const QString& path);
// Speaks `text` with festival's US English voice into a 16 kHz mono WAV file
// in `directory`; empty when the tools are missing.
QString synthesise(const QString& text, const QString& directory, const QString& name);

// `count` samples of pink noise (the hiss of a real microphone) whose level
// is `dbfs` decibels below full scale (root mean square); the same for the
// same seed.
QList<float> pinkNoise(qsizetype count, double dbfs, uint32_t seed = 1);
// `speech` with `noise` added under it, sample by sample.
QList<float> mixed(QList<float> speech, const QList<float>& noise);
// `samples` scaled to `dbfs` decibels below full scale (root mean square).
QList<float> atLevel(QList<float> samples, double dbfs);

// Sound without a voice that a microphone may give, 16 kHz.
struct Sound {
    const char* name;
    QList<float> samples;
};
// `seconds` of each: a steady DC offset, mains hum of 50 and of 60 Hz with
// its harmonics, white and pink noise at full scale, and clicks over a
// faint hiss.
QList<Sound> soundsWithoutVoice(double seconds);
// `seconds` of each, over a faint room hiss: sounds that come and go as a
// voice does but are none: door slams (a thud and its ringing), keyboard
// clatter, coughs (bursts of breath noise), and music (a tune of notes with
// their harmonics).
QList<Sound> soundsThatComeAndGo(double seconds);

// Short sounds of a room that are no speech, 16 kHz, each at its own level
// with no hiss of its own: a 110 Hz hum, a hummed tone, a "hmm", a cough, a
// door slam, a beep, a tune plucked on a string and the clatter of keys.
QList<Sound> soundsBesideSpeech();
// Pitched sounds of a room that are no speech, 16 kHz, each at its own level
// with no hiss of its own, one to five seconds: door slams whose ringing
// dies away fast and slowly, at a low and a high pitch, and in two modes at
// once (90 and 230 Hz); a tune plucked low; a chord progression; a piano's
// notes (stretched harmonics, struck and dying away); and pop music with a
// beat (kick drum, snare, hi-hat, a bass line and a lead).
QList<Sound> pitchedSoundsWithoutVoice();

// `seconds` of each of the sounds that may go on under a dictation, 16 kHz,
// at -25 dBFS with no hiss of its own: a 110 Hz hum with its harmonics, a
// chord held, chords that change and pop music with a beat.
QList<Sound> soundsUnderSpeech(double seconds);

// Lower case, apostrophes kept, other punctuation dropped, "mr" as "mister".
QStringList normalisedWords(const QString& text);
// Word-level edit distance divided by the reference's word count.
double wordErrorRate(const QString& reference, const QString& hypothesis);

// Runs the event loop until `done` answers true or the timeout passes;
// answers `done()`. Waits on events, never sleeps.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(60));

} // namespace RealSpeech
