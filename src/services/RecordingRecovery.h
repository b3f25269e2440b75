#pragma once

#include "core/CancellationToken.h"
#include "platform/Platform.h"
#include "platform/files/PosixFolderFiles.h"
#include "services/KeptRecording.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

// Turns the recordings that earlier runs left in the recovery area back into
// text: the dictations interrupted by a crash, a kill or a quit, and those
// whose text never reached the library.
//
// Each folder directly inside the recovery root that is named by a UUID is
// one dictation (see KeptRecording for its notes):
// - marked not recoverable: left as it is and named among `unrecoverable`;
// - noted as the record of a complete text that the library holds, or held
//   once (noted as saved): removed, its text was safe;
// - noted as the record of an incomplete text: left for the user; when the
//   library holds the record it is named among `kept`, and noted as saved;
//   when the user deleted the record, it stays deleted;
// - among the library's folders of deleted records: its record was deleted,
//   whatever its notes say (one that a failed write left unnoted or not
//   noted as saved): removed when noted complete, else left for the user;
// - otherwise (also when the run ended before the save of its noted record)
//   its "recording.caf" is transcribed with the whole-file pass.
//   A text becomes one of `recovered`, whose KeptRecording the caller
//   releases once the text is saved. A recording that cannot be read, whose
//   header gives a rate or a channel count that no recording has
//   (AudioFormat::isRecordable()), whose pass fails or that gives no words
//   is marked not recoverable, with the reason, so that it is not tried
//   again on every start. When the pass is not possible (the
//   language's model is not installed) the recording stays for a later start.
// Folders without a recording, and folders that another running copy of the
// application has claimed (FolderClaim), are left alone. So is anything that
// is a symbolic link, and every folder that holds one: what a link points to
// is never read, written or removed; the log names it. Nothing is pasted or
// copied.
namespace RecordingRecovery {

struct Recovered {
    QString text; // as recognised, not cleaned up
    QDateTime recordedAt; // when the recording was last written to
    double duration = 0; // seconds
    std::unique_ptr<KeptRecording> recording;
};
struct Outcome {
    std::vector<Recovered> recovered; // oldest first
    QStringList unrecoverable; // the "recording.caf" paths, oldest first
    // The kept audio of incomplete texts that the library holds.
    struct Kept {
        QUuid record;
        QString url;
    };
    std::vector<Kept> kept;
};

// The dictation folders in `recoveryRoot` as they are now, oldest
// recording first. Taken at start-up, before any dictation of this run; it
// first clears what removals cut short by a crash left behind.
QStringList dictationFolders(const QString& recoveryRoot, FolderFiles& files = PosixFolderFiles::shared());

// How far the transcription of a recording has got: `done` of its
// `duration` seconds; called with 0 as it starts.
using Progress = std::function<void(double done, double duration)>;

// Deals with `folders` as described above, one after another. `savedRecords`
// are the ids of the records in the library. A cancellation ends the work
// at once; what was not dealt with stays for the next start. Main thread.
// `deletedFolders` are the library's folders of deleted records, by name.
QCoro::Task<Outcome> recover(Platform platform, QStringList folders, QString localeIdentifier, QSet<QUuid> savedRecords,
    QSet<QUuid> deletedFolders, CancellationToken cancellation, Progress onProgress = {});

} // namespace RecordingRecovery
