#pragma once

class QAbstractScrollArea;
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

// Makes `area` scroll vertically with its scroll bar's room always kept at
// the trailing edge, the bar drawn there only while there is something to
// scroll. The content's width then never depends on whether the bar is
// shown: with a bar that took its room only when needed, content whose
// height follows its width (wrapped text) could need the bar at the
// narrower width and not at the wider one, and the area would switch the
// bar on and off for ever. The area itself is no Tab stop: the keyboard
// goes to the controls inside it, and it scrolls to show them.
void scrollVertically(QAbstractScrollArea* area);

} // namespace TovLayout
