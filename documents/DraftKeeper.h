#pragma once

#include "documents/Drafts.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class EditSession;
class Prompts;
class StatusView;
class QWidget;

// Keeps a draft of the running edit session on disk, so that an edit the
// program or the machine stopped in the middle of can be taken up at the next
// start. The draft is written a moment after the user stops changing the
// texts (2 s), at the latest 5 s after the first unwritten change while
// they go on typing, and at once when the window loses the focus or the
// keeper ends with the session still running. Nothing is written while no
// session runs, nor when the texts are those of the last draft written (or
// of the session's start). A successful save or a confirmed 返回 removes the
// draft; a failed save keeps it.
class DraftKeeper : public QObject {
    Q_OBJECT

public:
    // Watches the session and window (whose deactivation writes at once);
    // drafts go below dataDirectory.
    DraftKeeper(EditSession& session, QWidget& window, QString dataDirectory, StatusView& status,
                Prompts& prompts);
    ~DraftKeeper() override;

    // Another knowledge base is open (path), or none is (empty path). A draft
    // of the open one is offered: Yes resumes its session, No discards it. A
    // draft file that cannot be used is moved aside, with a message.
    void knowledgeBaseChanged(const QString& path);

    // Writes the draft now if the session's texts changed since the last one.
    void writeNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sessionStarted();
    void textsEdited();
    void sessionEnded();
    QString draftFile() const;

    EditSession& m_session;
    QString m_dataDirectory;
    StatusView& m_status;
    Prompts& m_prompts;
    QString m_knowledgeBase; // canonical path of the open one; empty when none is
    QTimer m_timer;
    QElapsedTimer m_unwrittenSince; // invalid while every change is written
    // What the draft on disk holds, or the session's texts at its start.
    EditSnapshot m_written;
    // A failed write is told once, until a write succeeds again.
    bool m_failureTold = false;
};
