#pragma once

#include "core/TranscribedWord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <span>

class FolderClaim;
class FolderFiles;

// The recording of one finished dictation, kept on disk until the
// dictation's text is safe in the library. It has one owner at a time: the
// transcriber makes it when the final pass ends and hands it over with
// SpeechTranscriber::takeRecording(); the store holds it until a save has the
// text on disk and then releases it. A recording that is never released
// stays on disk, and the next start recovers its text (RecordingRecovery).
//
// The recovery folder of a dictation can hold, beside "recording.caf", two
// small notes that a later start reads (see FolderClaim for where they are
// kept when the folder cannot take them):
//   "record"           the id of the history record that holds its text,
//                      whether that text came from a complete transcription,
//                      and, once a save had the record on disk, "saved": a
//                      record noted as saved that the library no longer holds
//                      was deleted by the user, while one not noted as saved
//                      was lost when the run ended before the save;
//   "not-recoverable"  the reason why its text could not be recovered; such a
//                      recording is not tried again;
//   "progress"         how far a recovery of the recording had got when it
//                      was broken off, and the words up to there, for the
//                      next start to go on from there (kept in the folder
//                      alone: a folder that takes no notes starts again).
class KeptRecording {
public:
    // What the "record" note says.
    struct RecordNote {
        QUuid id;
        bool complete = false;
        bool saved = false;
    };
    // What the "progress" note says: the recording as it was then (its size
    // in bytes and when it was last changed, in nanoseconds since the epoch),
    // the place the pass had got to (LongFormFileRecognition::Progress), in
    // seconds too, and the words up to there.
    struct ProgressNote {
        qint64 size = 0;
        qint64 changed = 0;
        qint64 place = 0;
        double seconds = 0;
        QList<TranscribedWord> words;
    };

    // `claim` is the claim on the folder (see FolderClaim), held until the
    // recording is released or destroyed; without one the folder is claimed
    // here, when no one else holds it.
    KeptRecording(QString directory, QString url, bool complete, std::shared_ptr<FolderClaim> claim = nullptr);
    KeptRecording(const KeptRecording&) = delete;
    KeptRecording& operator=(const KeptRecording&) = delete;
    // Leaves the folder as it is.
    ~KeptRecording();

    // The dictation's folder and its "recording.caf".
    const QString& directory() const { return m_directory; }
    const QString& url() const { return m_url; }
    // Whether the text was confirmed complete. The audio of an incomplete
    // text stays for the user after the text is saved.
    bool isComplete() const { return m_complete; }
    // The record whose text it holds, once noted.
    const QUuid& record() const { return m_record; }

    // Notes in the folder that the history record `id` holds the text, before
    // the library is saved: a start after a crash that finds the record in
    // the library then does not make the text a second time. Answers whether
    // the note was written.
    bool noteRecord(const QUuid& id);
    // The record that the folder's note names already.
    void setRecord(const QUuid& id) { m_record = id; }

    // The text is safe: the folder of a complete recording is removed, and an
    // incomplete one stays where it is, its record noted as saved. Answers
    // false when that failed; a complete one that could not be removed is
    // noted as saved instead, where it can be.
    bool release();
    // Where the recording's folder is now: a removal that could not finish
    // leaves it under another name.
    QString location() const;

    // The notes of a recovery folder.
    static std::optional<RecordNote> recordNote(const QString& directory);
    static std::optional<RecordNote> recordNote(const FolderClaim& claim);
    static std::optional<QString> notRecoverableReason(const QString& directory);
    static std::optional<QString> notRecoverableReason(const FolderClaim& claim);
    // The progress note of `claim`'s folder, when it is one that parses.
    static std::optional<ProgressNote> progressNote(const FolderClaim& claim);
    // Replaces it with one that says `progress` (whose words are `words`);
    // answers whether it was written (not when a word's text holds a line
    // break).
    static bool noteProgress(FolderClaim& claim, const ProgressNote& progress, std::span<const TranscribedWord> words);
    // The size and the time of the last change of the file at `url` (a link
    // is not followed) as a progress note gives them, or none.
    static std::optional<std::pair<qint64, qint64>> stampOf(const QString& url);

    // Notes that the recording of `claim` gave no text; answers whether the
    // note was written.
    static bool noteNotRecoverable(FolderClaim& claim, const QString& reason);
    bool noteNotRecoverable(const QString& reason);

    // The "recording.caf" of the dictation folder `directory`.
    static QString recordingIn(const QString& directory);

private:
    bool writeRecordNote(bool saved);

    QString m_directory;
    QString m_url;
    bool m_complete;
    std::shared_ptr<FolderClaim> m_claim;
    QUuid m_record;
    QString m_location;
};
