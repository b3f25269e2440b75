#pragma once

#include <QWidget>

class TovLabel;
class TovSymbolView;

// The centred placeholder of an empty list: a symbol on a soft accent tile, a
// title and a short message. Usually placed inside a TovCard. The texts are
// shown verbatim (plain text).
class TovEmptyState : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
public:
    // `icon` is a TovIcons symbol name.
    TovEmptyState(const QString& icon, const QString& title, const QString& message, QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    void setIcon(const QString& icon);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString message() const { return m_message; }
    void setMessage(const QString& message);

    static constexpr int tileSize = 62;
    static constexpr int messageMaximumWidth = 340;

signals:
    void iconChanged(const QString& icon);
    void titleChanged(const QString& title);
    void messageChanged(const QString& message);

private:
    QString m_icon;
    QString m_title;
    QString m_message;
    TovSymbolView* m_tile;
    TovLabel* m_titleLabel;
    TovLabel* m_messageLabel;
};
