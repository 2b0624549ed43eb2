/*
 * Checks DialogPrompts against real Qt dialogs, with Chinese Qt translations installed so that
 * standard buttons carry Chinese text. Each test first arms whenDialogShows and then makes the
 * blocking prompt call. The queued callback runs inside the dialog's own event loop, checks the
 * titles, object and accessible names, list columns and current row, and presses a button. The
 * blocking call then returns, and its answer is compared with the expected result. The progress
 * dialog is not modal, so that test finds it as a child of a shown window instead.
 */
#include "app/DialogPrompts.h"
#include "app/Program.h"
#include "documents/HtmlView.h"
#include "interfaces/Progress.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <functional>

namespace {

// Runs answer on the modal dialog once it is up.
void whenDialogShows(const std::function<void(QWidget*)>& answer) {
    // A zero-delay timer fires only once an event loop runs, which here is the modal dialog's own
    // loop; QTRY_VERIFY polls until that dialog is the active modal widget.
    QTimer::singleShot(0, [answer] {
        QWidget* dialog = nullptr;
        QTRY_VERIFY((dialog = QApplication::activeModalWidget()) != nullptr);
        answer(dialog);
    });
}

// Sorted so that comparisons do not depend on the platform's button order; the dialog is assumed
// to contain a QDialogButtonBox.
QStringList buttonTexts(QWidget* dialog) {
    QStringList texts;
    for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
        texts << button->text();
    texts.sort();
    return texts;
}

} // namespace

class PromptsTest : public QObject {
    Q_OBJECT

    QTranslator m_qtTexts;
    // One prompts object serves every test; the translator is kept as a member so it stays
    // installed for all of them.
    DialogPrompts m_prompts;

private slots:
    void initTestCase() { QVERIFY(installChineseQtTranslations(m_qtTexts)); }

