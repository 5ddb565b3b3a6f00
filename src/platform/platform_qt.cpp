/*
 * Implements the platform services on top of Qt. The window manager watches the main window
 * through an event filter, which turns the first show into ready callbacks and a guarded close
 * into close requests. File dialogs take their start folder from fileDialogStartFolder and
 * remember the folder of each accepted choice. Audio players pass the media player's state changes
 * on as signals, and printing fixes the page layout before the dialog and paints the pages once
 * the user accepts.
 */
#include "platform/platform_qt.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QBuffer>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMainWindow>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace platform {

// ---- window manager ----

QtWindowManager::QtWindowManager(QMainWindow* window) : window_(window), watchedWindow_(window) {
    // The filter is how this object learns of Show and Close events; without it no ready callback
    // would run and the close guard would have no effect.
    if (window_) window_->installEventFilter(this);
}

void QtWindowManager::setTitle(const QString& title) {
    if (window_) window_->setWindowTitle(title);
}

QString QtWindowManager::title() const {
    return window_ ? window_->windowTitle() : QString();
}

// `ready` is never called from inside this call: after the first show it goes through a zero
// timer, before it waits in the queue that eventFilter empties. The timer is tied to this object,
// so a pending callback is dropped when the manager is destroyed.
void QtWindowManager::waitUntilReadyToShow(std::function<void()> ready) {
    if (shown_) {
        QTimer::singleShot(0, this, [ready] { ready(); });
        return;
    }
    readyCallbacks_.append(std::move(ready));
}

void QtWindowManager::maximize() {
    if (window_) window_->showMaximized();
}

void QtWindowManager::setPreventClose(bool prevent) {
    preventClose_ = prevent;
}

void QtWindowManager::close() {
    if (!window_) return;
    // window_->close() delivers its close event before it returns, so the flag covers exactly that
    // event and eventFilter lets it pass even while preventClose_ is set.
    closing_ = true;
    window_->close();
    closing_ = false;
}

void QtWindowManager::addCloseRequestListener(std::function<void()> listener) {
    closeListeners_.append(std::move(listener));
}

bool QtWindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_) {
        // Only the first show counts: shown_ stays true, so hiding and showing the window again
        // calls nothing back.
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            // Emptying the queue while taking it makes each callback run once.
            const auto callbacks = std::exchange(readyCallbacks_, {});
            // Reported after the show has been processed, as a window system
            // would report readiness.
            QTimer::singleShot(0, this, [callbacks] {
                for (const auto& cb : callbacks) cb();
            });
        } else if (event->type() == QEvent::Close) {
            if (preventClose_ && !closing_) {
                // Ignoring the event keeps the window open, and returning true below keeps the
                // window from handling the event itself and accepting it after all.
                event->ignore();
                // The loop runs over a copy, so a listener may add another one; the new one first
                // hears the next request.
                const auto listeners = closeListeners_;
                for (const auto& l : listeners) l();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- file dialogs ----

QString QtFileDialogs::startFolder() const {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return fileDialogStartFolder(documentPath(), lastUsedFolder_, documents, QDir::homePath());
}

// Keeps the folder, not the file: after /a/b/song.mid the next dialog starts in /a/b, unless the
// open document has an existing folder, which comes first.
void QtFileDialogs::remember(const QString& chosenPath) {
    lastUsedFolder_ = QFileInfo(chosenPath).absolutePath();
}

std::optional<QString> QtFileDialogs::openFile(const QString& title,
                                               const QStringList& extensions) {
    // A dialog without a title of its own is the document's open dialog.
    const QString shown = title.isEmpty() ? QStringLiteral("開く") : title;
    const QString path =
        QFileDialog::getOpenFileName(parent_, shown, startFolder(), fileDialogFilter(extensions));
    // An empty path is how Qt reports a cancelled dialog; returning before remember() leaves the
    // last used folder as it was.
    if (path.isEmpty()) return std::nullopt;
    remember(path);
    return path;
}

std::optional<QString> QtFileDialogs::saveFile(const QString& title, const QString& defaultName,
                                               const QStringList& extensions,
                                               const QString& defaultSuffix) {
    // A dialog object is needed here because the static getSaveFileName takes no default suffix.
    QFileDialog dialog(parent_, title, startFolder(), fileDialogFilter(extensions));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!defaultSuffix.isEmpty()) dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(defaultName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString path = dialog.selectedFiles().first();
    remember(path);
    return path;
}

// ---- preferences ----

std::optional<bool> QtPreferences::getBool(const QString& key) const {
    QSettings settings(QStringLiteral("Kanzora"), QStringLiteral("Kanzora"));
    // Tells a key that was never stored from one stored as false; toBool() would give false for
    // both.
    if (!settings.contains(key)) return std::nullopt;
    return settings.value(key).toBool();
}

void QtPreferences::setBool(const QString& key, bool value) {
    QSettings settings(QStringLiteral("Kanzora"), QStringLiteral("Kanzora"));
    settings.setValue(key, value);
    // A failed write is not shown to the user: the value stays in effect for
    // this run and the store keeps its previous one.
    settings.sync();
    // status() can report a write error only after sync() has tried to write, so it is read last.
    if (settings.status() != QSettings::NoError)
        qWarning() << "preference not stored:" << key << "in" << settings.fileName();
}

// ---- directories ----

QString QtDirectories::temporaryDirectory() {
    // Created on the first call and reused afterwards, so all callers share one directory. Qt
    // replaces the XXXXXX to make the name unique.
    if (!dir_)
        dir_ =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kanzora-XXXXXX"));
    // When the directory could not be made, dir_ stays set, so later calls do not try again and
    // also get the system's temporary folder.
    if (!dir_->isValid()) return QDir::tempPath();
    return dir_->path();
}

// ---- audio ----

namespace {
// Wraps QMediaPlayer and translates its notifications into AudioPlayer's signals. player_ stays
// null when there was no audio output at construction, so every method tests it; a device
// connected later is used only by a player created after that.
class QtAudioPlayer : public AudioPlayer {
  public:
    QtAudioPlayer() {
        // Without any audio output the media back end cannot build its
        // pipeline (GStreamer even crashes trying); such a player only
        // reports that it cannot play.
        if (QMediaDevices::audioOutputs().isEmpty()) return;
        player_ = std::make_unique<QMediaPlayer>();
        output_ = std::make_unique<QAudioOutput>();
        // QMediaPlayer is silent without an output and does not take ownership of it, hence the
        // output_ member.
        player_->setAudioOutput(output_.get());
        connect(player_.get(), &QMediaPlayer::playbackStateChanged, this,
                [this](QMediaPlayer::PlaybackState s) {
                    // Paused and stopped are both reported as false.
                    emit playingChanged(s == QMediaPlayer::PlayingState);
                });
        connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this,
                [this](QMediaPlayer::MediaStatus s) {
                    if (s == QMediaPlayer::EndOfMedia) emit finished();
                    // One unplayable file can lead to both InvalidMedia and errorOccurred, so
                    // listeners must cope with more than one `failed`.
                    if (s == QMediaPlayer::InvalidMedia) emit failed(player_->errorString());
                });
        connect(player_.get(), &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString& reason) { emit failed(reason); });
    }
    void setSource(const QString& localPath) override {
        if (player_) player_->setSource(QUrl::fromLocalFile(localPath));
    }
    void play() override {
        if (!player_) {
            // Emitted before play() returns, so a listener has to be connected before it calls
            // play().
            emit failed(QStringLiteral("no audio output device"));
            return;
        }
        player_->play();
    }
    void stop() override {
        if (player_) player_->stop();
    }
    bool isPlaying() const override {
        return player_ && player_->playbackState() == QMediaPlayer::PlayingState;
    }

  private:
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> output_;
};
}  // namespace

