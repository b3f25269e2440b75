#pragma once

#include <QString>
#include <QUuid>

// One editable row of the dictionary editor's variant list: a spoken or
// transcribed spelling as typed. The id tells rows apart while they are added
// and removed; it never changes.
struct DictionaryVariantInput {
    QUuid id = QUuid::createUuid();
    QString text;

    DictionaryVariantInput() = default;
    explicit DictionaryVariantInput(QString text)
        : text(std::move(text))
    {
    }
};
