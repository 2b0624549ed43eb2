#pragma once

#include <QString>

// Long work reports how far it has come through this, and learns whether the
// user has cancelled it. The window shows it as a progress dialog with 取消;
// the command line and tests have their own.
class Progress {
public:
    virtual ~Progress() = default;
    // done of total steps are finished, the next one being what (a name to
    // show). False once the work is to stop: the user cancelled.
    virtual bool advance(qsizetype done, qsizetype total, const QString& what) = 0;
};
