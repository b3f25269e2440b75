#pragma once

#include <QObject>
#include <QString>
#include <optional>

class AppStore;

// Writes what the window tells the user, its status line and its errors,
// through the tovaly.store logging category too, so that a bug report can say
// what happened. Each new text is written once.
class StoreLog : public QObject {
    Q_OBJECT
public:
    explicit StoreLog(AppStore& store, QObject* parent = nullptr);

private:
    void statusChanged();
    void errorChanged();

    AppStore& m_store;
    std::optional<QString> m_status;
    std::optional<QString> m_error;
};
