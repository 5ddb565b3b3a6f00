/*
 * The fakes record what the application asks of them in public fields and answer with what the
 * test has put there beforehand. `Platform` makes one of each and hands them to the registry,
 * through which the application reaches them. Nothing happens by itself: the test plays the
 * desktop's part by calling `reportReady`, `requestClose` or `reportFinished`, which run the
 * waiting callbacks or emit the signals before they return.
 */
#pragma once
// In-memory stand-ins for the platform services, so that tests drive the
// application without a desktop, dialogs, sound or printer.

#include <QMap>
#include <QPointer>
#include <QTemporaryDir>

#include "platform/platform.h"

namespace fake {

class WindowManager : public platform::WindowManager {
  public:
    void setTitle(const QString& t) override { title_ = t; }
    QString title() const override { return title_; }
    void waitUntilReadyToShow(std::function<void()> ready) override {
        ready_.append(std::move(ready));
    }
    void maximize() override { ++maximizeCount; }
    void setPreventClose(bool p) override { preventClose_ = p; }
    bool isPreventClose() const override { return preventClose_; }
    void close() override {
        // While closing is prevented, this only tells the listeners and `closed` stays false. To
        // really close, the application has to call `setPreventClose(false)` and then `close()`
        // again.
        if (preventClose_) {
            requestClose();
            return;
        }
        closed = true;
    }
    void addCloseRequestListener(std::function<void()> l) override {
        listeners_.append(std::move(l));
    }

    // Test side: the window became ready / the user pressed the close button.
    void reportReady() {
        // Emptied before the calls, so each callback runs once, and one added by a callback waits
        // for the next `reportReady`.
        const auto r = std::exchange(ready_, {});
        for (const auto& cb : r) cb();
    }
    void requestClose() {
        if (!preventClose_) {
            closed = true;
            return;
        }
        // Works on a copy, so a listener may add or clear listeners without upsetting the loop.
        const auto ls = listeners_;
        for (const auto& l : ls) l();
    }
    void clearListeners() { listeners_.clear(); }

    int maximizeCount = 0;
    bool closed = false;

  private:
    QString title_;
    bool preventClose_ = false;
    QList<std::function<void()>> ready_;
    QList<std::function<void()>> listeners_;
};

class FileDialogs : public platform::FileDialogs {
  public:
    std::optional<QString> openFile(const QString& title, const QStringList& extensions) override {
        lastTitle = title;
        lastExtensions = extensions;
        return nextOpen;
    }
    std::optional<QString> saveFile(const QString& title, const QString& defaultName,
                                    const QStringList& extensions, const QString& suffix) override {
        lastTitle = title;
        lastDefaultName = defaultName;
        lastExtensions = extensions;
        lastDefaultSuffix = suffix;
        return nextSave;
    }
    // The answers are not used up: each dialog gets the same one until the test changes it, and an
    // unset one returns `nullopt`.
    std::optional<QString> nextOpen;
    std::optional<QString> nextSave;
    QString lastTitle, lastDefaultName, lastDefaultSuffix;
    QStringList lastExtensions;
};

class Preferences : public platform::Preferences {
  public:
    std::optional<bool> getBool(const QString& key) const override {
        // A key never set gives `nullopt` rather than false, so the caller can tell "not chosen"
        // from "off".
        if (!values.contains(key)) return std::nullopt;
        return values.value(key);
    }
    void setBool(const QString& key, bool v) override { values[key] = v; }
    QMap<QString, bool> values;
};

class Directories : public platform::Directories {
  public:
    QString temporaryDirectory() override { return dir.path(); }
    // Deletes its directory when destroyed, so paths handed out are good only as long as this fake
    // lives.
    QTemporaryDir dir;
};

class AudioPlayer : public platform::AudioPlayer {
  public:
    void setSource(const QString& p) override { source = p; }
    void play() override {
        ++playCount;
        // A failed attempt still counts in `playCount`, but emits only `failed` and leaves
        // `playing` as it was.
        if (failToPlay) {
            emit failed(QStringLiteral("no sound device"));
            return;
        }
        playing = true;
        emit playingChanged(true);
    }
    void stop() override {
        ++stopCount;
        playing = false;
        emit playingChanged(false);
    }
    bool isPlaying() const override { return playing; }
    // Test side: the sound has played to its end.
    void reportFinished() {
        // The state changes before the signals go out, so a slot asking `isPlaying()` already sees
        // false; `finished` comes last.
        playing = false;
        emit playingChanged(false);
        emit finished();
    }
    QString source;
    bool playing = false;
    bool failToPlay = false;
    int playCount = 0;
    int stopCount = 0;
};

class AudioPlayers : public platform::AudioPlayers {
  public:
    std::unique_ptr<platform::AudioPlayer> create() override {
        ++created;
        auto player = std::make_unique<AudioPlayer>();
        // Copied at creation, so changing the factory's flag later does not touch players already
        // made.
        player->failToPlay = failToPlay;
        // The caller becomes the owner; the `QPointer` turns null once the player is destroyed,
        // but its entry keeps its place in the list.
        players.append(player.get());
        return player;
    }
    int created = 0;
    bool failToPlay = false;  // players made from now on cannot play
    // Every player made, in order (owned by whoever asked for it).
    QList<QPointer<AudioPlayer>> players;
};

class PrintService : public platform::PrintService {
  public:
    bool printPages(const QList<QByteArray>& pages, const QString& job, QWidget*) override {
        ++requests;
        // A cancelled request is counted, while `printed` and `jobName` keep the values of the
        // last job that went through.
        if (cancel) return false;
        printed = pages;
        jobName = job;
        return true;
    }
    bool cancel = false;  // the user cancels the print dialog
    int requests = 0;
    QList<QByteArray> printed;
    QString jobName;
};

class Links : public platform::Links {
  public:
    bool openUrl(const QString& url) override {
        opened << url;
        return true;
    }
    QStringList opened;
};

// Every fake registered at once; the registry is cleared when it goes.
struct Platform {
    Platform();
    ~Platform();
    // Held by their concrete types, so that a test can reach the fields and test-side methods the
    // platform interfaces lack.
    std::shared_ptr<WindowManager> window = std::make_shared<WindowManager>();
    std::shared_ptr<FileDialogs> files = std::make_shared<FileDialogs>();
    std::shared_ptr<Preferences> prefs = std::make_shared<Preferences>();
    std::shared_ptr<Directories> dirs = std::make_shared<Directories>();
    std::shared_ptr<AudioPlayers> audio = std::make_shared<AudioPlayers>();
    std::shared_ptr<PrintService> print = std::make_shared<PrintService>();
    std::shared_ptr<Links> links = std::make_shared<Links>();
};

}  // namespace fake
