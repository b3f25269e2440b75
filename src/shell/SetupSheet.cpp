#include "shell/SetupSheet.h"

#include "app/AppStore.h"
#include "views/TovFocus.h"

#include <QCloseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

SetupSheet::SetupSheet(AppStore& store, QWidget* parent)
    : QDialog(parent, Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_store(store)
{
    setObjectName(QStringLiteral("setupSheet"));
    setWindowTitle(tr("Welcome to Tovaly"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_store, &AppStore::isSetupPresentedChanged, this, &SetupSheet::followStore);
}

void SetupSheet::setContent(QWidget* content)
{
    delete m_content;
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

void SetupSheet::followStore()
{
    if (!m_store.isSetupPresented())
        done(QDialog::Accepted);
}

// Escape and the window's own close request leave the walkthrough open.
void SetupSheet::reject()
{
    if (!m_store.isSetupPresented())
        QDialog::reject();
}

void SetupSheet::closeEvent(QCloseEvent* event)
{
    if (m_store.isSetupPresented())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void SetupSheet::keyPressEvent(QKeyEvent* event)
{
    if (!TovFocus::pressFocusedButton(*this, *event))
        QDialog::keyPressEvent(event);
}

void SetupSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        centreOverParent();
}

// Puts the sheet centred over its window, on the screen. The window
// manager frames the sheet as it frames the window, so centring the insides
// centres the frames too, whether or not the frames are known yet.
void SetupSheet::centreOverParent()
{
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    if (!window)
        return;
    QRect sheet(QPoint(0, 0), size());
    sheet.moveCenter(window->geometry().center());
    if (const QScreen* screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        sheet.moveLeft(std::max(area.left(), std::min(sheet.left(), area.right() + 1 - sheet.width())));
        sheet.moveTop(std::max(area.top(), std::min(sheet.top(), area.bottom() + 1 - sheet.height())));
    }
    setGeometry(sheet);
}
