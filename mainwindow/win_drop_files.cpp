#include "mainwindow/win_drop_files.h"

#include "conversion/replace_extension.h"
#include "conversion/srt.h"
#include "mainwindow/file_drop_control.h"
#include "mainwindow/menu_handlers.h"
#include "mainwindow/menu_model.h"
#include "mainwindow/menu_names.h"
#include "mainwindow/menu_view.h"
#include "platform/errors.h"
#include "platform/guard.h"
#include "platform/save_file.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

winDropFiles::SavePrompt& savePrompt() {
    static winDropFiles::SavePrompt prompt = &winDropFiles::defaultSavePrompt;
    return prompt;
}

[[noreturn]] void throwIO(const QString& what, const QString& path, const QString& reason) {
    throw IOException(
        (what + QLatin1Char(' ') + QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason)
            .toStdString());
}

bool isScriptName(const QString& name) {
    const QString tail = name.right(4);
    return tail.compare(QLatin1String(".ass"), Qt::CaseInsensitive) == 0 ||
           tail.compare(QLatin1String(".ssa"), Qt::CaseInsensitive) == 0;
}

// Aliases are followed: a link stands for what it points to.
QString resolved(const QFileInfo& info) {
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return target;
    }
    return info.filePath();
}

QStringList folderChildren(const QString& folder) {
    QDir dir(folder);
    if (!dir.isReadable())
        throwIO(QStringLiteral("Could not list"), folder, QStringLiteral("Permission denied"));
    QStringList children;
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name | QDir::LocaleAware);
    for (const QFileInfo& entry : entries)
        children << resolved(entry);
    return children;
}

std::string readScript(const QString& path) {
    if (QFileInfo(path).isDir())
        throwIO(QStringLiteral("Could not read"), path, QStringLiteral("Is a folder"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throwIO(QStringLiteral("Could not read"), path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throwIO(QStringLiteral("Could not read"), path, file.errorString());
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void writeResult(const QString& path, const std::string& text) {
    try {
        writeFileSafely(path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    } catch (const IOException& error) {
        throwIO(QStringLiteral("Could not write"), path, QString::fromStdString(error.Message));
    }
}

} // namespace

const QString winDropFiles::kSubRipFilter = QStringLiteral("SubRip/SRT Subtitles (*.srt)");

winDropFiles::winDropFiles(QWidget* parent) : QMainWindow(parent) {
    Layout();
    CreateControls();
    AddMenuHandlers(this);
}

winDropFiles::~winDropFiles() = default;

void winDropFiles::setSavePrompt(SavePrompt prompt) {
    savePrompt() = prompt ? std::move(prompt) : SavePrompt(&winDropFiles::defaultSavePrompt);
}

std::optional<QString> winDropFiles::defaultSavePrompt(const QString& suggestedName,
                                                       const QString& filter) {
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(QStringLiteral("srt"));
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

void winDropFiles::Layout() {
    setMenuBar(buildMenuBar(mbMain::instance(), this));
    resize(312, 300);
    setMinimumSize(300, 300);
    setMaximumSize(32000, 32000);
    setWindowTitle(QStringLiteral("Ombrel"));
}

void winDropFiles::CreateControls() {
    CreateControls0();
}

void winDropFiles::CreateControls0() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    // The drop area keeps a 20-point margin on every side at any window size.
    layout->setContentsMargins(20, 20, 20, 20);
    auto* control = new FileDropControl(central);
    control->setObjectName(QStringLiteral("ctlDrop"));
    layout->addWidget(control);
    setCentralWidget(central);

    FileDropControl* drop = ctlDrop();
    drop->setEnabled(true);
    drop->setVisible(true);
    drop->setFocusPolicy(Qt::NoFocus);
    drop->Caption = QStringLiteral("Drop .ass or .ssa file(s)");
    drop->dOffset = 0.0;
    drop->setToolTip(QString());
    drop->setMinimumSize(0, 0);
    connect(drop, &FileDropControl::DropObject, this,
            [this](FileDropControl* sender, const QStringList& files, qint64 action) {
                Guarded(tr("Taking the dropped files"),
                        [&] { ctlDrop_DropObject(sender, files, action); });
            });
    connect(drop, &FileDropControl::Open, this, [this](FileDropControl* sender) {
        Guarded(tr("Opening the drop area"), [&] { ctlDrop_Open(sender); });
    });
}

FileDropControl* winDropFiles::ctlDrop() const {
    return findChild<FileDropControl*>(QStringLiteral("ctlDrop"));
}

void winDropFiles::ctlDrop_Open(FileDropControl* sender) {
    sender->dOffset = 66.0;
}

void winDropFiles::ctlDrop_DropObject(FileDropControl*, const QStringList& files, qint64) {
    if (isBusy()) {
        mPendingDrops.push_back(files);
        return;
    }
    marfDrop.clear();
    for (const QString& file : files)
        marfDrop.append(file);
    scheduleRun();
}

void winDropFiles::scheduleRun() {
    mbRunScheduled = true;
    QTimer::singleShot(0, this, [this] { runQueue(); });
}

void winDropFiles::runQueue() {
    mbRunScheduled = false;
    if (mbClosed)
        return;
    // Busy until the failure report, if any, is closed: a drop meanwhile waits
    // for a run of its own.
    mbRunning = true;
    Guarded(tr("Converting the dropped files"), [this] { ProcessDrop(); });
    mbRunning = false;
    marfDrop.clear();
    if (mbClosed) {
        deleteLater();
        return;
    }
    if (!mPendingDrops.empty()) {
        marfDrop = std::move(mPendingDrops.front());
        mPendingDrops.pop_front();
        scheduleRun();
    }
}

void winDropFiles::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    // A run waiting in a Save dialog still needs this object: it asks no
    // further and the window goes when the run ends.
    mbClosed = true;
    mPendingDrops.clear();
    if (!mbRunning)
        deleteLater();
}

void winDropFiles::ProcessDrop() {
    if (marfDrop.size() == 1 && QFileInfo(marfDrop.first()).isDir())
        marfDrop = folderChildren(marfDrop.first());

    const QString filter = kSubRipFilter;
    const QStringList queue = marfDrop;
    for (const QString& entry : queue) {
        if (mbClosed)
            break;
        const QString name = QFileInfo(entry).fileName();
        if (!isScriptName(name))
            continue;
        const std::string srt = SRT::FromAss(SRT::DecodeScript(readScript(entry)));
        const std::string suggested = Globals::ReplaceExtension(entry.toStdString(), "srt");
        const std::optional<QString> chosen =
            savePrompt()(QString::fromStdString(suggested), filter);
        if (!chosen || chosen->isEmpty())
            continue;
        writeResult(*chosen, srt);
    }
}

void winDropFiles::AddMenuHandlers(QObject* target) {
    auto* window = qobject_cast<winDropFiles*>(target);
    MenuHandlers::of(window).add(MenuNames::FileClose,
                                 [window] { return window->FileClose_Action(); });
}

bool winDropFiles::FileClose_Action() {
    close();
    return true;
}
