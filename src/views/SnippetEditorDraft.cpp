/*
 * Keeps an editor's working copy of one snippet and writes it back into a snippet list. The
 * constructor copies the id, trigger and text from an existing snippet, or leaves them empty.
 * saveInto first checks canSave, then refuses a trigger that another snippet already has, and then
 * either appends a new snippet or updates the one whose id matches. It answers a translated
 * message only when it refuses the save.
 */
#include "views/SnippetEditorDraft.h"

#include "core/UnicodeText.h"

#include <QCoreApplication>
#include <algorithm>

SnippetEditorDraft::SnippetEditorDraft(const std::optional<Snippet>& snippet)
{
    // With no snippet, snippetID stays empty and both texts stay empty, so isNewSnippet() holds.
    if (!snippet)
        return;
    snippetID = snippet->id;
    trigger = snippet->trigger;
    content = snippet->content;
}

bool SnippetEditorDraft::canSave() const
{
    return !UnicodeText::isBlank(trigger) && !UnicodeText::isBlank(content);
}

std::optional<QString> SnippetEditorDraft::saveInto(QList<Snippet>& snippets) const
{
    if (!canSave())
        return std::nullopt;
    const QString trimmedTrigger = UnicodeText::trimmed(trigger);

    // The same comparison as the clean-up's: a second snippet on the same
    // words would never be the one that fires.
    const bool duplicate = std::any_of(snippets.begin(), snippets.end(), [&](const Snippet& other) {
        // The snippet being edited is skipped, so keeping its own trigger, or changing only its
        // case or accents, is not a duplicate.
        return other.id != snippetID
            && UnicodeText::equalIgnoringCaseAndDiacritics(UnicodeText::trimmed(other.trigger), trimmedTrigger);
    });
    if (duplicate)
        return duplicateMessage();

    if (!snippetID) {
        // Only the trigger is trimmed; the text is stored as typed.
        snippets.append(Snippet(trimmedTrigger, content));
        return std::nullopt;
    }
    const auto edited = std::find_if(
        snippets.begin(), snippets.end(), [&](const Snippet& snippet) { return snippet.id == *snippetID; });
    // The edited snippet was removed from the list while the draft was open, so nothing is
    // written.
    if (edited == snippets.end())
        return unavailableMessage();
    edited->trigger = trimmedTrigger;
    edited->content = content;
    return std::nullopt;
}

QString SnippetEditorDraft::duplicateMessage()
{
    return QCoreApplication::translate("TovSnippetEditor", "This trigger phrase already exists. Choose another phrase.");
}

QString SnippetEditorDraft::unavailableMessage()
{
    return QCoreApplication::translate(
        "TovSnippetEditor", "This snippet is no longer available. Close the editor and try again.");
}
