#include "views/ContentView.h"

#include "app/AppStore.h"
#include "views/AppBrandIcon.h"
#include "views/TovFont.h"
#include "views/TovDictionaryView.h"
#include "views/TovGround.h"
#include "views/TovHistoryView.h"
#include "views/TovHomeView.h"
#include "views/TovLabel.h"
#include "views/TovMessageBanner.h"
#include "views/TovPalette.h"
        return new TovScratchpadView(m_store, this);
    }
    Q_UNREACHABLE();
    return nullptr;
}

// The error when there is one (even an empty text), else the status, else nothing.
void ContentView::showBanner()
{
    if (const auto& error = m_store.errorMessage()) {
        m_banner->setMessage(*error, true);
        m_banner->show();
    } else if (const auto& status = m_store.statusMessage()) {
        m_banner->setMessage(*status, false);
        m_banner->show();
    } else {
        m_banner->hide();
    }
}

// Clears the message that the banner shows; a held status then takes the
// place of a dismissed error.
void ContentView::dismissBanner()
{
    if (m_banner->isError())
        m_store.setErrorMessage(std::nullopt);
    else
        m_store.setStatusMessage(std::nullopt);
}

void ContentView::showRecordingState()
{
    const bool recording = m_store.isRecording();
    static_cast<Dot*>(m_statusDot)->setColor(
        recording ? TovPalette::accent() : TovPalette::withOpacity(TovPalette::systemGreen(), 0.7));
    m_statusText->setText(recording ? tr("Listening to you") : tr("Ready when you are"));
}

QColor ContentView::statusDotColor() const
{
    return static_cast<Dot*>(m_statusDot)->color();
}

void ContentView::showHistoryCount()
{
    const qsizetype count = m_store.history().size();
    m_sidebarButtons.at(TovPage::history)->setCount(count > 0 ? QString::number(count) : QString());
}
