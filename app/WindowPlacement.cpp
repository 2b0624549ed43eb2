#include "app/WindowPlacement.h"

#include "app/Settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The strip along the top of a window that a user drags it by, and how much
// of it must lie on a screen for the window to count as within reach.
constexpr int topStripHeight = 30;
constexpr int reachableStripWidth = 100;

bool isWithinReach(const QRect& bounds, const QRect& screen) {
    const QRect strip(bounds.left(), bounds.top(), bounds.width(),
                      std::min(bounds.height(), topStripHeight));
    const QRect shown = strip.intersected(screen);
    return !shown.isEmpty() && shown.width() >= std::min(bounds.width(), reachableStripWidth);
}

// How far apart two rectangles lie: 0 when they touch or overlap.
qint64 distanceBetween(const QRect& a, const QRect& b) {
    const qint64 across = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const qint64 down = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    return across * across + down * down;
}

} // namespace

QRect reachableBounds(const QRect& stored, const QList<QRect>& screens) {
    if (screens.isEmpty() || std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) {
            return isWithinReach(stored, screen);
        }))
        return stored;
    const QRect nearest =
        *std::min_element(screens.begin(), screens.end(), [&](const QRect& a, const QRect& b) {
            return distanceBetween(stored, a) < distanceBetween(stored, b);
        });
    const QSize size = stored.size().boundedTo(nearest.size());
    const int left = std::clamp(stored.left(), nearest.left(), nearest.right() + 1 - size.width());
    const int top = std::clamp(stored.top(), nearest.top(), nearest.bottom() + 1 - size.height());
    return QRect(QPoint(left, top), size);
}

void restorePlacement(QWidget& window, const Settings& settings) {
    if (settings.readFlag(maximisedKey)) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return;
    }
    const int left = settings.readInteger(leftKey, QStringLiteral("200"));
    const int top = settings.readInteger(topKey, QStringLiteral("200"));
    const int width = settings.readInteger(widthKey, QStringLiteral("850"));
    const int height = settings.readInteger(heightKey, QStringLiteral("500"));
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    window.setGeometry(reachableBounds(QRect(left, top, width, height), screens));
}

void savePlacement(const QWidget& window, const Settings& settings) {
    const bool maximised = window.isMaximized() && !window.isMinimized();
    settings.writeFlag(maximisedKey, maximised);
    if (maximised)
        return;
    // A minimised window may report where it sits as an icon; the bounds it
    // comes back to are the ones to keep.
    const QRect bounds = window.normalGeometry();
    settings.writeInteger(leftKey, bounds.x());
    settings.writeInteger(topKey, bounds.y());
    settings.writeInteger(widthKey, bounds.width());
    settings.writeInteger(heightKey, bounds.height());
}

void setStaysOnTop(QWidget& window, bool onTop) {
    // Changing a window's flags hides it; a shown window is shown again.
    const bool shown = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown)
        window.show();
}