    void textBox() {
        whenDialogShows([](QWidget* dialog) {
            auto* input = qobject_cast<QInputDialog*>(dialog);
            QVERIFY(input);
            // With an empty title argument, the dialog uses this default title.
            QCOMPARE(input->windowTitle(), QStringLiteral("请输入："));
            QCOMPARE(input->labelText(), QStringLiteral("请输入新知识库的名称"));
            QCOMPARE(input->textValue(), QStringLiteral("新建 知识库"));
            QCOMPARE(buttonTexts(input), QStringList({"取消(&C)", "确认输入(&O)"}));
            // Replaces the preset text, so the returned value must be the typed answer, not the
            // default.
            input->findChild<QLineEdit*>()->setText(QStringLiteral("笔记"));
            input->accept();
        });
        QCOMPARE(m_prompts.askText(QStringLiteral("请输入新知识库的名称"), QString(),
                                   QStringLiteral("新建 知识库")),
                 QStringLiteral("笔记"));

        // A given title replaces the default, and rejecting the dialog must make askText return a
        // null QString.
        whenDialogShows([](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("标题"));
            static_cast<QDialog*>(dialog)->reject();
        });
        QCOMPARE(m_prompts.askText(QStringLiteral("提示"), QStringLiteral("标题"),
                                   QStringLiteral("不要")),
                 QString());
    }

    // Only Yes proceeds; Qt's own buttons speak Chinese.
    void yesNoBox_data() {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("result");
        // Columns are plain ints, so enum values are cast here and cast back in the test.
        QTest::newRow("question, yes")
            << int(Prompts::Icon::Question) << int(QMessageBox::Yes) << true;
        QTest::newRow("question, no")
            << int(Prompts::Icon::Question) << int(QMessageBox::No) << false;
        QTest::newRow("information, yes")
            << int(Prompts::Icon::Information) << int(QMessageBox::Yes) << true;
        // Closing without a button is simulated by reject(), which must count as No.
        QTest::newRow("closed") << int(Prompts::Icon::Question) << int(QMessageBox::Escape)
                                << false;
    }
    void yesNoBox() {
        QFETCH(int, icon);
        QFETCH(int, button);
        QFETCH(bool, result);
        const Prompts::Icon promptIcon = Prompts::Icon(icon);
        whenDialogShows([promptIcon, button](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            // Question maps to QMessageBox::Question; every other icon in these rows expects
            // Information.
            QCOMPARE(box->icon(), promptIcon == Prompts::Icon::Question ? QMessageBox::Question
                                                                        : QMessageBox::Information);
            QCOMPARE(box->text(), QStringLiteral("确定删除吗？"));
            QCOMPARE(box->button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
            if (button == QMessageBox::Escape)
                box->reject();
            else
                box->button(QMessageBox::StandardButton(button))->click();
        });
        QCOMPARE(
            m_prompts.askYesNo(QStringLiteral("确定删除吗？"), QStringLiteral("删除"), promptIcon),
            result);
    }

    // 备份 lists the backups with the newest chosen; 恢复为新知识库 answers
    // the chosen one, found by the names a driver from outside uses.
    void backupDialog_data() {
        QTest::addColumn<int>("row");      // chosen in the list; -1 leaves the first
        QTest::addColumn<bool>("restore"); // 恢复为新知识库, else 关闭
        QTest::addColumn<int>("answer");   // -1 for none
        // Row -1 leaves the preselected first entry, so the expected answer is index 0.
        QTest::newRow("the newest") << -1 << true << 0;
        QTest::newRow("an older one") << 1 << true << 1;
        QTest::newRow("closed") << 1 << false << -1;
    }
    void backupDialog() {
        QFETCH(int, row);
        QFETCH(bool, restore);
        QFETCH(int, answer);
        whenDialogShows([row, restore](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("备份"));
            QCOMPARE(dialog->objectName(), QStringLiteral("备份"));
            QCOMPARE(dialog->accessibleName(), QStringLiteral("备份"));
            auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("备份列表"));
            QVERIFY(list);
            QCOMPARE(list->accessibleName(), QStringLiteral("备份列表"));
            QCOMPARE(list->topLevelItemCount(), 2);
            // Column 0 holds the date and column 2 the size; column 1, the time, is not checked.
            QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("2026-12-10"));
            QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("2.5 MB"));
            // The first entry passed in is current when the dialog opens.
            QCOMPARE(list->currentItem(), list->topLevelItem(0));
            if (row >= 0)
                list->setCurrentItem(list->topLevelItem(row));
            const QString button =
                restore ? QStringLiteral("恢复为新知识库") : QStringLiteral("关闭");
            // Buttons are found by an object name equal to their visible text, which must also
            // match their accessible name.
            auto* push = dialog->findChild<QPushButton*>(button);
            QVERIFY(push);
            QCOMPARE(push->accessibleName(), button);
            QCOMPARE(push->text(), button);
            push->click();
        });
        const std::optional<qsizetype> chosen = m_prompts.chooseBackup(
            {{"2026-12-11", "09:30:00", "1.2 MB"}, {"2026-12-10", "18:05:41", "2.5 MB"}});
        // A chosen entry comes back as its index in the list passed in; closing gives nullopt.
        QCOMPARE(chosen, answer < 0 ? std::nullopt : std::optional<qsizetype>(answer));
    }

    // 回收站 lists the deletions with the newest chosen; 恢复 and 彻底删除
    // answer with the chosen one, 关闭 with nothing.
    void trashDialog_data() {
        QTest::addColumn<int>("row");        // chosen in the list; -1 leaves the first
        QTest::addColumn<QString>("button"); // 恢复, 彻底删除 or 关闭
        QTest::addColumn<int>("action");     // -1 for none
        QTest::newRow("restore the newest") << -1 << "恢复" << int(TrashChoice::Action::Restore);
        QTest::newRow("purge an older one") << 1 << "彻底删除" << int(TrashChoice::Action::Purge);
        QTest::newRow("closed") << 1 << "关闭" << -1;
    }
    void trashDialog() {
        QFETCH(int, row);
        QFETCH(QString, button);
        QFETCH(int, action);
        whenDialogShows([row, button](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("回收站"));
            QCOMPARE(dialog->objectName(), QStringLiteral("回收站"));
            QCOMPARE(dialog->accessibleName(), QStringLiteral("回收站"));
            auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("回收站列表"));
            QVERIFY(list);
            QCOMPARE(list->accessibleName(), QStringLiteral("回收站列表"));
            QCOMPARE(list->topLevelItemCount(), 2);
            QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("文档乙"));
            QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("目录甲"));
            // Column 3 holds the last field passed in, which is "1" for the second entry.
            QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("1"));
            QCOMPARE(list->currentItem(), list->topLevelItem(0));
            QCOMPARE(buttonTexts(dialog), QStringList({"关闭", "彻底删除", "恢复"}));
            if (row >= 0)
                list->setCurrentItem(list->topLevelItem(row));
            auto* push = dialog->findChild<QPushButton*>(button);
            QVERIFY(push);
            QCOMPARE(push->accessibleName(), button);
            push->click();
        });
        const std::optional<TrashChoice> choice =
            m_prompts.chooseInTrash({{"目录丙", "顶层", "2026-12-11 09:30:00", "3"},
                                     {"文档乙", "目录甲", "2026-12-10 18:05:41", "1"}});
        QCOMPARE(choice.has_value(), action >= 0);
        if (choice) {
            QCOMPARE(int(choice->action), action);
            // The returned index is the row that was current at the click, which is 0 when the
            // test did not move the selection.
            QCOMPARE(choice->index, row < 0 ? 0 : row);
        }
    }

    // 历史版本 shows the version chosen in 版本列表 in 版本预览, made only
    // when chosen; 恢复此版本 answers the chosen one.
    void versionsDialog() {
        QList<qsizetype> shown;
        // Records each index the dialog asks to render and checks that the view it passes is the
        // named preview.
        const auto showVersion = [&shown](qsizetype index, HtmlView& view) {
            shown << index;
            QCOMPARE(view.objectName(), QStringLiteral("版本预览"));
            QCOMPARE(view.accessibleName(), QStringLiteral("版本预览"));
        };
        whenDialogShows([&shown](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("历史版本"));
            QCOMPARE(dialog->objectName(), QStringLiteral("历史版本"));
            auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("版本列表"));
            QVERIFY(list);
            QCOMPARE(list->accessibleName(), QStringLiteral("版本列表"));
            QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("旧名"));
            QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("12 字"));
            // On opening, only the initially current version, index 0, has been rendered.
            QCOMPARE(shown, QList<qsizetype>{0});
            list->setCurrentItem(list->topLevelItem(2));
            list->setCurrentItem(list->topLevelItem(1));
            // Selecting rows 2 then 1 adds exactly one render each, in selection order, so no
            // version is rendered until chosen.
            QCOMPARE(shown, (QList<qsizetype>{0, 2, 1}));
            QCOMPARE(buttonTexts(dialog), QStringList({"关闭", "恢复此版本"}));
            auto* push = dialog->findChild<QPushButton*>(QStringLiteral("恢复此版本"));
            QVERIFY(push);
            push->click();
        });
        const std::optional<qsizetype> chosen =
            m_prompts.chooseVersion({{"2026-12-11 09:30:00", "新名", "20 字"},
                                     {"2026-12-11 09:00:00", "旧名", "12 字"},
                                     {"2026-12-10 18:05:41", "最早", "0 字"}},
                                    showVersion);
        // The answer is the row that was current when 恢复此版本 was clicked.
        QCOMPARE(chosen, std::optional<qsizetype>(1));
    }

    // The progress dialog shows the step under way, and once 取消 is pressed
    // the work is told to stop.
    void progressDialog() {
        QWidget window;
        window.show();
        // The progress dialog is looked up as a child of this window, so the window must be shown
        // and active before showProgress.
        QApplication::setActiveWindow(&window);
        const std::unique_ptr<Progress> progress = m_prompts.showProgress(QStringLiteral("导出"));
        // advance returns true as long as the work has not been cancelled.
        QVERIFY(progress->advance(0, 3, QStringLiteral("第一篇")));
        // The dialog may appear only after a delay, so the test waits here and later polls for
        // visibility.
        QTest::qWait(600);
        QVERIFY(progress->advance(1, 3, QStringLiteral("第二篇")));
        auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("进度"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("导出"));
        QCOMPARE(dialog->findChild<QLabel*>()->text(), QStringLiteral("第二篇"));
        // The value follows the step index given to advance, here 1 of 3.
        QCOMPARE(dialog->value(), 1);
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("取消"));
        QVERIFY(cancel);
        QCOMPARE(cancel->accessibleName(), QStringLiteral("取消"));
        cancel->click();
        // After 取消 is clicked, the next advance returns false, which tells the work to stop.
        QVERIFY(!progress->advance(2, 3, QStringLiteral("第三篇")));
    }
};

QTEST_MAIN(PromptsTest)
#include "tst_prompts.moc"
