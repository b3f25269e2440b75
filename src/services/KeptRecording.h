#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

// The recording of one finished dictation, kept on disk until the
// dictation's text is safe in the library. It has one owner at a time: the
// transcriber makes it when the final pass ends and hands it over with
// SpeechTranscriber::takeRecording(); the store holds it until a save has the
// text on disk and then releases it. A recording that is never released
// stays on disk, and the next start recovers its text (RecordingRecovery).
//
// The recovery folder of a dictation can hold, beside "recording.caf", two
// small notes that a later start reads:
//   "record"           the id of the history record that holds its text, and
//                      whether that text came from a complete transcription;
//   "not-recoverable"  the reason why its text could not be recovered; such a
//                      recording is not tried again.
class KeptRecording {
public:
    // What the "record" note says.
    struct RecordNote {
        QUuid id;
        bool complete = false;
    };

    KeptRecording(QString directory, QString url, bool complete);
    KeptRecording(const KeptRecording&) = delete;
    KeptRecording& operator=(const KeptRecording&) = delete;
    // Leaves the folder as it is.
    ~KeptRecording() = default;

    // The dictation's folder and its "recording.caf".
    const QString& directory() const { return m_directory; }
    const QString& url() const { return m_url; }
    // Whether the text was confirmed complete. The audio of an incomplete
    // text stays for the user after the text is saved.
    bool isComplete() const { return m_complete; }

    // Notes in the folder that the history record `id` holds the text, before
    // the library is saved: a start after a crash that finds the record in
    // the library then does not make the text a second time. Answers whether
    // the note was written.
    bool noteRecord(const QUuid& id) const;

    // The text is safe: the folder of a complete recording is removed (answers
    // false when that failed); an incomplete one stays where it is.
    bool release();

    // The notes of a recovery folder.
    static std::optional<RecordNote> recordNote(const QString& directory);
    static std::optional<QString> notRecoverableReason(const QString& directory);
    // Notes that the recording in `directory` gave no text; answers whether
    // the note was written.
    static bool noteNotRecoverable(const QString& directory, const QString& reason);

    // The "recording.caf" of the dictation folder `directory`.
    static QString recordingIn(const QString& directory);

private:
    QString m_directory;
    QString m_url;
    bool m_complete;
};
