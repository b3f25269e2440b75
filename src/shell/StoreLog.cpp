/*
 * Copies the store's status and error texts into the log: each handler compares the store's
 * current text with the last one seen, so a repeated signal writes nothing.
 */
#include "shell/StoreLog.h"

#include "app/AppStore.h"
#include "platform/Logging.h"

StoreLog::StoreLog(AppStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
    connect(&m_store, &AppStore::statusMessageChanged, this, &StoreLog::statusChanged);
    connect(&m_store, &AppStore::errorMessageChanged, this, &StoreLog::errorChanged);
    // What start-up already said.
    statusChanged();
    errorChanged();
}

void StoreLog::statusChanged()
{
    // An empty optional is remembered too, so a text that comes back after being cleared is logged
    // again.
    if (m_store.statusMessage() == m_status)
        return;
    m_status = m_store.statusMessage();
    if (m_status)
        qCInfo(tovalyStore).noquote() << "Status:" << *m_status;
}

void StoreLog::errorChanged()
{
    if (m_store.errorMessage() == m_error)
        return;
    m_error = m_store.errorMessage();
    if (m_error)
        qCWarning(tovalyStore).noquote() << "Error:" << *m_error;
}
