/*
 * Drives one program run for tests. The temporary run directory holds the settings file, and the
 * window and its ApplicationContext are created lazily and destroyed together. endWindow destroys
 * the window before the context it was built on, and the destructor relies on that same order.
 */
#include "ShellFixture.h"

#include <QFile>
#include <QMenuBar>
#include <QTest>

ShellFixture::ShellFixture() = default;

ShellFixture::~ShellFixture() {
    endWindow();
}

// Truncate replaces any earlier contents wholly. A failed open fails the test and writes nothing.
void ShellFixture::writeSettings(const QByteArray& bytes) const {
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray ShellFixture::settingsBytes() const {
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ShellFixture::settingsExist() const {
    return QFile::exists(settingsPath());
}

// Later calls return the same window without a new context. After endWindow, the next call makes a
// fresh context and window in the same run directory.
MainWindow& ShellFixture::createWindow() {
    if (!m_window) {
        m_context = std::make_unique<ApplicationContext>(runDirectory());
        m_window = std::make_unique<MainWindow>(*m_context, m_prompts);
    }
    return *m_window;
}

MainWindow& ShellFixture::showWindow() {
    MainWindow& window = createWindow();
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        QTest::qFail("the main window did not become active", __FILE__, __LINE__);
    return window;
}

void ShellFixture::endWindow() {
    m_window.reset();
    m_context.reset();
}

// The menu bar's height is added because it takes part of the window height above the client area.
// Processing events lets the resize take effect before the check. A window must already exist.
void ShellFixture::resizeClientArea(QSize clientArea) {
    MainWindow& window = *m_window;
    window.resize(clientArea.width(), clientArea.height() + window.menuBar()->height());
    QCoreApplication::processEvents();
    if (window.clientArea() != clientArea)
        QTest::qFail("the client area did not take the size asked for", __FILE__, __LINE__);
}
