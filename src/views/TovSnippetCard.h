#pragma once

#include "core/Models.h"
#include "views/TovCard.h"

class TovLabel;
class TovIconButton;
class TovTextBlock;

// One card of the Snippets page: the trigger with its copy, edit and delete
// buttons, and below them the whole text it expands to. The card only
// reports the clicks; the page acts on them.
class TovSnippetCard : public TovCard {
    Q_OBJECT
public:
    explicit TovSnippetCard(const Snippet& snippet, QWidget* parent = nullptr);

    const Snippet& snippet() const { return m_snippet; }

    TovLabel* triggerLabel() const { return m_trigger; }
    TovTextBlock* contentText() const { return m_content; }
    TovIconButton* copyButton() const { return m_copy; }
    TovIconButton* editButton() const { return m_edit; }
    TovIconButton* deleteButton() const { return m_delete; }

signals:
    void copyRequested();
    void editRequested();
    void deleteRequested();

private:
    Snippet m_snippet;
    TovLabel* m_trigger;
    TovTextBlock* m_content;
    TovIconButton* m_copy;
    TovIconButton* m_edit;
    TovIconButton* m_delete;
};
