#pragma once

#include "platform/speech/SpeechRecognitionRequest.h"

#include <QString>

// Recognition of one audio file, read by the recogniser.
class SpeechFileRecognitionRequest final : public SpeechRecognitionRequest {
public:
    explicit SpeechFileRecognitionRequest(QString path)
        : m_path(std::move(path))
    {
    }
    const QString& path() const { return m_path; }

private:
    QString m_path;
};
