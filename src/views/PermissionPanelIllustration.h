#pragma once

#include <QIcon>
#include <QRectF>
#include <QString>
#include <QWidget>

// A small still picture of the desktop's privacy settings, drawn rather than
// shown as an image, that points the user at the switch granting a
// permission: a title bar with three window dots, a sidebar entry "Privacy &
// Security", and a pane headed with the permission's panel name and symbol
// holding Tovaly's row with its switch turned on. Only the heading differs
// from one permission to the next; the picture never shows whether the
// permission is granted. It takes the width it is given and is as tall as
// its texts need there; assistive technologies read it as one element.
class PermissionPanelIllustration : public QWidget {
    Q_OBJECT
public:
    // `title` is the panel's name, `symbol` a TovIcons name shown before it,
    // `section` the entry of the settings window's sidebar that holds the
    // panel (the page that the walkthrough's settings button opens).
    PermissionPanelIllustration(const QString& title, const QString& symbol, const QString& section,
        QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString symbol() const { return m_symbol; }

    // Where each part is drawn at a given width, in the widget's coordinates.
    struct Geometry {
        QRectF titleBar;
        QRectF dots[3];
        QRectF caption;
        QRectF sidebar;
        QRectF sidebarSymbol;
        QRectF sidebarText;
        QRectF pane;
        QRectF headingSymbol;
        QRectF headingText;
        QRectF appRow;
        QRectF appIcon;
        QRectF appName;
        QRectF toggle;
        QRectF instruction;
        QRectF footnote;
        int height = 0;
    };
    Geometry geometry(int width) const;

    // The picture's fixed texts, as drawn.
    static QString caption();
    QString sidebarText() const { return m_section; }
    static QString appName();
    static QString toggleText();
    static QString instruction();
    static QString footnote();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int padding = 18;
    static constexpr int spacing = 12;
    static constexpr int sidebarWidth = 118;
    static constexpr int bodySpacing = 18;
    static constexpr qreal cornerRadius = 14;
    static constexpr qreal rowCornerRadius = 9;
    static constexpr int rowPadding = 12;
    static constexpr int iconSide = 24;
    static constexpr int dotSide = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void describeForAccessibility();

    QString m_title;
    QString m_symbol;
    QString m_section;
    QIcon m_appIcon;
};
