#pragma once
// The main document window: one drop area; dropped scripts are converted and each result is
// saved where the user picks (the run itself is conversion_run.h's).
//
// The window never deletes itself: whoever creates one with new sets Qt::WA_DeleteOnClose.
// Closed while its run waits in a Save dialog, it hides at once and is deleted only when the
// run has ended.

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <deque>

class FileDropControl;

class winDropFiles : public QMainWindow {
    Q_OBJECT
public:
    explicit winDropFiles(QWidget* parent = nullptr);
    ~winDropFiles() override;

    // Entries of the run being walked or scheduled; empty between runs.
    qsizetype queuedCount() const { return marfDrop.size(); }
    bool isBusy() const { return mbRunScheduled || mbRunning; }

    virtual void Layout();
    virtual void CreateControls();
    virtual void CreateControls0();
    virtual void ctlDrop_DropObject(FileDropControl* sender, const QStringList& files,
                                    qint64 action);
    virtual void ctlDrop_Open(FileDropControl* sender);
    virtual void AddMenuHandlers(QObject* target);
    virtual bool FileClose_Action();

    FileDropControl* ctlDrop() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void scheduleRun();
    void runQueue();
    void ProcessDrop();

    QStringList marfDrop;
    // Drops that arrived while a run was scheduled or walking: each becomes a
    // run of its own afterwards, so the walked queue is never replaced.
    std::deque<QStringList> mPendingDrops;
    bool mbRunScheduled = false;
    bool mbRunning = false;
    bool mbClosed = false;
    // Closed during a run with WA_DeleteOnClose: the deletion waits for the run's end.
    bool mbDeleteAfterRun = false;
};
