#include "updates/qvupdates.h"

#include "mainwindow/menu_handlers.h"
#include "mainwindow/menu_names.h"
#include "mainwindow/menu_view.h"
#include "platform/guard.h"
#include "platform/pictures.h"
#include "platform/web_browser.h"
#include "platform/web_site.h"
#include "settings/qvsettings.h"
#include "updates/html_viewer.h"
#include "updates/windows_button.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

// Visible text is English, written as plain literals (no tr()); only the texts of
// qvupdates_texts.cpp go through the translation lookup.

namespace {

constexpr int kDesignWidth = 660;
constexpr int kDesignHeight = 380;
constexpr int kMinimumWidth = 660;
constexpr int kMinimumHeight = 300;

// The design's lines, which hold at any font: the text column starts at 96 and ends 20 before
// the right edge; the bottom row ends 20 above the bottom edge, 12 below the change log, and
// its controls keep at least 12 between them.
constexpr int kTextLeft = 96;
constexpr int kEdgeMargin = 20;
constexpr int kRowGap = 12;

const QString kCheckAtLaunchKey = QStringLiteral("CheckForUpdatesAtLaunch");

} // namespace

QVUpdates::QVUpdates(QWidget* parent) : QWidget(parent, Qt::Window) {
    Layout();
    CreateControls();
    AddMenuHandlers(this);
    fitToFont();
    chkUpdates_Open(chkUpdates());
}

QVUpdates::~QVUpdates() = default;

void QVUpdates::Layout() {
    mDesignSize = QSize(kDesignWidth, kDesignHeight);
    resize(mDesignSize);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setMaximumSize(32000, 32000);
    setWindowTitle(QStringLiteral("Software Update"));
    // Close, minimise and maximise buttons but no full-screen one. On macOS Qt adds that button
    // to every window whose flags are not customised, so the flags name each wanted button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    // No bar of its own: the shared bar's shortcuts still reach this window.
    installMenuActions(this);
}

void QVUpdates::CreateControls() {
    CreateControls0();
}

