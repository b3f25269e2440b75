#pragma once

class QHBoxLayout;
class QWidget;

// Layout helpers shared by the common widgets and the pages.
class TovLayout {
public:
    TovLayout() = delete;

    // A row holding `widget` as wide as the row allows up to the widget's
    // maximum width, centred in the row (the widget is made horizontally
    // expanding). The row has no margins or spacing of its own.
    static QHBoxLayout* centredRow(QWidget* widget);
};