std::unique_ptr<AudioPlayer> QtAudioPlayers::create() {
    return std::make_unique<QtAudioPlayer>();
}

// ---- print ----

void QtPrintService::setUpPrinter(QPrinter& printer, const QString& jobName, bool landscape) {
    printer.setDocName(jobName);
    const QMarginsF margins(kPrintMarginPt, kPrintMarginPt, kPrintMarginPt, kPrintMarginPt);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      margins, QPageLayout::Point));
}

bool QtPrintService::paintPages(QPrinter& printer, const QList<QByteArray>& pngPages) {
    if (pngPages.isEmpty()) return false;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    for (int i = 0; i < pngPages.size(); ++i) {
        // begin() has already opened the first page, so three images need only two calls of
        // newPage().
        if (i > 0 && !printer.newPage()) return false;
        // One page decoded at a time: a clean copy's pages are large.
        QImage page;
        if (!page.loadFromData(pngPages[i], "PNG")) return false;
        const QRect target = painter.viewport();
        QSize size = page.size();
        // Fits the image into the page and centres it: 2000x3000 in a 1000x1200 viewport at 0,0
        // becomes 800x1200, with its corner at x = (1000 - 800) / 2 = 100 and y = 0.
        size.scale(target.size(), Qt::KeepAspectRatio);
        const QPoint corner(target.x() + (target.width() - size.width()) / 2,
                            target.y() + (target.height() - size.height()) / 2);
        painter.drawImage(QRect(corner, size), page);
    }
    return painter.end();
}

bool QtPrintService::printPages(const QList<QByteArray>& pngPages, const QString& jobName,
                                QWidget* parent) {
    if (pngPages.isEmpty()) return false;
    // QBuffer wants a non-const array, but QImageReader opens it for reading only, so the page's
    // bytes stay unchanged. Asking the reader for the size avoids decoding the whole page.
    QBuffer first(const_cast<QByteArray*>(&pngPages.first()));
    const QSize firstSize = QImageReader(&first, "PNG").size();
    QPrinter printer(QPrinter::HighResolution);
    // The first page decides the orientation for the whole job: 3000x2000 gives landscape, while a
    // square page or one whose size cannot be read gives portrait. This comes before the dialog so
    // that it opens with these settings.
    setUpPrinter(printer, jobName, firstSize.width() > firstSize.height());
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    return paintPages(printer, pngPages);
}

// ---- links ----

bool QtLinks::openUrl(const QString& url) {
    // True means only that the desktop took the request; the program it starts may still fail to
    // open the address.
    return QDesktopServices::openUrl(QUrl(url));
}

}  // namespace platform
