/*
 * Shows the walkthrough's page in a window-modal sheet whose closing follows the store. Each
 * change of whether the setup is presented runs followStore, which accepts the dialog once the
 * store no longer presents it; while it does, Escape and close requests are refused, so only the
 * store's flag closes the sheet.
 */
#include "app/shell/SetupSheet.h"

#include "app/AppStore.h"

#include <QCloseEvent>
#include <QVBoxLayout>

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
    // Deleting the old page first means the sheet holds at most one page; a null content leaves it
    // empty.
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
