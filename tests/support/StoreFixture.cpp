/*
 * Test fixture around one AppStore. The constructor starts from the fake desktop's platform and
 * swaps in the fixture's doubles for audio, authorization, recognition, save panel and folder
 * files. It scripts their answers and puts another application in front, with its field focused.
 * Tests call makeStore to build the store over a library and recovery folder in the temporary
 * directory. They then drive it with helpers that press keys or buttons, deliver audio and pump
 * queued work and the manual clock. The destructor shuts a live store down and drains its work
 * before freeing it.
 */
#include "StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <algorithm>

using namespace std::chrono_literals;

const RunningApplication StoreFixture::otherApp { 42, 4242, 4200 };
const AccessibilityElement StoreFixture::otherField { 42, 4201 };

StoreFixture::StoreFixture()
{
    platform = desktop.platform;
    platform.audioEngine = &engine;
    platform.audioFiles = &audioFiles;
    platform.microphoneAuthorization = &microphone;
    platform.speechAuthorization = &speech;
    platform.speechRecognition = &recognition;
    platform.wholeFileTranscription = &wholeFile;
    platform.savePanel = &savePanel;
    platform.folderFiles = &folderFiles;

    microphone.setAutomaticAnswer(true);
    // The final pass transcribes the recording in pieces.
    wholeFile.setAvailable(false);
    speech.setAutomaticAnswer(AuthorizationStatus::authorized);
    // 16000 * 10 samples, each 0.25, which the class comment counts as ten seconds.
    engine.setSamples(QList<float>(16000 * 10, 0.25f));
    // Only the final pass's whole-file requests are answered here. Live requests, and pieces while
    // holdPieces is set, wait for the test to push their results.
    recognition.setResponder([this](ScriptedSpeechTask& task) {
        if (!task.isFileRequest() || holdPieces)
            return;
        if (pieceError) {
            // A failing piece first shows the words of pieceText, if any, as a partial result,
            // then the error.
            if (!pieceText.isEmpty())
                task.pushPartial(words(pieceText));
            task.pushError(*pieceError);
        } else {
            task.pushFinal(words(pieceText));
        }
    });

    desktop.workspace.ownProcess = 1000;
    desktop.workspace.front = otherApp;
    desktop.accessibility.trusted = true;
    desktop.accessibility.focus = otherField;
    desktop.floatingPanels.screenList = { { QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040) } };

    firstLaunch
        = std::make_unique<QSettings>(m_temp.filePath(QStringLiteral("first-launch.ini")), QSettings::IniFormat);
}

StoreFixture::~StoreFixture()
{
    // After shutdown, a runUntil whose check always holds settles the clock once, so pending
    // callbacks reach a store that still exists.
    if (m_store) {
        m_store->shutdown();
        runUntil([] { return true; });
        m_store.reset();
    }
    ManualClock::settle();
}

void StoreFixture::makeStore()
{
    const QString path = libraryPath();
    m_store = std::make_unique<AppStore>(
        platform, [path] { return LocalRepository(QUrl::fromLocalFile(path)); }, *firstLaunch, recoveryRoot());
    ManualClock::settle();
}

QString StoreFixture::libraryPath() const
{
    return m_temp.filePath(QStringLiteral("Tovaly/library.json"));
}

QString StoreFixture::recoveryRoot() const
{
    return m_temp.filePath(QStringLiteral("Tovaly/Recovery"));
}

void StoreFixture::writeLibrary(const QByteArray& content) const
{
    QDir().mkpath(QFileInfo(libraryPath()).path());
    QFile file(libraryPath());
    // ASSERT_TRUE here returns from this helper only, so the calling test goes on and must check
    // for failures itself.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray StoreFixture::readLibrary() const
{
    QFile file(libraryPath());
    // A missing or unreadable library reads as an empty array.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool StoreFixture::libraryExists() const
{
    return QFile::exists(libraryPath());
}

void StoreFixture::removeLibrary() const
{
    QFile::remove(libraryPath());
}

bool StoreFixture::runUntil(const std::function<bool()>& done)
{
    // At most 100 rounds. Each round settles due clock work and then waits for the pool jobs, so
    // their queued results land in the next round. The check after the loop gives the answer.
    for (int round = 0; round < 100; ++round) {
        ManualClock::settle();
        if (done())
            return true;
        // The chunk cuts run in the thread pool; their results come back as
        // queued calls once they have finished.
        QThreadPool::globalInstance()->waitForDone();
    }
    return done();
}

bool StoreFixture::runUntilIdle()
{
    // Each step allows runUntil's 100 rounds. While the store stays busy, the clock moves 10 ms,
    // so up to about one second of fake time passes.
    for (int step = 0; step < 100; ++step) {
        if (runUntil([this] { return !m_store->isBusy(); }))
            return true;
        desktop.clock.advance(10ms);
    }
    return !m_store->isBusy();
}

bool StoreFixture::pressHotkey()
{
    desktop.hotkey.press();
    // Only immediate work runs here; the clock does not move, so anything the store waits on in
    // time stays pending.
    runUntil([this] { return !m_store->isBusy(); });
    return m_store->isRecording();
}

void StoreFixture::releaseHotkey()
{
    desktop.hotkey.release();
    runUntilIdle();
}

void StoreFixture::clickRecord()
{
    m_store->toggleRecording();
    runUntilIdle();
}

void StoreFixture::capture(int blocks)
{
    engine.deliver(blocks);
    ManualClock::settle();
}

void StoreFixture::showLiveText(const QString& text)
{
    // Fails the test when recognition holds no live task yet.
    ASSERT_TRUE(liveTask());
    liveTask()->pushPartial(words(text));
    ManualClock::settle();
}

void StoreFixture::dictateWithHotkey(const QString& text)
{
    pieceText = text;
    ASSERT_TRUE(pressHotkey());
    capture();
    releaseHotkey();
}

void StoreFixture::dictateWithButton(const QString& text)
{
    pieceText = text;
    clickRecord();
    ASSERT_TRUE(m_store->isRecording());
    capture();
    clickRecord();
}

bool StoreFixture::runUntilTheFinalPassRuns()
{
    return runUntil([this] {
        return std::any_of(recognition.tasks().begin(), recognition.tasks().end(),
            [](const auto& task) { return task->isFileRequest(); });
    });
}

std::shared_ptr<ScriptedSpeechTask> StoreFixture::liveTask() const
{
    // Searches newest first, so the latest task that is not a file request wins; null when there
    // is none.
    for (auto it = recognition.tasks().crbegin(); it != recognition.tasks().crend(); ++it) {
        if (!(*it)->isFileRequest())
            return *it;
    }
    return nullptr;
}

QList<SpeechTranscription::Word> StoreFixture::words(const QString& text)
{
    QList<SpeechTranscription::Word> result;
    // Example: "hi there" yields ("hi", 0.1, 0.3) and ("there", 0.5, 0.3); each word starts 0.4
    // later than the one before.
    double start = 0.1;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        result.append({ word, start, 0.3 });
        start += 0.4;
    }
    return result;
}
