/*
 * Drives a FindBar on a QPlainTextEdit or a QTextBrowser, picked by the data row, with real key
 * events. openAndType opens the bar with Ctrl+F and types the search text. The test then steps
 * with Return and Shift+Return through the matches, switches on exact case, expects the no-match
 * label, and closes with Esc. Each step starts from the cursor and the field text that the step
 * before it left.
 */
#include "documents/FindBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBrowser>

// The find bar over the two kinds of text box it serves: Ctrl+F, Enter and
// Shift+Enter, letter case, going round past the ends, and Esc.
class FindBarTest : public QObject {
    Q_OBJECT

    // Opens the bar with Ctrl+F in the box and types text into it.
    static FindBar* openAndType(QWidget& box, const QString& text) {
        box.setFocus();
        QTest::keyClick(&box, Qt::Key_F, Qt::ControlModifier);
        // The bar and its parts are found by object name among the box's children, so these names
        // must match the ones FindBar sets.
        auto* bar = box.findChild<FindBar*>(QStringLiteral("查找栏"));
        // If Ctrl+F showed no bar, nothing is typed and the caller's check fails.
        if (bar && bar->isVisible())
            QTest::keyClicks(bar->findChild<QLineEdit*>(QStringLiteral("查找内容")), text);
        return bar;
    }

private slots:
    void findsInBothKindsOfBox_data() {
        QTest::addColumn<bool>("plain");
        QTest::newRow("code box") << true;
        QTest::newRow("view") << false;
    }
    void findsInBothKindsOfBox() {
        QFETCH(bool, plain);
        QWidget window;
        window.resize(500, 300);
        QPlainTextEdit code(&window);
        QTextBrowser view(&window);
        const QString text = QStringLiteral("Abc 笔记 abc\n第二行 ABC");
        code.setPlainText(text);
        view.setPlainText(text);
        QWidget& box = plain ? static_cast<QWidget&>(code) : static_cast<QWidget&>(view);
        box.resize(480, 280);
        auto selected = [&] {
            return plain ? code.textCursor().selectedText() : view.textCursor().selectedText();
        };
        auto position = [&] {
            return plain ? code.textCursor().position() : view.textCursor().position();
        };
        if (plain)
            new FindBar(code);
        else
            new FindBar(view);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        FindBar* bar = openAndType(box, QStringLiteral("abc"));
        QVERIFY(bar && bar->isVisible());
        auto* field = bar->findChild<QLineEdit*>(QStringLiteral("查找内容"));
        QCOMPARE(QApplication::focusWidget(), field);
        QVERIFY(bar->geometry().bottom() <= box.height());

        // Letter case aside: Abc, abc, ABC, then round to Abc again.
        QList<int> ends;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(selected().toLower(), QStringLiteral("abc"));
            ends << position();
        }
        // Positions are match ends. Abc ends at 3; a space, two characters and a space put abc at
        // 7 to 10; the newline counts as one, so ABC sits at 15 to 18; the fourth Return goes
        // round to 3.
        QCOMPARE(ends, QList<int>({3, 10, 18, 3}));
        // Backwards from the first, it goes round to the last.
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(position(), 18);
        QCOMPARE(selected(), QStringLiteral("ABC"));

        // With exact case on, ABC can match only the last word, and aBc matches nothing.
        bar->findChild<QCheckBox*>(QStringLiteral("区分大小写"))->setChecked(true);
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("ABC"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(selected(), QStringLiteral("ABC"));
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("aBc"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(bar->findChild<QLabel*>(QStringLiteral("找不到"))->isVisible());

        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), &box);
    }
};

QTEST_MAIN(FindBarTest)
#include "tst_findbar.moc"
