#pragma once

#include <QKeyEvent>

// The keys that stand for the right button: the Menu key and Shift+F10.
inline bool isContextMenuKey(const QKeyEvent& key) {
    return key.key() == Qt::Key_Menu ||
           (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier);
}
