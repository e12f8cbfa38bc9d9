#include "app/win_about.h"

#include "app/app.h"
#include "app/globals.h"
#include "mainwindow/menu_handlers.h"
#include "mainwindow/menu_names.h"
#include "mainwindow/menu_view.h"
#include "platform/appearance.h"
#include "platform/errors.h"
#include "platform/guard.h"
#include "platform/pictures.h"
#include "platform/system_colors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

// Visible text is English, written as plain literals (no tr()); only the update window's
// localised texts go through a translation lookup.

namespace {

QPointer<winAbout>& openWindow() {
    static QPointer<winAbout> window;
    return window;
}

const QString kCopyright = QString::fromUtf8(Identity::kCopyright);
const QString kAuthor = QStringLiteral("The Ombrel developers");
// The framework every script is read and saved through and every window is built on (the
// conversion itself uses no outside library).
const QString kAcknowledgement =
    QStringLiteral("Qt - the cross-platform application framework\n<https://www.qt.io/>");

template <typename Control> Control* lookUp(const QWidget* window, const char* name) {
    auto* control = window->findChild<Control*>(QLatin1String(name));
    if (control == nullptr)
        throw NilObjectException(std::string("The About window has no control ") + name);
    return control;
}

// A size of 0 stands for the system text size of the desktop this layout was drawn for, so the
// product name stays the largest text even where the desktop's own default is smaller than the
// 11-point version line.
constexpr float kSystemFontSize = 13;

void applyFont(QWidget* control, float pointSize, bool bold) {
    QFont font = control->font();
    font.setPointSizeF(pointSize > 0 ? pointSize : kSystemFontSize);
    font.setBold(bold);
    font.setItalic(false);
    font.setUnderline(false);
    control->setFont(font);
}

void setUpLabel(QLabel* label, const QRect& frame, float pointSize, bool bold,
                const QString& text) {
    label->setGeometry(frame);
    applyFont(label, pointSize, bold);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setTextFormat(Qt::PlainText);
    label->setToolTip(QString());
    label->setText(text);
}

} // namespace

IconCanvas::IconCanvas(QWidget* parent) : QWidget(parent) {}

void IconCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!Backdrop.isNull())
        painter.drawImage(QPointF(0, 0), Backdrop);
    GuardedPaint(QStringLiteral("Drawing the About window"),
                 [&] { emit Paint(this, &painter, event->region()); });
}

winAbout* winAbout::instance() {
    winAbout* open = openWindow();
    if (open != nullptr && !open->mbClosed)
        return open;
    auto* window = new winAbout();
    window->setAttribute(Qt::WA_DeleteOnClose);
    openWindow() = window;
    return window;
}

winAbout::winAbout() : QWidget(nullptr) {
    // The creation events, in an order that has every control in place before the version
    // label and the window open.
    Layout();
    CreateControls();
    AddMenuHandlers(this);
    lblVersion_Open(lblVersion());
    fitToFont();
    Event_Open();
}

winAbout::~winAbout() = default;

void winAbout::Layout() {
    resize(284, 296);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    // A plain document window with a close button only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString());
    setFixedSize(284, 296);
    // First shown in the middle of the screen the user is working on.
    QWidget* front = QApplication::activeWindow();
    if (QScreen* screen = front != nullptr ? front->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // No menu bar of its own, but the shared bar's shortcuts work here.
    installMenuActions(this);
}

// The design sizes were drawn for a font with tight metrics. Where a label's line needs more
// room at the running font, the labels widen (the window with them, everything kept centred) or
// grow taller and push what lies below down; the window stays fixed at that size.
void winAbout::fitToFont() {
    QLabel* const labels[] = {lblAppName(), lblVersion(), lblCopyright()};
    int labelWidth = 244;
    for (const QLabel* label : labels)
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    const auto heightOf = [](const QLabel* label) {
        return std::max(20, label->sizeHint().height());
    };
    const int width = labelWidth + 2 * 20;
    const int versionTop = 88 + heightOf(lblAppName()) + 4;
    const int creditsTop = versionTop + heightOf(lblVersion()) + 12;
    const int copyrightTop = creditsTop + 100 + 12;
    const int height = copyrightTop + heightOf(lblCopyright()) + 20;

    cvsIcon()->move((width - 64) / 2, 16);
    lblAppName()->setGeometry(20, 88, labelWidth, heightOf(lblAppName()));
    lblVersion()->setGeometry(20, versionTop, labelWidth, heightOf(lblVersion()));
    txtCredits()->setGeometry(0, creditsTop, width, 100);
    lblCopyright()->setGeometry(20, copyrightTop, labelWidth, heightOf(lblCopyright()));
    if (size() == QSize(width, height))
        return;
    const QPoint centre = geometry().center();
    setFixedSize(width, height);
    if (!isVisible())
        move(centre - rect().center());
}

void winAbout::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Changes arrive while the controls are still being made, too; the notice is made last.
    if (event->type() == QEvent::FontChange && findChild<QLabel*>(QStringLiteral("lblCopyright")))
        fitToFont();
}

void winAbout::CreateControls() {
    CreateControls0();
}

