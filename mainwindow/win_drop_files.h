#pragma once
// The main document window: one drop area; dropped scripts are converted and
// each result is saved where the user picks.

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

class FileDropControl;

class winDropFiles : public QMainWindow {
    Q_OBJECT
public:
    // Asks where to save one result; answers the chosen path, or nothing when
    // the user cancels. Replaceable so that tests can answer without a dialog.
    using SavePrompt =
        std::function<std::optional<QString>(const QString& suggestedName, const QString& filter)>;

    explicit winDropFiles(QWidget* parent = nullptr);
    ~winDropFiles() override;

    static void setSavePrompt(SavePrompt prompt);
    static std::optional<QString> defaultSavePrompt(const QString& suggestedName,
                                                    const QString& filter);
    static const QString kSubRipFilter;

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
};
