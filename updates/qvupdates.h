#pragma once
// The "Software Update" window, which tells the user that a newer version exists and shows the
// change log, and, as class-level members of the same class, the update checker that opens it.
// Everything runs on the main thread.

#include "platform/system_colors.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class HTMLViewer;
class QCheckBox;
class QLabel;
class QPainter;
class UrlConnection;
class WindowsButton;

class QVUpdates : public QWidget {
    Q_OBJECT
public:
    // The window is built hidden; whoever creates it with new sets Qt::WA_DeleteOnClose.
    explicit QVUpdates(QWidget* parent = nullptr);
    ~QVUpdates() override;

    // Starts loading the change log and returns; the window shows itself once the page has
    // loaded, and never when it does not load.
    virtual void Show();
    // Puts the running version into the explanation (every "%version%" of a fresh lookup).
    virtual void Version(const QString& version);

    // The build steps, run by the constructor in this order.
    virtual void Layout();
    virtual void CreateControls();
    virtual void CreateControls0();
    virtual void AddMenuHandlers(QObject* target);

    virtual void ctlNotes_DocumentComplete(HTMLViewer* sender, const QString& url);
    virtual void btnOK_Action(WindowsButton* sender);
    virtual void btnClose_Action(WindowsButton* sender);
    virtual void chkUpdates_Action(QCheckBox* sender);
    virtual void chkUpdates_Open(QCheckBox* sender);
    virtual void Event_Paint(QPainter& g);
    virtual bool FileClose_Action();

    QLabel* cvsIcon() const;
    QLabel* lblMsg() const;
    QLabel* lblExplanation() const;
    HTMLViewer* ctlNotes() const;
    WindowsButton* btnOK() const;
    WindowsButton* btnClose() const;
    QCheckBox* chkUpdates() const;

    // The thin frame drawn around the change log: one unit outside the viewer on every side.
    QRect frameRect() const;
    // Its colour now: the tertiary label colour, made fainter (transparency byte 216) unless
    // the user asked for increased contrast.
    static ColorValue frameColor();

    // Localised texts, for the user's current language (the installed translators); each falls
    // back to its English default. Cancel and Software_Update have no caller.
    static QString Cancel();
    static QString Check_at_launch();
    static QString Check_For_Updates();
    static QString kClose();
    static QString Open_Website();
    static QString Software_Update();
    static QString This_version_current();
    static QString Update_Available();
    static QString Update_Available_explanation();

    // The update checker.
    using UpdateCompleteDelegate = std::function<void()>;

    // Fetches the change log and compares the newest version named there with the running one
    // (QCoreApplication::applicationVersion()). Newer: a new update window 150 ms later.
    // Otherwise a message tells the outcome, unless quiet. callback, when given, runs once the
    // check has finished. A check still running is replaced: its answer reaches nobody.
    static void CheckForUpdates(bool quiet, UpdateCompleteDelegate callback = {});

    // Finds the first label `<span class="label">...digits and dots</span>` in a page. On a match
    // text becomes the version (group 1) and the result is true; otherwise text is unchanged.
    static bool ParseKJHTML(QString& text);
    // Compares dotted versions part by part as numbers (a missing part is 0; the first part
    // that differs decides): negative when current is older than latest, 0 when equal,
    // positive when newer.
    static int CompareVersions(const QString& current, const QString& latest);
    // One version part as a number, truncated toward zero; 0 when it is no number. A number
    // beyond the range of qint64 counts as the end of the range on its side.
    static qint64 VersionPartValue(const QString& part);

    // Error text for an answer that is neither a version nor a page naming one.
    static const QString kUnexpectedData;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum Edge { LockLeft = 1, LockTop = 2, LockRight = 4, LockBottom = 8 };
    struct Placement {
        QWidget* control;
        QRect design;
        int edges;
    };
    void place(QWidget* control, const QRect& design, int edges);
    void fitToFont();
    void applyPlacements();
    void showWindow();

    std::vector<Placement> mPlacements;
    // The size the placements were made for: the design size, grown where the font needs more.
    QSize mDesignSize;
    bool mbPlaced = false;

    // The checker's state, one set for the application.
    static void CheckForUpdatesResponse(UrlConnection* sender, int httpStatus,
                                        const QByteArray& body);
    static void CheckForUpdatesError(UrlConnection* sender, const QString& message);
    static void CheckForUpdatesAnnounce(const QString& explanation);
    static void CheckForUpdatesComplete();
    static void CheckForUpdatesNewVersion();

    static bool mbUpdatesCheckQuiet;
    static UpdateCompleteDelegate moUpdateCompleteDelegate;
    static UrlConnection* moUpdateSocket;
};
