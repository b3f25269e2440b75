#pragma once

#include "views/TovPage.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <map>

class AppStore;
class QLabel;
class QVBoxLayout;
class TovMessageBanner;
class TovSidebarButton;

// The main window's content: the sidebar with the brand, the page rows, a
// small recording status card and the Settings row; beside it the message
// banner above the selected page. The selected page starts at Home each time
// the view is made and is never saved; a page exists only while it is
// selected, so selecting it again starts it afresh.
class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(AppStore& store, QWidget* parent = nullptr);

    TovPage page() const { return m_page; }
    // Selects `page` (from a sidebar row or the Home page's "View history").
    void setPage(TovPage page);
    // The widget of the selected page.
    QWidget* currentPageView() const { return m_pageView; }

    TovSidebarButton* sidebarButton(TovPage page) const;
    TovMessageBanner* banner() const { return m_banner; }
    // The colour of the status card's dot: accent while recording, else green.
    QColor statusDotColor() const;

    static constexpr int sidebarWidth = 216;
    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 650;

signals:
    void pageChanged(TovPage page);

protected:
    // Return and Enter press the focused button, as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeSidebarArea();
    QWidget* makeSidebar();
    QWidget* makeStatusCard();
    TovSidebarButton* makeSidebarButton(TovPage page, QVBoxLayout* layout);
    // The view shown for `page`; the library and settings pages plug in here.
    QWidget* makePageView(TovPage page);
    void showBanner();
    void dismissBanner();
    void showRecordingState();
    void showHistoryCount();

    AppStore& m_store;
    TovPage m_page = TovPage::home;
    std::map<TovPage, TovSidebarButton*> m_sidebarButtons;
    QWidget* m_statusDot = nullptr;
    QLabel* m_statusText = nullptr;
    QLabel* m_statusShortcut = nullptr;
    TovMessageBanner* m_banner = nullptr;
    QVBoxLayout* m_detail = nullptr;
    QPointer<QWidget> m_pageView;
};
