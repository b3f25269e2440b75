#pragma once

#include "core/Models.h"
#include "views/TovCard.h"

class TovIconButton;
class TovTextBlock;

// One card of the Snippets page: the trigger with its copy, edit and delete
// buttons, and below them the whole text it expands to. The card only
// reports the clicks; the page acts on them. The page shows a snippet on a
// card with setSnippet(), and shows another on the same card as its list
// scrolls.
class TovSnippetCard : public TovCard {
    Q_OBJECT
public:
    explicit TovSnippetCard(QWidget* parent = nullptr);

    const Snippet& snippet() const { return m_snippet; }
    void setSnippet(const Snippet& snippet);

    TovTextBlock* triggerLabel() const { return m_trigger; }
    TovTextBlock* contentText() const { return m_content; }
    TovIconButton* copyButton() const { return m_copy; }
    TovIconButton* editButton() const { return m_edit; }
    TovIconButton* deleteButton() const { return m_delete; }

    // About the height of the card of `snippet` at `width`, without making it.
    static int estimatedHeight(const Snippet& snippet, int width);

    static constexpr int spacing = 15;
    static constexpr qreal triggerFontSize = 13;
    static constexpr qreal contentFontSize = 13;
    static constexpr qreal contentLineSpacing = 4;

signals:
    void copyRequested();
    void editRequested();
    void deleteRequested();

private:
    Snippet m_snippet;
    TovTextBlock* m_trigger;
    TovTextBlock* m_content;
    TovIconButton* m_copy;
    TovIconButton* m_edit;
    TovIconButton* m_delete;
};
