#pragma once

#include "ViewFixture.h"

#include <QKeySequence>
#include <QList>
#include <QString>

class QLineEdit;
class QWidget;

// A store over the doubles whose library holds the given dictionary,
// snippets and scratchpad, with helpers to type into the pages' fields.
class LibraryViewFixture : public ViewFixture {
protected:
    void writeLibraryWith(const QList<VocabularyEntry>& vocabulary, const QList<Snippet>& snippets = {},
        const QString& scratchpad = {}) const;
    // Writes the library and makes the store over it.
    void makeStoreWith(const QList<VocabularyEntry>& vocabulary, const QList<Snippet>& snippets = {},
        const QString& scratchpad = {});
    // The library file as written by the store's autosave.
    AppSnapshot savedLibrary();

    static VocabularyEntry entry(const QString& phrase, const QString& replacement, const QStringList& aliases = {});

    // Replaces the field's text as a person would (the field reports it as edited).
    static void type(QLineEdit* field, const QString& text);
};
