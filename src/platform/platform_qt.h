#pragma once
#include <QWidget>
// Qt implementations of the platform services, registered by the host.

#include <QPointer>
#include <QTemporaryDir>

#include "platform/platform.h"

class QPrinter;

class QMainWindow;

namespace platform {

class QtWindowManager : public QObject, public WindowManager {
    Q_OBJECT
  public:
    explicit QtWindowManager(QMainWindow* window);
    void setTitle(const QString& title) override;
    QString title() const override;
    void waitUntilReadyToShow(std::function<void()> ready) override;
    void maximize() override;
    void setPreventClose(bool prevent) override;
    bool isPreventClose() const override { return preventClose_; }
    void close() override;
    void addCloseRequestListener(std::function<void()> listener) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QMainWindow> window_;
    // Compared by address only: the filter still sees events while the
    // window is being destroyed, when it may no longer be taken as a window.
    const QObject* watchedWindow_ = nullptr;
    bool preventClose_ = false;
    bool shown_ = false;
    bool closing_ = false;
    QList<std::function<void()>> readyCallbacks_;
    QList<std::function<void()>> closeListeners_;
};

class QtFileDialogs : public FileDialogs {
  public:
    explicit QtFileDialogs(QWidget* parent) : parent_(parent) {}
    std::optional<QString> openFile(const QString& title, const QStringList& extensions) override;
    std::optional<QString> saveFile(const QString& title, const QString& defaultName,
                                    const QStringList& extensions,
                                    const QString& defaultSuffix) override;

  private:
    QString startFolder() const;
    void remember(const QString& chosenPath);

    QPointer<QWidget> parent_;
    QString lastUsedFolder_;  // the folder of the last file chosen in this run
};

class QtPreferences : public Preferences {
  public:
    std::optional<bool> getBool(const QString& key) const override;
    void setBool(const QString& key, bool value) override;
};

class QtDirectories : public Directories {
  public:
    QString temporaryDirectory() override;

  private:
    std::unique_ptr<QTemporaryDir> dir_;
};

class QtAudioPlayers : public AudioPlayers {
  public:
    std::unique_ptr<AudioPlayer> create() override;
};

class QtPrintService : public PrintService {
  public:
    // 2 cm on every side of the sheet.
    static constexpr double kPrintMarginPt = 56.6929;

    bool printPages(const QList<QByteArray>& pngPages, const QString& jobName,
                    QWidget* parent) override;

    // A4 with our margins, in the pages' own orientation, named `jobName`.
    static void setUpPrinter(QPrinter& printer, const QString& jobName, bool landscape);
    // Draws each page fitted and centred inside the margins, one sheet per
    // page; false when a page cannot be decoded or the printer refuses.
    static bool paintPages(QPrinter& printer, const QList<QByteArray>& pngPages);
};

class QtLinks : public Links {
  public:
    bool openUrl(const QString& url) override;
};

}  // namespace platform
