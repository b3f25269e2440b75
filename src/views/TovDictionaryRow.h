#pragma once

#include "core/VocabularyEntry.h"

#include <QWidget>

class TovIconButton;
class TovTextBlock;

// One row of the Dictionary page: the entry's preferred text over the
// spoken forms it recognises, and its copy, edit and delete buttons. The row
// only reports the clicks; the page acts on them. The page shows an entry on
// a row with setEntry(), and shows another on the same row as its list
// scrolls.
class TovDictionaryRow : public QWidget {
    Q_OBJECT
public:
    explicit TovDictionaryRow(QWidget* parent = nullptr);

    const VocabularyEntry& entry() const { return m_entry; }
    void setEntry(const VocabularyEntry& entry);

    TovTextBlock* preferredLabel() const { return m_preferred; }
    TovTextBlock* recognizesText() const { return m_recognizes; }
    TovIconButton* copyButton() const { return m_copy; }
    TovIconButton* editButton() const { return m_edit; }
    TovIconButton* deleteButton() const { return m_delete; }

    // "Recognizes: " and the matching phrases joined with " · ".
    static QString recognizesLine(const VocabularyEntry& entry);
    // About the height of the row of `entry` at `width`, without making it.
    static int estimatedHeight(const VocabularyEntry& entry, int width);

    static constexpr int padding = 20;
    static constexpr int spacing = 18;
    static constexpr int tileSize = 36;
    static constexpr int textSpacing = 7;
    static constexpr qreal preferredFontSize = 14;
    static constexpr qreal recognizesFontSize = 12;
    static constexpr int recognizesLines = 3;

signals:
    void copyRequested();
    void editRequested();
    void deleteRequested();

private:
    VocabularyEntry m_entry;
    TovTextBlock* m_preferred;
    TovTextBlock* m_recognizes;
    TovIconButton* m_copy;
    TovIconButton* m_edit;
    TovIconButton* m_delete;
};
