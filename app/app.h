#pragma once
// The application object: version data, the menu items it answers, and the
// launch sequence (Open, then NewDocument).

#include <QApplication>
#include <QString>
#include <QUrl>

class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    // Version data, given once at start-up.
    int MajorVersion() const { return 1; }
    int MinorVersion() const { return 0; }
    int BugVersion() const { return 0; }
    int NonReleaseVersion() const { return 1; }
    int StageCode() const { return 0; }
    QString Version() const { return QStringLiteral("1.0"); }
    QString Copyright() const;
    QString ProductName() const { return QStringLiteral("Ombrel"); }

    // Schedules Open and then NewDocument once the event loop runs.
    void launch();

    virtual void Event_NewDocument();
    virtual void Event_Open();
    virtual bool _FileOpen_Action();
    virtual bool _HelpDonate_Action();
    // Help > Check for Updates: a check that reports every outcome.
    virtual bool HelpCheckforUpdates_Action();

    static QUrl donateUrl();

    // The process's application object.
    static App* instance();

private:
    void _ApplicationAddMenuHandlers();
};