void QVUpdates::CreateControls0() {
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("cvsIcon"));
    icon->setPixmap(QPixmap::fromImage(imgIcon64()));
    icon->setFocusPolicy(Qt::NoFocus);
    place(icon, QRect(16, 12, 64, 64), LockLeft | LockTop);

    auto* message = new QLabel(this);
    message->setObjectName(QStringLiteral("lblMsg"));
    message->setTextFormat(Qt::PlainText);
    message->setText(Update_Available());
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    place(message, QRect(96, 12, 544, 20), LockLeft | LockTop | LockRight);

    auto* explanation = new QLabel(this);
    explanation->setObjectName(QStringLiteral("lblExplanation"));
    explanation->setTextFormat(Qt::PlainText);
    explanation->setText(Update_Available_explanation());
    explanation->setWordWrap(true);
    place(explanation, QRect(96, 34, 544, 20), LockLeft | LockTop | LockRight);

    auto* notes = new HTMLViewer(this);
    notes->setObjectName(QStringLiteral("ctlNotes"));
    // No frame of its own: the window paints a thinner one around it.
    notes->setFrameShape(QFrame::NoFrame);
    place(notes, QRect(96, 60, 544, 268), LockLeft | LockTop | LockRight | LockBottom);
    MenuHandlers& noteItems = MenuHandlers::of(notes);
    noteItems.add(MenuNames::EditClear, [notes] { return notes->EditClear_Action(); });
    noteItems.add(MenuNames::EditCopy, [notes] { return notes->EditCopy_Action(); });
    noteItems.add(MenuNames::EditCut, [notes] { return notes->EditCut_Action(); });
    noteItems.add(MenuNames::EditPaste, [notes] { return notes->EditPaste_Action(); });
    noteItems.add(MenuNames::EditSelectAll, [notes] { return notes->EditSelectAll_Action(); });
    connect(notes, &HTMLViewer::DocumentComplete, this,
            [this](HTMLViewer* sender, const QString& url) {
                Guarded(QStringLiteral("Showing the update window"),
                        [&] { ctlNotes_DocumentComplete(sender, url); });
            });

    auto* ok = new WindowsButton(this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setText(Open_Website());
    ok->setDefault(true);
    place(ok, QRect(520, 340, 120, 20), LockRight | LockBottom);
    connect(ok, &QPushButton::clicked, this, [this, ok] {
        Guarded(QStringLiteral("Opening the website"), [&] { btnOK_Action(ok); });
    });

    auto* close = new WindowsButton(this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setText(kClose());
    place(close, QRect(428, 340, 80, 20), LockRight | LockBottom);
    connect(close, &QPushButton::clicked, this, [this, close] {
        Guarded(QStringLiteral("Closing the update window"), [&] { btnClose_Action(close); });
    });

    auto* updates = new QCheckBox(this);
    updates->setObjectName(QStringLiteral("chkUpdates"));
    updates->setText(Check_at_launch());
    updates->setChecked(false);
    place(updates, QRect(96, 340, 230, 20), LockLeft | LockBottom);
    connect(updates, &QCheckBox::toggled, this, [this, updates] {
        Guarded(QStringLiteral("Saving the update setting"), [&] { chkUpdates_Action(updates); });
    });

    // Icon and labels take no focus; the rest in this order.
    setTabOrder(notes, updates);
    setTabOrder(updates, close);
    setTabOrder(close, ok);
}

void QVUpdates::place(QWidget* control, const QRect& design, int edges) {
    control->setGeometry(design);
    mPlacements.push_back({control, design, edges});
}

// The design geometry was drawn for a 13-point font with tight metrics. At a font whose texts
// need more room, a control grows to its size hint, the controls below or beside it move
// along, and the window (its start and minimum size) grows by as much; locks stay as designed.
void QVUpdates::fitToFont() {
    const QSize okHint = btnOK()->sizeHint();
    const QSize closeHint = btnClose()->sizeHint();
    const QSize checkHint = chkUpdates()->sizeHint();
    const QSize messageHint = lblMsg()->sizeHint();

    const int okWidth = std::max(120, okHint.width());
    const int closeWidth = std::max(80, closeHint.width());
    const int checkWidth = std::max(230, checkHint.width());
    const int rowHeight = std::max({20, okHint.height(), closeHint.height(), checkHint.height()});
    const int rowWidth =
        kTextLeft + checkWidth + kRowGap + closeWidth + kRowGap + okWidth + kEdgeMargin;
    const int width =
        std::max({kDesignWidth, kTextLeft + messageHint.width() + kEdgeMargin, rowWidth});
    // The window is never narrower than this, so the explanation never needs more lines.
    const int textWidth = width - kTextLeft - kEdgeMargin;

    const int messageHeight = std::max(20, messageHint.height());
    const int explanationTop = 12 + messageHeight + 2;
    const int explanationHeight = std::max(20, lblExplanation()->heightForWidth(textWidth));
    const int notesTop = explanationTop + explanationHeight + 6;
    const int height = kDesignHeight + (notesTop - 60) + (rowHeight - 20);
    const int rowTop = height - kEdgeMargin - rowHeight;
    const int okLeft = width - kEdgeMargin - okWidth;

    for (Placement& p : mPlacements) {
        if (p.control == lblMsg())
            p.design = QRect(kTextLeft, 12, textWidth, messageHeight);
        else if (p.control == lblExplanation())
            p.design = QRect(kTextLeft, explanationTop, textWidth, explanationHeight);
        else if (p.control == ctlNotes())
            p.design = QRect(kTextLeft, notesTop, textWidth, 268);
        else if (p.control == btnOK())
            p.design = QRect(okLeft, rowTop, okWidth, rowHeight);
        else if (p.control == btnClose())
            p.design = QRect(okLeft - kRowGap - closeWidth, rowTop, closeWidth, rowHeight);
        else if (p.control == chkUpdates())
            p.design = QRect(kTextLeft, rowTop, checkWidth, rowHeight);
    }

    // A window the user has made larger keeps what was added. The size is taken before the
    // new minimum, which may enlarge the window by itself.
    const QSize target = size() + QSize(width, height) - mDesignSize;
    mDesignSize = QSize(width, height);
    setMinimumSize(kMinimumWidth + width - kDesignWidth, kMinimumHeight + height - kDesignHeight);
    resize(target);
    applyPlacements();
}

void QVUpdates::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Changes arrive while the controls are still being made, too; the check box is made last.
    const bool built = chkUpdates() != nullptr;
    if (built && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        fitToFont();
}

// Each control keeps its distance to the edges it is locked to; locked to both opposite edges,
// it grows with the window.
void QVUpdates::applyPlacements() {
    const int dx = width() - mDesignSize.width();
    const int dy = height() - mDesignSize.height();
    for (const Placement& p : mPlacements) {
        QRect r = p.design;
        if ((p.edges & LockRight) && (p.edges & LockLeft))
            r.setWidth(r.width() + dx);
        else if (p.edges & LockRight)
            r.translate(dx, 0);
        if ((p.edges & LockBottom) && (p.edges & LockTop))
            r.setHeight(r.height() + dy);
        else if (p.edges & LockBottom)
            r.translate(0, dy);
        p.control->setGeometry(r);
    }
}

void QVUpdates::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyPlacements();
}

