#pragma once

#include <QList>
#include <QRect>

class QWidget;
class Settings;

// Placement at start: maximised when 最大化 is "真" (no geometry is read
// then), else the stored left, top, width and height, the window's geometry
// without its frame, kept within reach on the screens there are now.
void restorePlacement(QWidget& window, const Settings& settings);

// Where a window with the stored bounds goes among screens with these
// available areas: where it was stored while enough of its top edge lies on
// one of them to take hold of it; else (a screen unplugged, a smaller one, a
// new scale) moved onto the nearest screen, and made smaller where it does
// not fit there.
QRect reachableBounds(const QRect& stored, const QList<QRect>& screens);

// Placement at close: a maximised window writes only 最大化 = "真", so the
// bounds of an earlier close survive; any other window (a minimised one
// included) writes 最大化 = "假" and its normal, restored bounds.
void savePlacement(const QWidget& window, const Settings& settings);

// Makes the window stay on top of other windows, or not.
void setStaysOnTop(QWidget& window, bool onTop);
