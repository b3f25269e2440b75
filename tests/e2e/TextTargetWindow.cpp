// A plain text window for the end-to-end test to dictate into. It keeps a
// small JSON file up to date with what the test needs to read back: the text,
// the monotonic time of its last change (CLOCK_MONOTONIC, the clock the test
// reads too) and whether the text field holds the keyboard focus.
//   tovaly_e2e_target <state-file>
#include <QApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QSaveFile>

#include <ctime>

namespace {

double monotonicSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

class TextTargetWindow final : public QPlainTextEdit {
public:
    explicit TextTargetWindow(QString stateFile)
        : m_stateFile(std::move(stateFile))
    {
        setWindowTitle(QStringLiteral("Tovaly test target"));
        resize(640, 240);
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            m_changedAt = monotonicSeconds();
            writeState();
        });
        connect(qApp, &QApplication::focusChanged, this, [this] { writeState(); });
        writeState();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QPlainTextEdit::changeEvent(event);
        if (event->type() == QEvent::ActivationChange)
            writeState();
    }

private:
    void writeState()
    {
        const QJsonObject state {
            { QStringLiteral("text"), toPlainText() },
            { QStringLiteral("changedAt"), m_changedAt },
            { QStringLiteral("focused"), hasFocus() && isActiveWindow() },
        };
        QSaveFile file(m_stateFile);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(state).toJson(QJsonDocument::Compact));
            file.commit();
        }
    }

    QString m_stateFile;
    double m_changedAt = 0;
};

}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2)
        return 2;
    TextTargetWindow window(QString::fromLocal8Bit(argv[1]));
    window.show();
    window.activateWindow();
    return application.exec();
}
