#pragma once

#include "app/DesktopUrlOpener.h"
#include "app/KnowledgeBaseLife.h"
#include "app/MainWindowControls.h"
#include "interfaces/StatusView.h"

#include <QMainWindow>
#include <memory>

class ApplicationContext;
class ExchangeCommands;
class KeptChangesCommands;
class Prompts;
class TreeBox;
class WindowComponents;

// The one visible window: it creates the controls at their design places,
// re-places them on every change of size and hands each event to one
// handler. It is also the status view that every subsystem reports to, and
// it follows the knowledge base's life (file name, catalogue).
class MainWindow : public QMainWindow, public StatusView {
    Q_OBJECT
public:
    MainWindow(ApplicationContext& context, Prompts& prompts);
    ~MainWindow() override;

    const MainWindowControls& controls() const { return m_controls; }
    const MainWindowMenus& menus() const { return m_menus; }

    // A knowledge base file given to the program, which the first activation
    // opens instead of the last one used; before the window is shown.
    void openAtStart(const QString& path) { m_givenKnowledgeBase = path; }

    // An edit session is in progress (the edit page is shown).
    bool isEditing() const;
    // The model of 树型框.
    TreeBox& treeBox() const;
    // The window's area below the menu bar, status bar included.
    QSize clientArea() const;

    void showStatus(const QString& text) override;
    void setBusy(bool busy) override;
    // Puts the file name of the open knowledge base into the status bar's
    // part after "当前知识库:".
    void showKnowledgeBaseName(const QString& fileName);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenus();
    void createControls();
    void createStatusBar();
    void setTabOrder();
    void connectMenus();

    void onCreated();
    void onFirstActivation();
    void onKnowledgeBaseChanged(const OpenOutcome& outcome);
    void onOpenKnowledgeBase();
    void onNewKnowledgeBase();
    void onRestoreBackup();
    void onStaysOnTop(bool checked);
    void onAboutProgram();
    void onAboutMaker();

    ApplicationContext& m_context;
    Prompts& m_prompts;
    MainWindowControls m_controls;
    MainWindowMenus m_menus;
    DesktopUrlOpener m_urlOpener;
    KnowledgeBaseLife m_life;
    std::unique_ptr<WindowComponents> m_components;
    std::unique_ptr<KeptChangesCommands> m_keptChanges;
    std::unique_ptr<ExchangeCommands> m_exchange;
    bool m_activated = false;
    QString m_givenKnowledgeBase;
};
