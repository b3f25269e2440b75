#pragma once

#include "platform/files/SavePanel.h"

#include <QStringList>

// A save dialog for tests: answers the path the test chose (none: the user
// cancelled) on the next event-loop pass, and remembers the proposed names.
class ScriptedSavePanel final : public SavePanel {
public:
    QCoro::Task<std::optional<QString>> chooseTextFile(const QString& fileName) override;

    void setAnswer(std::optional<QString> path) { m_answer = std::move(path); }
    const QStringList& proposedFileNames() const { return m_proposed; }

private:
    std::optional<QString> m_answer;
    QStringList m_proposed;
};
