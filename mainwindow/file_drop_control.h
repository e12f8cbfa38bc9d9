#pragma once
// The drop area: a rounded dashed frame, a one-line caption and a drop symbol that follows
// the light or dark appearance. While a drag with files hovers over it, a timer shifts the
// dash phase so the frame seems to march. What happens to dropped files is the host's business.

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

class QPainter;
class QTimer;

class FileDropControl : public QWidget {
    Q_OBJECT

public:
    // Sizes of one paint, in drawing units.
    struct Geometry {
        double scale = 0.0;
        double pen = 0.0;
        double inset = 0.0;
        QRectF box; // where the symbol (and the caption's baseline) go
    };

    explicit FileDropControl(QWidget* parent = nullptr);
    ~FileDropControl() override;

    // Assigning either only stores the value; it shows at the next paint.
    QString Caption;
    double dOffset = 0.0; // dash phase; lowered by 1.3 per tick, never wrapped

    virtual void StartMarching();
    virtual void StopMarching();
    bool isMarching() const;

    // The symbol pictures, ":/drop_dark.png" and ":/drop_light.png". Loaded on first use and
    // kept; a failed load keeps nothing and is tried again next time (a null image then).
    static QImage drop_dark();
    static QImage drop_light();

    // A copy of p scaled to fit w x h with its proportions kept. The result's size in drawing
    // units is trunc(p.width() * s) x trunc(p.height() * s); devicePixelRatio only adds pixels.
    static QImage ResizeImageToFit(const QImage& p, int w, int h, qreal devicePixelRatio = 1.0);

    // Scale, pen and box for a control of the given size and a picture of the given size.
    static Geometry computeGeometry(QSizeF control, QSizeF picture);

signals:
    void DropObject(FileDropControl* sender, const QStringList& files, qint64 action);
    void MouseExit(FileDropControl* sender);
    void Open(FileDropControl* sender);

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawBorder(QPainter& g, double pen);
    void DrawCaption(QPainter& g, QRectF& box);
    void DrawSymbol(QPainter& g, const QRectF& box, const QImage& p);
    void MarchHandler();

    bool mbDark = false;
    bool mbOpened = false;
    QTimer* mtmrMarcher = nullptr;
};