void QVUpdates::AddMenuHandlers(QObject* target) {
    auto* window = qobject_cast<QVUpdates*>(target);
    MenuHandlers::of(window).add(MenuNames::FileClose,
                                 [window] { return window->FileClose_Action(); });
}

bool QVUpdates::FileClose_Action() {
    close();
    return true;
}

void QVUpdates::Show() {
    ctlNotes()->LoadURL(webSiteUrl(kChangeLogPath));
}

void QVUpdates::ctlNotes_DocumentComplete(HTMLViewer*, const QString&) {
    showWindow();
}

void QVUpdates::showWindow() {
    if (!mbPlaced) {
        mbPlaced = true;
        // Centred on the screen of the window in front, or the main screen.
        QScreen* screen = nullptr;
        if (QWidget* active = QApplication::activeWindow(); active && active != this)
            screen = active->screen();
        if (screen == nullptr)
            screen = QGuiApplication::primaryScreen();
        if (screen != nullptr) {
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
}

void QVUpdates::Version(const QString& version) {
    QString text = Update_Available_explanation();
    text.replace(QStringLiteral("%version%"), version);
    lblExplanation()->setText(text);
    // A longer version may need another line.
    fitToFont();
}

void QVUpdates::chkUpdates_Open(QCheckBox* sender) {
    // Disabled while it is set, so that opening the window never writes the setting.
    sender->setEnabled(false);
    sender->setChecked(QVSettings::Get(kCheckAtLaunchKey, false).toBool());
    sender->setEnabled(true);
}

void QVUpdates::chkUpdates_Action(QCheckBox* sender) {
    if (!sender->isEnabled())
        return;
    QVSettings::Set(kCheckAtLaunchKey, sender->isChecked());
}

void QVUpdates::btnOK_Action(WindowsButton*) {
    // Should no browser open it, the window stays for another try and the report names the page.
    GotoURL(webSiteUrl(kProductPath));
    close();
}

void QVUpdates::btnClose_Action(WindowsButton*) {
    close();
}

void QVUpdates::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        btnOK()->click();
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        btnClose()->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

QRect QVUpdates::frameRect() const {
    return ctlNotes()->geometry().adjusted(-1, -1, 1, 1);
}

ColorValue QVUpdates::frameColor() {
    ColorValue color = SystemColors::TertiaryLabelColor();
    if (!SystemColors::AccessibilityDisplayShouldIncreaseContrast())
        color.transparency = 216;
    return color;
}

void QVUpdates::paintEvent(QPaintEvent*) {
    QPainter g(this);
    GuardedPaint(QStringLiteral("Drawing the update window"), [&] { Event_Paint(g); });
}

void QVUpdates::Event_Paint(QPainter& g) {
    g.setPen(QPen(frameColor().toColor(), 1));
    g.setBrush(Qt::NoBrush);
    // An aliased one-unit outline of r covers r.left()..r.right() + 1: shrink by one.
    g.drawRect(frameRect().adjusted(0, 0, -1, -1));
}

QLabel* QVUpdates::cvsIcon() const {
    return findChild<QLabel*>(QStringLiteral("cvsIcon"));
}
QLabel* QVUpdates::lblMsg() const {
    return findChild<QLabel*>(QStringLiteral("lblMsg"));
}
QLabel* QVUpdates::lblExplanation() const {
    return findChild<QLabel*>(QStringLiteral("lblExplanation"));
}
HTMLViewer* QVUpdates::ctlNotes() const {
    return findChild<HTMLViewer*>(QStringLiteral("ctlNotes"));
}
WindowsButton* QVUpdates::btnOK() const {
    return findChild<WindowsButton*>(QStringLiteral("btnOK"));
}
WindowsButton* QVUpdates::btnClose() const {
    return findChild<WindowsButton*>(QStringLiteral("btnClose"));
}
QCheckBox* QVUpdates::chkUpdates() const {
    return findChild<QCheckBox*>(QStringLiteral("chkUpdates"));
}
