#pragma once

#include <QWidget>

class TovLabel;

// The header at the top of a page: a small eyebrow line in capitals in the
// accent colour, the page's title and a one-line subtitle. The texts are shown
// verbatim (plain text) and wrap when long.
class TovPageHeader : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString eyebrow READ eyebrow WRITE setEyebrow NOTIFY eyebrowChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString subtitle READ subtitle WRITE setSubtitle NOTIFY subtitleChanged)
public:
    TovPageHeader(const QString& eyebrow, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    // The eyebrow as given; it is shown upper-cased.
    QString eyebrow() const { return m_eyebrow; }
    void setEyebrow(const QString& eyebrow);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString& subtitle);

signals:
    void eyebrowChanged(const QString& eyebrow);
    void titleChanged(const QString& title);
    void subtitleChanged(const QString& subtitle);

private:
    QString m_eyebrow;
    QString m_title;
    QString m_subtitle;
    TovLabel* m_eyebrowLabel;
    TovLabel* m_titleLabel;
    TovLabel* m_subtitleLabel;
};
