#include "documents/HtmlHighlighter.h"
#include "look/DesignColours.h"
#include "tests/app/support/ShellFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

// The window on a light and on a dark palette, and when the desktop switches
// between them while it runs.

namespace {

double luminance(const QColor& colour) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double contrast(const QColor& a, const QColor& b) {
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// Every text-bearing control of the window whose text is hard to read. A
// disabled control's text is greyed on purpose, and the search box's grey
// placeholder is held to its own measure.
QStringList unreadableControls(QWidget& window) {
    QStringList unreadable;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isEnabled() || widget->objectName() == QStringLiteral("编辑框_搜索"))
            continue;
        if (!qobject_cast<QLabel*>(widget) && !qobject_cast<QCheckBox*>(widget) &&
            !qobject_cast<QMenuBar*>(widget) && !qobject_cast<QAbstractItemView*>(widget) &&
            !qobject_cast<QLineEdit*>(widget) && !qobject_cast<QPlainTextEdit*>(widget))
            continue;
        const QPalette& palette = widget->palette();
        const double ratio = contrast(palette.color(widget->foregroundRole()),
                                      palette.color(widget->backgroundRole()));
        if (ratio < 4.5)
            unreadable << QStringLiteral("%1 (%2)").arg(widget->objectName()).arg(ratio);
    }
    return unreadable;
}

} // namespace

class ThemesTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QApplication::setPalette(QApplication::style()->standardPalette());
        m_shell = std::make_unique<ShellFixture>();
    }
    void cleanup() {
        m_shell.reset();
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    // On a light palette the design's own colours show.
    void lightPaletteShowsTheDesignColours() {
        MainWindow& window = m_shell->showWindow();
        const MainWindowControls& c = window.controls();
        QCOMPARE(window.palette().color(QPalette::Window), QColor(0xEF, 0xEF, 0xEF));
        QCOMPARE(c.searchBox->palette().color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(c.treeBox->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(c.treeBox->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(unreadableControls(window), QStringList());
    }

    // On a dark palette every text stays readable, the placeholder and the
    // code box's highlighting included.
    void darkPaletteStaysReadable() {
        QApplication::setPalette(sampleDarkPalette());
        MainWindow& window = m_shell->showWindow();
        const MainWindowControls& c = window.controls();
        QCOMPARE(window.palette().color(QPalette::Window),
                 sampleDarkPalette().color(QPalette::Window));
        QCOMPARE(unreadableControls(window), QStringList());
        QVERIFY(contrast(c.searchBox->palette().color(QPalette::Text),
                         c.searchBox->palette().color(QPalette::Base)) >= 3);
        const QColor codeGround = c.codeBox->palette().color(QPalette::Base);
        const DesignColours colours = designColours();
        for (const QColor& markup : {colours.markupTag, colours.markupValue, colours.markupComment})
            QVERIFY2(contrast(markup, codeGround) >= 4.5, qPrintable(markup.name()));
    }

    // The desktop switching to dark and back while the window is open.
    void followsThePaletteWhileRunning() {
        MainWindow& window = m_shell->showWindow();
        const MainWindowControls& c = window.controls();
        QApplication::setPalette(sampleDarkPalette());
        QCOMPARE(window.palette().color(QPalette::Window),
                 sampleDarkPalette().color(QPalette::Window));
        QCOMPARE(c.treeBox->palette().color(QPalette::Base),
                 sampleDarkPalette().color(QPalette::Base));
        QCOMPARE(unreadableControls(window), QStringList());
        QApplication::setPalette(QApplication::style()->standardPalette());
        QCOMPARE(window.palette().color(QPalette::Window), QColor(0xEF, 0xEF, 0xEF));
        QCOMPARE(c.searchBox->palette().color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));
    }

private:
    std::unique_ptr<ShellFixture> m_shell;
};

QTEST_MAIN(ThemesTest)
#include "tst_themes.moc"
