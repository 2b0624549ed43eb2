#pragma once

#include "interfaces/Progress.h"

#include <QProgressDialog>

// Progress as a modal dialog with a bar, the name of the step under way and
// the button 取消. It appears once the work has run for half a second, and
// keeps the window painted while the work runs on the window's thread.
class ProgressDialog : public Progress {
public:
    ProgressDialog(const QString& title, QWidget* parent);
    bool advance(qsizetype done, qsizetype total, const QString& what) override;

private:
    QProgressDialog m_dialog;
};
