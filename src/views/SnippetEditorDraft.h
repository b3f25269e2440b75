#pragma once

#include "core/Models.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// The snippet editor's working copy of one snippet: the trigger and the text
// as typed. Nothing reaches the library until a save.
struct SnippetEditorDraft {
    // New for every draft, so that every New or Edit opens a fresh editor.
    QUuid id = QUuid::createUuid();
    // The snippet being edited; none for a new snippet.
    std::optional<QUuid> snippetID;
    QString trigger;
    QString content;

    // A new snippet (empty texts), or `snippet`'s texts.
    explicit SnippetEditorDraft(const std::optional<Snippet>& snippet = std::nullopt);

    bool isNewSnippet() const { return !snippetID.has_value(); }
    // Whether both the trigger and the text hold anything but white space.
    bool canSave() const;

    // Saves the draft into `snippets`: the snippet being edited takes the
    // trimmed trigger and the text exactly as typed, keeping its id and
    // place; a new snippet is appended. Answers the message that refuses the
    // save, leaving `snippets` unchanged:
    // - another snippet already fires on the same words: its trigger equals
    //   this one when both are trimmed and case and diacritics are ignored,
    //   as dictations are matched ("Cafe" beside "café" could never fire);
    // - the snippet being edited is no longer there.
    // Does nothing and answers none while canSave() is false.
    std::optional<QString> saveInto(QList<Snippet>& snippets) const;

    static QString duplicateMessage();
    static QString unavailableMessage();
};
