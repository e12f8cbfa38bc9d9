#pragma once
// The application object: version data, the menu items it answers, and the
// launch sequence (Open, then NewDocument).

#include "ombrel_identity.h"

#include <QApplication>
#include <QString>
#include <QUrl>

class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    // Version data, from the build's one definition (ombrel_identity.h).
    int MajorVersion() const { return Identity::kMajorVersion; }
    int MinorVersion() const { return Identity::kMinorVersion; }
    int BugVersion() const { return Identity::kBugVersion; }
    int NonReleaseVersion() const { return Identity::kNonReleaseVersion; }
    int StageCode() const { return Identity::kStageCode; }
    QString Version() const { return QString::fromUtf8(Identity::kVersion); }
    QString Copyright() const { return QString::fromUtf8(Identity::kCopyright); }
    QString ProductName() const { return QString::fromUtf8(Identity::kProductName); }

    // Schedules Open and then NewDocument once the event loop runs.
    void launch();

    virtual void Event_NewDocument();
    virtual void Event_Open();
    virtual bool FileOpen_Action();
    // Shows the About window, the open one or a new one.
    virtual bool HelpAbout_Action();
    // Help > Check for Updates: a check that reports every outcome.
    virtual bool HelpCheckforUpdates_Action();
    virtual bool HelpDonate_Action();

    static QUrl donateUrl();

    // The process's application object.
    static App* instance();

private:
    void ApplicationAddMenuHandlers();
};
