/*
 * Joins the words into one formatted string with single spaces, and records each word's position
 * and length in that string as a segment alongside its timing.
 */
#include "platform/speech/SpeechTranscription.h"

SpeechTranscription SpeechTranscription::fromWords(const QList<Word>& words)
{
    SpeechTranscription transcription;
    for (const Word& word : words) {
        if (!transcription.formattedString.isEmpty())
            transcription.formattedString += QLatin1Char(' ');
        // The location is the text's length after the separating space, so for "hi" then "you" the
        // second segment starts at 3 with length 3.
        transcription.segments.append(
            { word.text, transcription.formattedString.size(), word.text.size(), word.timestamp, word.duration });
        transcription.formattedString += word.text;
    }
    return transcription;
}
