#pragma once

#include <QWidget>

class TovLabel;
class TovPlainButton;
class TovSymbolView;

// The band above the page that shows the store's error or status message: an
// error in red with an exclamation mark on a faint red ground, a status in
// ink with a check mark on a faint green ground; a status that reports a
// failure is drawn as an error is. The message is plain text
// the user can select. The dismiss button reports dismissed(); the banner
// never hides itself.
class TovMessageBanner : public QWidget {
    Q_OBJECT
public:
    explicit TovMessageBanner(QWidget* parent = nullptr);

    void setMessage(const QString& message, bool isError);
    // `isError` says which of the store's messages is shown, `isFailure`
    // whether it is drawn as a failure.
    void setMessage(const QString& message, bool isError, bool isFailure);
    QString message() const;
    bool isError() const { return m_isError; }
    bool isFailure() const { return m_isFailure; }

    TovPlainButton* dismissButton() const { return m_dismiss; }

    static constexpr int padding = 14;

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isError = false;
    bool m_isFailure = false;
    TovSymbolView* m_icon;
    TovLabel* m_text;
    TovPlainButton* m_dismiss;
};
