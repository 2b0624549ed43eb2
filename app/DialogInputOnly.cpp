#include "app/DialogInputOnly.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>

DialogInputOnly::DialogInputOnly() {
    QCoreApplication::instance()->installEventFilter(this);
}

DialogInputOnly::~DialogInputOnly() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool DialogInputOnly::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (!widget || qobject_cast<const QDialog*>(widget->window()))
        return false;
    // An accepted override keeps the key from triggering a menu item's
    // shortcut or mnemonic; the key itself is then dropped above.
    if (event->type() == QEvent::ShortcutOverride)
        event->accept();
    return true;
}
