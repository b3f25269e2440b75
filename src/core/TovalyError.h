#pragma once

#include <QString>
#include <exception>

// The one base of every error that an operation of Tovaly throws. It carries
// the text that the user sees; typed errors derive from it and add their case.
class TovalyError : public std::exception {
public:
    explicit TovalyError(QString description)
        : m_description(std::move(description)), m_utf8(m_description.toUtf8())
    {
    }

    // The user-facing description.
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};

// The text to show for an error that was caught: a TovalyError's description,
// else the exception's message.
QString describeError(const std::exception& error);
// The same for a failure held as a pointer; a fixed text for one that is not
// a std::exception.
QString describeError(const std::exception_ptr& failure);
