/*
 * Builds test libraries by packing the given lists into an AppSnapshot, writing its JSON through
 * writeLibrary and only then making the store, which reads that file. savedLibrary runs the same
 * path backwards on whatever the store last wrote. type edits a QLineEdit through focus and
 * selection rather than setText, so the field treats the change as the user's own edit.
 */
#include "LibraryViewFixture.h"

#include "ManualClock.h"

#include <QApplication>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>

void LibraryViewFixture::writeLibraryWith(
    const QList<VocabularyEntry>& vocabulary, const QList<Snippet>& snippets, const QString& scratchpad) const
{
    AppSnapshot snapshot;
    snapshot.vocabulary = vocabulary;
    snapshot.snippets = snippets;
    snapshot.scratchpad = scratchpad;
    writeLibrary(QJsonDocument(snapshot.toJson()).toJson());
}

void LibraryViewFixture::makeStoreWith(
    const QList<VocabularyEntry>& vocabulary, const QList<Snippet>& snippets, const QString& scratchpad)
{
    // The file has to be written before makeStore runs, or the store would open the previous
    // library.
    writeLibraryWith(vocabulary, snippets, scratchpad);
    makeStore();
}

AppSnapshot LibraryViewFixture::savedLibrary()
{
    return AppSnapshot::fromJson(QJsonDocument::fromJson(readLibrary()).object());
}

VocabularyEntry LibraryViewFixture::entry(const QString& phrase, const QString& replacement, const QStringList& aliases)
{
    // Each call draws a fresh UUID, so two entries with the same phrase still differ by id.
    return VocabularyEntry(QUuid::createUuid(), phrase, replacement, aliases);
}

void LibraryViewFixture::type(QLineEdit* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    // Focus, then select all, so the insert or del below replaces the whole text, as typing over a
    // selection would.
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
        field->del();
    else
        field->insert(text);
    // If the field keeps only part of the text, this check stops the test at the field rather than
    // at a later, unrelated step.
    ASSERT_EQ(field->text(), text);
}