void winAbout::CreateControls0() {
    auto* icon = new IconCanvas(this);
    icon->setObjectName(QStringLiteral("cvsIcon"));
    icon->Backdrop = imgIcon64();
    IconCanvas* canvas = cvsIcon();
    canvas->setGeometry(110, 16, 64, 64);
    canvas->setFocusPolicy(Qt::NoFocus);
    canvas->setToolTip(QString());
    connect(canvas, &IconCanvas::Paint, this,
            [this](IconCanvas* sender, QPainter* g, const QRegion& areas) {
                cvsIcon_Paint(sender, g, areas);
            });

    auto* name = new QLabel(this);
    name->setObjectName(QStringLiteral("lblAppName"));
    setUpLabel(lblAppName(), QRect(20, 88, 244, 20), 0, true, QStringLiteral("Ombrel"));

    auto* version = new QLabel(this);
    version->setObjectName(QStringLiteral("lblVersion"));
    setUpLabel(lblVersion(), QRect(20, 112, 244, 20), 11, false, QStringLiteral("Version"));

    auto* credits = new QTextEdit(this);
    credits->setObjectName(QStringLiteral("txtCredits"));
    QTextEdit* area = txtCredits();
    area->setGeometry(0, 144, 284, 100);
    applyFont(area, 0, false);
    area->setReadOnly(true);
    area->setFocusPolicy(Qt::StrongFocus);
    area->setTabChangesFocus(true);
    area->setFrameShape(QFrame::StyledPanel);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setLineWrapMode(QTextEdit::WidgetWidth);
    area->setAttribute(Qt::WA_MacShowFocusRect, false);
    area->document()->setUndoRedoEnabled(false);
    area->setToolTip(QString());

    auto* copyright = new QLabel(this);
    copyright->setObjectName(QStringLiteral("lblCopyright"));
    setUpLabel(lblCopyright(), QRect(20, 256, 244, 20), 11, false, kCopyright);
}

IconCanvas* winAbout::cvsIcon() const {
    return lookUp<IconCanvas>(this, "cvsIcon");
}
QLabel* winAbout::lblAppName() const {
    return lookUp<QLabel>(this, "lblAppName");
}
QLabel* winAbout::lblVersion() const {
    return lookUp<QLabel>(this, "lblVersion");
}
QLabel* winAbout::lblCopyright() const {
    return lookUp<QLabel>(this, "lblCopyright");
}
QTextEdit* winAbout::txtCredits() const {
    return lookUp<QTextEdit>(this, "txtCredits");
}

void winAbout::cvsIcon_Paint(IconCanvas*, QPainter*, const QRegion&) {
    // Nothing listens for appearance changes; a paint of the icon is where a change shows.
    if (Color::IsDarkMode() != mbDarkMode) {
        BuildAboutText();
        mbDarkMode = Color::IsDarkMode();
    }
}

void winAbout::lblVersion_Open(QLabel* sender) {
    const App* app = App::instance();
    if (sender == nullptr || app == nullptr)
        throw NilObjectException("The version line has no label or no application");
    sender->setText(app->Version() + QStringLiteral(" (") +
                    QString::number(app->NonReleaseVersion()) + QLatin1Char(')'));
}

void winAbout::AddMenuHandlers(QObject* target) {
    auto* window = qobject_cast<winAbout*>(target);
    if (window == nullptr)
        throw NilObjectException("The About window's menu handlers have no window");
    MenuHandlers::of(window).add(MenuNames::FileClose,
                                 [window] { return window->FileClose_Action(); });
}

void winAbout::Event_Open() {
    BuildAboutText();
    Globals::TextContainerInset(txtCredits(), QPointF(2.0, 3.0));
}

bool winAbout::FileClose_Action() {
    close();
    return true;
}

void winAbout::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Deletion follows later; until then Help > About must make a new window.
    if (event->isAccepted())
        mbClosed = true;
}

winAbout::StyleRun winAbout::GetNewStyleRun(int fontSize, bool secondary, bool bold) const {
    StyleRun run;
    run.Bold = bold;
    run.FontSize = float(fontSize);
    const ColorValue color =
        secondary ? SystemColors::SecondaryLabelColor() : SystemColors::LabelColor();
    run.TextColor = color.toColor();
    return run;
}

void winAbout::BuildAboutText() {
    struct Row {
        int fontSize;
        bool secondary;
        bool bold;
        QString text;
    };
    const QString lf = QStringLiteral("\n");
    const Row rows[] = {
        {11, false, false,
         QStringLiteral("A small utility for converting SubStationAlpha subtitles to SRT format.") +
             lf},
        {11, false, true, lf + QStringLiteral("Created by:") + lf},
        {11, false, false, QStringLiteral("    ") + kAuthor + lf},
        {9, true, true, lf + lf + QStringLiteral("Third Party Acknowledgements") + lf},
        {8, true, false, lf + kAcknowledgement + lf},
        {8, true, false,
         lf + QStringLiteral("All marks and names are the property of their respective owners.") +
             lf},
    };
    StyledText text;
    for (const Row& row : rows) {
        StyleRun run = GetNewStyleRun(row.fontSize, row.secondary, row.bold);
        run.Text = row.text;
        text.push_back(std::move(run));
    }

    // One edit block: the area changes once, and the document (with its inset) stays.
    QTextEdit* area = txtCredits();
    QTextCursor cursor(area->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    for (const StyleRun& run : text) {
        QTextCharFormat format;
        format.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
        format.setFontPointSize(run.FontSize);
        format.setForeground(run.TextColor);
        cursor.insertText(run.Text, format);
    }
    cursor.endEditBlock();
    // The area's own cursor followed the insertions to the end; the text is read from the top.
    area->setTextCursor(QTextCursor(area->document()));
}
