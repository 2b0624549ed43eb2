#pragma once

#include <QString>

// Gives a dialog's control its name as object and accessible name, so that
// it can be found and driven from outside.
template <class Control> Control* named(Control* control, const QString& name) {
    control->setObjectName(name);
    control->setAccessibleName(name);
    return control;
}
