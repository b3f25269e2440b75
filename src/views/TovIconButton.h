#pragma once

#include "views/TovPlainButton.h"

// A plain button that shows only its symbol, in ink at the body text's size,
// named for assistive technology by its label: the copy, edit and delete
// buttons of the library's rows.
class TovIconButton : public TovPlainButton {
    Q_OBJECT
public:
    TovIconButton(const QString& symbol, const QString& accessibleName, QWidget* parent = nullptr);
};
