#pragma once

#include <QObject>

// While it lives, the user's mouse, wheel and key input reaches dialogs
// alone. Long work on the window's thread lets events through while it shows
// its progress dialog; without this, a command started from the window in
// the meantime would run inside the work (and its transaction), and a 取消
// would undo it too.
class DialogInputOnly : public QObject {
public:
    DialogInputOnly();
    ~DialogInputOnly() override;
    DialogInputOnly(const DialogInputOnly&) = delete;
    DialogInputOnly& operator=(const DialogInputOnly&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
