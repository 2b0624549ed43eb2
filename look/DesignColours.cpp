/*
 * Picks the design colours from the application's palette and re-runs callers' colouring whenever
 * that palette changes. followPalette applies a callback once, then hands it to one PaletteWatch,
 * made on first use, which filters the application object's events and, on
 * ApplicationPaletteChange, calls every registered callback in registration order. Each
 * registration is keyed by a child QObject of its widget, so destroying the widget drops the
 * entry. isDarkPalette compares ground and text lightness; designColours chooses the fixed set or
 * palette roles by it, and sampleDarkPalette gives a palette it judges dark.
 */
#include "look/DesignColours.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include <utility>
#include <vector>

namespace {

// The application alone hears of a new palette. One filter on it tells
// every follower, so that other events pass one filter, not one per widget.
class PaletteWatch : public QObject {
public:
    static PaletteWatch& instance() {
        // Made on the first followPalette call, which therefore needs a QCoreApplication to exist;
        // the application object becomes its parent.
        static PaletteWatch* watch = new PaletteWatch;
        return *watch;
    }
    void follow(QObject* widget, std::function<void()> apply) {
        // A follower goes with its widget.
        auto* follower = new QObject(widget);
        m_followers.emplace_back(follower, std::move(apply));
        // destroyed fires while the widget deletes its children; the captured pointer is only
        // compared, never dereferenced, when the entry is removed.
        connect(follower, &QObject::destroyed, this, [this, follower] {
            std::erase_if(m_followers,
                          [follower](const auto& entry) { return entry.first == follower; });
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() &&
            event->type() == QEvent::ApplicationPaletteChange) {
            for (const auto& [follower, apply] : m_followers)
                apply();
        }
        // The event is never consumed, so the application and its widgets still receive the
        // palette change.
        return QObject::eventFilter(watched, event);
    }

private:
    PaletteWatch() : QObject(QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    std::vector<std::pair<QObject*, std::function<void()>>> m_followers;
};

} // namespace

// Window lightness 30 against text lightness 220 counts as dark; equal lightness counts as light.
bool isDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

DesignColours designColours() {
    const QPalette palette = QGuiApplication::palette();
    if (!isDarkPalette(palette))
        return {QColor(0xEF, 0xEF, 0xEF), QColor(0xC0, 0xC0, 0xC0), QColor(0x80, 0x80, 0x80),
                QColor(0x00, 0x00, 0x00), QColor(0xFF, 0xFF, 0xFF), QColor(0x00, 0x00, 0x00),
                QColor(0x00, 0x00, 0xA0), QColor(0xA0, 0x30, 0x00), QColor(0x70, 0x80, 0x70)};
    // The highlighting's hues, light enough to read on a dark ground.
    return {palette.color(QPalette::Window),
            palette.color(QPalette::PlaceholderText),
            palette.color(QPalette::PlaceholderText),
            palette.color(QPalette::Text),
            palette.color(QPalette::Base),
            palette.color(QPalette::Text),
            QColor(0x8A, 0xB4, 0xF8),
            QColor(0xF0, 0xA0, 0x70),
            QColor(0x9C, 0xB0, 0x9C)};
}

void followPalette(QObject* widget, std::function<void()> apply) {
    // Applying before registering colours the widget at once, even if the palette never changes.
    apply();
    PaletteWatch::instance().follow(widget, std::move(apply));
}

QPalette sampleDarkPalette() {
    QPalette palette;
    const QColor ground(0x20, 0x21, 0x24);
    const QColor text(0xE8, 0xEA, 0xED);
    palette.setColor(QPalette::Window, ground);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x17, 0x18, 0x1A));
    palette.setColor(QPalette::AlternateBase, ground);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x2A, 0x2B, 0x2E));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x9A, 0xA0, 0xA6));
    palette.setColor(QPalette::Highlight, QColor(0x3D, 0x6F, 0xC4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x8A, 0xB4, 0xF8));
    palette.setColor(QPalette::LinkVisited, QColor(0xC5, 0x8A, 0xF9));
    // Disabled text in these three roles shares one grey.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x80, 0x84, 0x88));
    return palette;
}
