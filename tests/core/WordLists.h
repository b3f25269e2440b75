#pragma once

#include "core/TranscribedWord.h"

#include <QList>
#include <QStringList>
#include <string>

// Small helpers for the tests of the word lists.

inline TranscribedWord word(const QString& text, double start, double duration = 0.2)
{
    return TranscribedWord { text, start, duration };
}

// The texts joined by "|", so that a failure shows them.
inline std::string textsOf(const QList<TranscribedWord>& list)
{
    QStringList texts;
    for (const TranscribedWord& w : list)
        texts.append(w.text);
    return texts.join('|').toStdString();
}
