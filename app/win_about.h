#pragma once
// The About window: the icon, the product name, the version line, the styled About text and the
// ownership notice. At most one is open; Help > About shows it or makes a new one.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QPainter;
class QRegion;
class QTextEdit;

// A canvas that shows a picture and then lets its host draw over it.
class IconCanvas : public QWidget {
    Q_OBJECT
public:
    explicit IconCanvas(QWidget* parent = nullptr);

    // Drawn at the top left, at the picture's own device pixel ratio, before Paint is raised.
    QImage Backdrop;

signals:
    // Raised on every paint, after the backdrop is drawn.
    void Paint(IconCanvas* sender, QPainter* g, const QRegion& areas);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class winAbout : public QWidget {
    Q_OBJECT
public:
    // The About window that is open or, when none is, a new hidden one that is deleted once it
    // closes. A closed window is never handed out again.
    static winAbout* instance();

    winAbout();
    ~winAbout() override;

    virtual void Layout();
    virtual void CreateControls();
    virtual void CreateControls0();
    virtual void cvsIcon_Paint(IconCanvas* sender, QPainter* g, const QRegion& areas);
    virtual void lblVersion_Open(QLabel* sender);
    virtual void AddMenuHandlers(QObject* target);
    virtual void Event_Open();
    virtual bool FileClose_Action();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // One stretch of the About text with its own look.
    struct StyleRun {
        QString Text;
        bool Bold = false;
        float FontSize = 0; // points
        QColor TextColor;
    };
    using StyledText = std::vector<StyleRun>;

    IconCanvas* cvsIcon() const;
    QLabel* lblAppName() const;
    QLabel* lblVersion() const;
    QLabel* lblCopyright() const;
    QTextEdit* txtCredits() const;

    void fitToFont();
    void BuildAboutText();
    StyleRun GetNewStyleRun(int fontSize, bool secondary, bool bold) const;

    // The appearance (true = dark) the icon's paint last built the text for.
    bool mbDarkMode = false;
    bool mbClosed = false;
};
