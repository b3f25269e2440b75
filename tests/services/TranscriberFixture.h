#pragma once

#include "AsyncOutcome.h"
#include "FileFedAudioEngine.h"
#include "HeldAuthorization.h"
#include "ManualClock.h"
#include "ScriptedSpeechRecognition.h"
#include "ScriptedWholeFileTranscription.h"
#include "TestAudioFiles.h"
#include "platform/Platform.h"
#include "services/SpeechTranscriber.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The transcriber over the doubles: a file-fed microphone at 1 kHz (so a
// minute of audio is a few dozen buffers), permissions granted on the next
// event-loop pass, scripted recognition, real files in a temporary folder.
class TranscriberFixture : public ::testing::Test {
public:
    using Words = QList<SpeechTranscription::Word>;
    // How a chunk's file recognition answers.
    struct ChunkAnswer {
        Words words;
        std::optional<QString> error; // after the words, instead of a final result
        bool hang = false; // gives its words as a partial result, then nothing more
    };

    TranscriberFixture()
    {
        m_engine.setFormat({ 1000, 1 });
        m_microphone.setAutomaticAnswer(true);
        m_speech.setAutomaticAnswer(AuthorizationStatus::authorized);
        m_recognition.setResponder([this](ScriptedSpeechTask& task) { answerChunk(task); });
    }
    ~TranscriberFixture() override
    {
        m_transcriber.reset();
        driveUntil([] { return false; }, 2); // let what the teardown posted run
    }

    Platform platform()
    {
        Platform platform;
        platform.clock = &m_clock;
        platform.audioEngine = &m_engine;
        platform.audioFiles = m_audioFiles ? m_audioFiles : &m_files;
        platform.microphoneAuthorization = &m_microphone;
        platform.speechAuthorization = &m_speech;
        platform.speechRecognition = &m_recognition;
        platform.wholeFileTranscription = m_withWholeFile ? &m_wholeFile : nullptr;
        return platform;
    }

    SpeechTranscriber& transcriber()
    {
        if (!m_transcriber)
            m_transcriber = std::make_unique<SpeechTranscriber>(platform(), root());
        return *m_transcriber;
    }

    QString root() const { return m_dir.filePath("Recovery"); }
    QStringList sessionFolders() const { return QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
    QString onlySessionFolder() const
    {
        const QStringList folders = sessionFolders();
        return folders.size() == 1 ? QDir(root()).filePath(folders.first()) : QString();
    }

    auto startTranscriber(const QStringList& hints = {}, CancellationToken cancellation = {})
    {
        return launch(transcriber().start("en-US", hints, cancellation));
    }
    // Starts a dictation and lets it reach recording.
    void startRecording(const QStringList& hints = {})
    {
        const auto started = startTranscriber(hints);
        ASSERT_TRUE(driveUntil([&] { return started->done; }));
        ASSERT_FALSE(started->error) << started->errorText();
        ASSERT_TRUE(transcriber().isRecording());
    }
    // The microphone hears `seconds` of a steady tone, all of it captured.
    void speak(double seconds, float amplitude = 0.1f)
    {
        m_engine.setSamples(QList<float>(qsizetype(seconds * 1000), amplitude));
        m_engine.deliverAll();
        ManualClock::settle();
    }
    // The live segment's task now running.
    std::shared_ptr<ScriptedSpeechTask> liveTask() const
    {
        for (auto it = m_recognition.tasks().rbegin(); it != m_recognition.tasks().rend(); ++it) {
            if (!(*it)->isFileRequest())
                return *it;
        }
        return nullptr;
    }
    int liveTaskCount() const
    {
        return int(std::count_if(m_recognition.tasks().begin(), m_recognition.tasks().end(),
            [](const auto& task) { return !task->isFileRequest(); }));
    }
    QList<std::shared_ptr<ScriptedSpeechTask>> chunkTasks() const
    {
        QList<std::shared_ptr<ScriptedSpeechTask>> tasks;
        for (const auto& task : m_recognition.tasks()) {
            if (task->isFileRequest())
                tasks.append(task);
        }
        return tasks;
    }

    // The live text heard so far, as one final result of the live segment.
    void hearLive(const QString& text)
    {
        Words words;
        double start = 0;
        for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
            words.append({ word, start, 0.3 });
            start += 0.4;
        }
        ASSERT_TRUE(liveTask()->pushPartial(words));
        ManualClock::settle();
    }

    auto stopTranscriber() { return launch(transcriber().stop()); }

    void answerChunk(ScriptedSpeechTask& task)
    {
        static const QRegularExpression name(QStringLiteral("chunk-(\\d+)\\.caf$"));
        const QRegularExpressionMatch match = name.match(task.filePath());
        if (!match.hasMatch())
            return;
        const ChunkAnswer answer = m_chunkAnswers.value(match.captured(1).toLongLong());
        if (answer.hang) {
            if (!answer.words.isEmpty())
                task.pushPartial(answer.words);
            return;
        }
        if (answer.error) {
            if (!answer.words.isEmpty())
                task.pushPartial(answer.words);
            task.pushError(*answer.error);
        } else {
            task.pushFinal(answer.words);
        }
    }

    // Declared before the transcriber, which must go first.
    QTemporaryDir m_dir;
    ManualClock m_clock;
    FileFedAudioEngine m_engine;
    TestAudioFiles m_files;
    HeldMicrophoneAuthorization m_microphone;
    HeldSpeechAuthorization m_speech;
    ScriptedSpeechRecognition m_recognition;
    ScriptedWholeFileTranscription m_wholeFile;
    bool m_withWholeFile = true;
    AudioFiles* m_audioFiles = nullptr; // instead of m_files when set
    QHash<qint64, ChunkAnswer> m_chunkAnswers;
    std::unique_ptr<SpeechTranscriber> m_transcriber;
};

// Words of a test sentence: "w1 w2 ... wN" (so counts are easy to read).
inline QString numberedWords(int count, int first = 1)
{
    QStringList words;
    for (int i = first; i < first + count; ++i)
        words.append(QStringLiteral("w%1").arg(i));
    return words.join(' ');
}
