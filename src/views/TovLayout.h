#pragma once

class QHBoxLayout;
class QWidget;

// Layout helpers shared by the common widgets and the pages.
class TovLayout {
public:
    TovLayout() = delete;

    // The usual distance between neighbours in a row that sets none of its own.
    static constexpr int defaultSpacing = 8;

    // A row holding `widget` as wide as the row allows up to the widget's
    // maximum width, centred in the row (the widget is made horizontally
    // expanding). The row has no margins or spacing of its own.
    static QHBoxLayout* centredRow(QWidget* widget);
};
