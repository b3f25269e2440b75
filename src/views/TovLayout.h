#pragma once

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

// Layout helpers shared by the common widgets and the pages.
namespace TovLayout {

// The usual distance between neighbours in a row that sets none of its own.
inline constexpr int defaultSpacing = 8;

// A row holding `widget` as wide as the row allows up to the widget's
// maximum width, centred in the row (the widget is made horizontally
// expanding). The row has no margins or spacing of its own.
QHBoxLayout* centredRow(QWidget* widget);
// A column without margins, `spacing` between its items: the layout of
// `owner`, or one to nest in another layout when there is no owner.
QVBoxLayout* column(int spacing, QWidget* owner = nullptr);
// The same as a row.
QHBoxLayout* row(int spacing, QWidget* owner = nullptr);

} // namespace TovLayout
