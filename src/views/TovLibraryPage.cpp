/*
 * Builds the frame the library pages share: the header, a tool row with the search field and the
 * primary button, the empty-state card, a slot for the list and a footer hint. Typing calls
 * showItems() and the button calls addItem(). A subclass gives its list to setList(), calls
 * showEmptyState() after filling it and shows editors through presentSheet(). m_sheet holds the
 * one open sheet and m_sheetOpener the control that gets the focus back; setSheetOpener() must
 * come before presentSheet(), which uses it up.
 */
#include "views/TovLayout.h"
#include "views/TovLibraryPage.h"

#include "views/TovCard.h"
#include "views/TovEmptyState.h"
#include "views/TovFocus.h"
#include "views/TovFont.h"
#include "views/TovIcons.h"
#include "views/TovPageHeader.h"
#include "views/TovPalette.h"
#include "views/TovPrimaryButtonStyle.h"
#include "views/TovSearchField.h"
#include "views/TovSymbolLabel.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TovLibraryPage::TovLibraryPage(AppStore& store, const Texts& texts, QWidget* parent)
    : TovPageFrame(25, parent)
    , m_store(store)
    , m_texts(texts)
{
    QWidget* content = columnWidget();

    column()->addWidget(new TovPageHeader(texts.eyebrow, texts.title, texts.subtitle, content));

    auto* tools = new QWidget(content);
    auto* toolRow = TovLayout::row(12, tools);
    m_search = new TovSearchField(texts.searchPlaceholder, tools);
    m_add = new QPushButton(TovIcons::icon(QStringLiteral("plus"), Qt::white), texts.addTitle, tools);
    m_add->setObjectName(QStringLiteral("addButton"));
    TovPrimaryButtonStyle::apply(m_add);
    m_add->setCursor(Qt::PointingHandCursor);
    toolRow->addWidget(m_search, 1);
    toolRow->addWidget(m_add, 0, Qt::AlignVCenter);
    column()->addWidget(tools);

    m_emptyState = new TovEmptyState(texts.emptyIcon, texts.emptyTitle, texts.emptyMessage);
    m_emptyCard = new TovCard(m_emptyState, content);
    m_emptyCard->setObjectName(QStringLiteral("emptyCard"));
    column()->addWidget(m_emptyCard);

    // The footer is added after the empty card, so setList(), which inserts straight after the
    // card, puts the list above the footer.
    column()->addWidget(new TovSymbolLabel(
        QStringLiteral("info.circle"), texts.footer, TovFont::system(11), TovPalette::muted(), content));

    // The lambdas make the virtual calls only when a signal fires, after the subclass is fully
    // built, never from this constructor.
    connect(m_search, &TovSearchField::textChanged, this, [this] { showItems(); });
    connect(m_add, &QPushButton::clicked, this, [this] {
        // Set before addItem() so that the presentSheet() call inside it sends the focus back to
        // this button.
        setSheetOpener(m_add);
        addItem();
    });
}

TovLibraryPage::~TovLibraryPage()
{
    // A sheet still open goes with the page, without reporting back to it.
    if (QDialog* sheet = m_sheet)
        sheet->disconnect(this);
}

void TovLibraryPage::setList(QWidget* list)
{
    list->setParent(columnWidget());
    // Each call inserts right after the card; a second list would go above the first.
    column()->insertWidget(column()->indexOf(m_emptyCard) + 1, list);
}

QString TovLibraryPage::search() const
{
    return m_search->text();
}

void TovLibraryPage::showEmptyState(bool empty)
{
    m_emptyCard->setVisible(empty);
    // The texts depend only on whether anything is typed, not on why the list is empty.
    const bool searching = !search().isEmpty();
    m_emptyState->setTitle(searching ? m_texts.noMatchTitle : m_texts.emptyTitle);
    m_emptyState->setMessage(searching ? m_texts.noMatchMessage : m_texts.emptyMessage);
}

void TovLibraryPage::takeFocusFrom(QWidget* list)
{
    const QWidget* focus = QApplication::focusWidget();
    // Nothing to do when no widget has the focus or the focus is outside `list`.
    if (!focus || !list->isAncestorOf(focus))
        return;
    // The window records whether the focus last moved by keyboard; passing that reason on keeps
    // the button's focus looking the way the user's last move would.
    const bool keyboard = window()->testAttribute(Qt::WA_KeyboardFocusChange);
    m_add->setFocus(keyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

void TovLibraryPage::presentSheet(QDialog* sheet, std::function<void()> closed)
{
    // The previous sheet is disconnected before reject(), so its finished handler never runs:
    // `closed` is skipped and no focus is handed back for it.
    if (QDialog* previous = m_sheet) {
        previous->disconnect(this);
        previous->reject();
        previous->deleteLater();
    }
    m_sheet = sheet;
    // The opener is read and cleared now, so a later sheet opened without setSheetOpener() falls
    // back to the primary button.
    const QPointer<QWidget> opener = m_sheetOpener ? m_sheetOpener : QPointer<QWidget>(m_add);
    m_sheetOpener = nullptr;
    connect(sheet, &QDialog::finished, this, [this, sheet, opener, closed = std::move(closed)] {
        // Cleared first, so openSheet() reports none while `closed` runs.
        m_sheet = nullptr;
        closed();
        // deleteLater() keeps `sheet` alive until control returns to the event loop, so giveBack()
        // below can still use it.
        sheet->deleteLater();
        // Where the user was before the sheet; the primary button when that
        // control has gone meanwhile.
        QWidget* back = opener && opener->isVisible() && opener->isEnabled() ? opener.data() : m_add;
        TovFocus::giveBack(*back, *sheet);
    });
    // open() shows the sheet window-modal and returns at once; the result arrives through
    // finished.
    sheet->open();
}

void TovLibraryPage::setSheetOpener(QWidget* opener)
{
    m_sheetOpener = opener;
}

QDialog* TovLibraryPage::openSheet() const
{
    return m_sheet;
}
