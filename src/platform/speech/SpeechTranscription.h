#pragma once

#include "platform/speech/SpeechTranscriptionSegment.h"

#include <QList>
#include <QString>

// A recogniser's reading of the audio: the text as it would be written and
// its words, in spoken order.
struct SpeechTranscription {
    QString formattedString;
    QList<SpeechTranscriptionSegment> segments;

    // A transcription of the words joined by single spaces, one segment each.
    struct Word {
        QString text;
        double timestamp = 0;
        double duration = 0;
    };
    static SpeechTranscription fromWords(const QList<Word>& words);

    bool operator==(const SpeechTranscription&) const = default;
};
