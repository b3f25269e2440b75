#pragma once

#include "views/SnippetEditorDraft.h"
#include "views/TovEditorSheet.h"

class AppStore;
class QLineEdit;
class QPlainTextEdit;

// The sheet in which a snippet is made or changed: the words to say and the
// text to write instead. It works on its own draft; only a save that finds
// no other snippet on the same words reaches the store, and then the sheet
// closes. A refused save shows its reason in the sheet and keeps the draft.
class TovSnippetEditor : public TovEditorSheet {
    Q_OBJECT
public:
    TovSnippetEditor(AppStore& store, SnippetEditorDraft draft, QWidget* parent = nullptr);

    const SnippetEditorDraft& draft() const { return m_draft; }

    QLineEdit* triggerField() const { return m_trigger; }
    QPlainTextEdit* contentEditor() const { return m_content; }

    void save() override;

    static constexpr int sheetWidth = 520;
    static constexpr int contentHeight = 200;

private:
    AppStore& m_store;
    SnippetEditorDraft m_draft;
    QLineEdit* m_trigger;
    QPlainTextEdit* m_content;
};
