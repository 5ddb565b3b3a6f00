#pragma once
// The services through which the application reaches the system. The host
// registers Qt implementations at start; tests register fakes. Nothing in
// the application talks to the desktop in any other way.

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace platform {

// Window title, readiness, maximising and the close guard.
class WindowManager {
  public:
    virtual ~WindowManager() = default;
    virtual void setTitle(const QString& title) = 0;
    virtual QString title() const = 0;
    // Calls back once the window has been shown on screen.
    virtual void waitUntilReadyToShow(std::function<void()> ready) = 0;
    virtual void maximize() = 0;
    virtual void setPreventClose(bool prevent) = 0;
    virtual bool isPreventClose() const = 0;
    // Closes the window; with the prevent-close flag set this only emits a
    // close request.
    virtual void close() = 0;
    // Listeners of close requests (the user pressed the window's close button
    // while the prevent-close flag was set).
    virtual void addCloseRequestListener(std::function<void()> listener) = 0;
};

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // Where the open document lives (empty when it has never been saved); the
    // dialogs start in its folder. Asked each time a dialog opens, so a later
    // save or open is followed without anyone having to report it.
    void setDocumentPathSource(std::function<QString()> source) {
        documentPathSource_ = std::move(source);
    }
    QString documentPath() const { return documentPathSource_ ? documentPathSource_() : QString(); }
    // Returns the chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> openFile(const QString& title,
                                            const QStringList& extensions) = 0;
    // `defaultSuffix` is appended by the dialog when the user typed none, so
    // that its overwrite question covers the file really written.
    virtual std::optional<QString> saveFile(const QString& title, const QString& defaultName,
                                            const QStringList& extensions,
                                            const QString& defaultSuffix) = 0;

  private:
    std::function<QString()> documentPathSource_;
};

// The folder a file dialog starts in: the open document's folder when it has
// one, else the folder last chosen in this run, else the user's documents
// folder, else home. Never the working directory, which for a program started
// from a source tree is a build folder.
QString fileDialogStartFolder(const QString& documentPath, const QString& lastUsedFolder,
                              const QString& documentsFolder, const QString& homeFolder);

// The type filter of a file dialog for files with `extensions` (without the
// dot): a description of the kind of file, then every pattern, as in
// "MusicXML (*.musicxml *.mxl *.xml)". The first extension names the kind; an
// extension of no known kind gives the patterns alone.
QString fileDialogFilter(const QStringList& extensions);

class Preferences {
  public:
    virtual ~Preferences() = default;
    virtual std::optional<bool> getBool(const QString& key) const = 0;
    virtual void setBool(const QString& key, bool value) = 0;
};

class Directories {
  public:
    virtual ~Directories() = default;
    // A directory private to this run of the program.
    virtual QString temporaryDirectory() = 0;
};

// One sound file player. `playingChanged` reports the playing state,
// `finished` that the sound has played to its end, `failed` that it cannot
// be played (no sound device, unreadable file).
class AudioPlayer : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~AudioPlayer() override = default;
    virtual void setSource(const QString& localPath) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
  signals:
    void playingChanged(bool playing);
    void finished();
    void failed(const QString& reason);
};

class AudioPlayers {
  public:
    virtual ~AudioPlayers() = default;
    virtual std::unique_ptr<AudioPlayer> create() = 0;
};

class PrintService {
  public:
    virtual ~PrintService() = default;
    // Sends the pages (PNG images, one sheet each) as one print job after
    // the system's print dialog; false when the user cancelled or the job
    // could not be made.
    virtual bool printPages(const QList<QByteArray>& pngPages, const QString& jobName,
                            QWidget* parent) = 0;
};

class Links {
  public:
    virtual ~Links() = default;
    virtual bool openUrl(const QString& url) = 0;
};

// The registry the application reads its services from. The host fills it
// before the event loop runs; a missing service is a programming error that
// the getters report by returning null.
class Registry {
  public:
    static Registry& instance();

    void setWindowManager(std::shared_ptr<WindowManager> s) { windowManager_ = std::move(s); }
    void setFileDialogs(std::shared_ptr<FileDialogs> s) { fileDialogs_ = std::move(s); }
    void setPreferences(std::shared_ptr<Preferences> s) { preferences_ = std::move(s); }
    void setDirectories(std::shared_ptr<Directories> s) { directories_ = std::move(s); }
    void setAudioPlayers(std::shared_ptr<AudioPlayers> s) { audioPlayers_ = std::move(s); }
    void setPrintService(std::shared_ptr<PrintService> s) { printService_ = std::move(s); }
    void setLinks(std::shared_ptr<Links> s) { links_ = std::move(s); }

    WindowManager* windowManager() const { return windowManager_.get(); }
    FileDialogs* fileDialogs() const { return fileDialogs_.get(); }
    Preferences* preferences() const { return preferences_.get(); }
    Directories* directories() const { return directories_.get(); }
    AudioPlayers* audioPlayers() const { return audioPlayers_.get(); }
    PrintService* printService() const { return printService_.get(); }
    Links* links() const { return links_.get(); }

    void clear();

  private:
    std::shared_ptr<WindowManager> windowManager_;
    std::shared_ptr<FileDialogs> fileDialogs_;
    std::shared_ptr<Preferences> preferences_;
    std::shared_ptr<Directories> directories_;
    std::shared_ptr<AudioPlayers> audioPlayers_;
    std::shared_ptr<PrintService> printService_;
    std::shared_ptr<Links> links_;
};

}  // namespace platform
