#include "documents/DraftKeeper.h"

#include "documents/EditSession.h"
#include "interfaces/Prompts.h"
#include "interfaces/StatusView.h"
#include "store/KnowledgeBase.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>

namespace {

using std::chrono::milliseconds;

// Quiet time after a change before the draft is written, and the longest a
// change waits while changes go on: a process killed while the user types
// loses at most the last few seconds.
constexpr milliseconds quietDelay{2000};
constexpr milliseconds longestDelay{5000};

const QString draftQuestion = QStringLiteral("发现上次未保存的编辑内容，是否恢复？");

} // namespace

DraftKeeper::DraftKeeper(EditSession& session, QWidget& window, QString dataDirectory,
                         StatusView& status, Prompts& prompts)
    : m_session(session), m_dataDirectory(std::move(dataDirectory)), m_status(status),
      m_prompts(prompts) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DraftKeeper::writeNow);
    connect(&session, &EditSession::sessionStarted, this, &DraftKeeper::sessionStarted);
    connect(&session, &EditSession::textsEdited, this, &DraftKeeper::textsEdited);
    connect(&session, &EditSession::sessionEnded, this, &DraftKeeper::sessionEnded);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive)
                    writeNow();
            });
    window.installEventFilter(this);
}

// The end of the window with a session still running (the process ends
// without the window being closed) keeps what was typed last.
DraftKeeper::~DraftKeeper() {
    writeNow();
}

void DraftKeeper::knowledgeBaseChanged(const QString& path) {
    m_knowledgeBase = path.isEmpty() ? QString() : canonicalPathOf(path);
    if (m_knowledgeBase.isEmpty() || m_session.isEditing())
        return;
    const DraftLookup lookup = findDraft(draftFile(), m_knowledgeBase);
    switch (lookup.kind) {
    case DraftLookup::Kind::None:
        return;
    case DraftLookup::Kind::Unusable:
        m_status.showStatus(lookup.keptAside.isEmpty()
                                ? QStringLiteral("上次未保存的编辑内容无法读取，已忽略")
                                : QStringLiteral("上次未保存的编辑内容无法读取，已另存为 ") +
                                      lookup.keptAside);
        return;
    case DraftLookup::Kind::Found:
        break;
    }
    if (m_prompts.askYesNo(draftQuestion, QStringLiteral("恢复编辑"), Prompts::Icon::Question)) {
        m_session.resumeEditSession(lookup.draft.session);
        // The draft on disk stays until the resumed session ends.
        m_written = lookup.draft.session;
    } else {
        QFile::remove(draftFile());
    }
}

void DraftKeeper::writeNow() {
    m_timer.stop();
    if (!m_session.isEditing() || m_knowledgeBase.isEmpty())
        return;
    const EditSnapshot snapshot = m_session.snapshot();
    if (snapshot == m_written) {
        m_unwrittenSince.invalidate();
        return;
    }
    const QString failure = writeDraft(draftFile(), {.knowledgeBase = m_knowledgeBase,
                                                     .written = QDateTime::currentDateTimeUtc(),
                                                     .session = snapshot});
    if (!failure.isEmpty()) {
        // Tried again after the next change, or when the window loses the focus.
        if (!m_failureTold)
            m_status.showStatus(QStringLiteral("保存编辑草稿失败：") + failure);
        m_failureTold = true;
        m_unwrittenSince.start();
        return;
    }
    m_failureTold = false;
    m_written = snapshot;
    m_unwrittenSince.invalidate();
}

bool DraftKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate)
        writeNow();
    return QObject::eventFilter(watched, event);
}

void DraftKeeper::sessionStarted() {
    m_timer.stop();
    m_unwrittenSince.invalidate();
    m_written = m_session.snapshot();
}

void DraftKeeper::textsEdited() {
    if (!m_unwrittenSince.isValid())
        m_unwrittenSince.start();
    const milliseconds waited(m_unwrittenSince.elapsed());
    m_timer.start(std::clamp(longestDelay - waited, milliseconds(0), quietDelay));
}

void DraftKeeper::sessionEnded() {
    m_timer.stop();
    m_unwrittenSince.invalidate();
    m_written = {};
    if (!m_knowledgeBase.isEmpty())
        QFile::remove(draftFile());
}

QString DraftKeeper::draftFile() const {
    return draftFilePath(m_dataDirectory, m_knowledgeBase);
}
