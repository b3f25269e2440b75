#pragma once

#include "views/TovPageFrame.h"

#include <QPointer>
#include <QString>
#include <functional>

class AppStore;
class QDialog;
class QPushButton;
class TovCard;
class TovEmptyState;
class TovSearchField;

// What the Dictionary and Snippets pages share: the scrolling page frame
// with the header; a search field beside the primary button that opens the
// editor for a new item; an empty-state card whose texts depend only on
// whether the search text is empty; the page's list; a footer hint; and the
// editor sheet, one at a time, each opening a fresh one. The list has rows
// only for the items in view (TovVirtualList), so a long library shows,
// scrolls and searches at once.
class TovLibraryPage : public TovPageFrame {
    Q_OBJECT
public:
    ~TovLibraryPage() override;

    TovSearchField* searchField() const { return m_search; }
    QPushButton* addButton() const { return m_add; }
    TovCard* emptyCard() const { return m_emptyCard; }
    TovEmptyState* emptyState() const { return m_emptyState; }
    // The open editor sheet; null while none is open.
    QDialog* openSheet() const;

protected:
    struct Texts {
        QString eyebrow;
        QString title;
        QString subtitle;
        QString searchPlaceholder;
        QString addTitle;
        QString emptyIcon;
        QString emptyTitle;
        QString emptyMessage;
        QString noMatchTitle;
        QString noMatchMessage;
        QString footer;
    };

    TovLibraryPage(AppStore& store, const Texts& texts, QWidget* parent);

    // The list goes between the empty card and the footer.
    void setList(QWidget* list);
    // The search text as typed.
    QString search() const;
    // Shows the empty card instead of the list while `empty`.
    void showEmptyState(bool empty);
    // Before `list` empties: the focus it holds (its last item's delete
    // button) goes to the primary button rather than wherever Qt would pass
    // it on (the banner's dismiss button).
    void takeFocusFrom(QWidget* list);
    // Opens `sheet` window-modal over the page, closing a sheet still open;
    // `closed` runs when it closes (not for a sheet replaced by another).
    // The focus then goes back to the control that opened the sheet (the
    // one named by setSheetOpener() before, else the primary button).
    void presentSheet(QDialog* sheet, std::function<void()> closed);
    void setSheetOpener(QWidget* opener);

    // Shows the items of the store that match the search; runs on every
    // change of the search text.
    virtual void showItems() = 0;
    // The primary button: opens the editor on a new item.
    virtual void addItem() = 0;

    AppStore& m_store;

private:
    Texts m_texts;
    TovSearchField* m_search;
    QPushButton* m_add;
    TovCard* m_emptyCard;
    TovEmptyState* m_emptyState;
    QPointer<QDialog> m_sheet;
    QPointer<QWidget> m_sheetOpener;
};
