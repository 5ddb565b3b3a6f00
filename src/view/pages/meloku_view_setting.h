#pragma once
// The settings screen: the 17 preferences as switches, edited in place in the
// document holder's live settings and written to the preference store after
// every change.

#include <QMap>
#include <QWidget>
#include <memory>

#include "model/document/meloku_setting.h"

class MelokuData;
class MelokuRepository;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;

class MelokuViewSetting : public QWidget {
    Q_OBJECT
  public:
    // The address of the maker's web site that the link opens.
    static const char* const kSiteUrl;

    explicit MelokuViewSetting(MelokuRepository& repository, QWidget* parent = nullptr);

    // The switch of a preference key, e.g. "printKotoRepeat".
    QCheckBox* switchOf(const QString& key) const { return switches_.value(key); }
    QList<QCheckBox*> switchesInOrder() const { return order_; }
    QPushButton* resetButton() const { return reset_; }
    QPushButton* returnButton() const { return return_; }
    QLabel* versionLabel() const { return version_; }
    QLabel* linkLabel() const { return link_; }

    // Writes all 17 keys from the document's live settings, after one turn of
    // the event loop; each value is read at the moment of its write. Not
    // waited for.
    static void saveSetting(std::shared_ptr<MelokuData> data);
    // Every field back to its default, in memory only.
    static void resetSetting(MelokuSetting& setting);
    // Opens the maker's web site in the system's browser.
    static void launchURL();
    // The version line: "release.1" shown as "release".
    static QString versionLine(const QString& version);

  signals:
    void done();

  private:
    void refresh();

    MelokuRepository& repository_;
    QMap<QString, QCheckBox*> switches_;
    QList<QCheckBox*> order_;
    QPushButton* reset_ = nullptr;
    QPushButton* return_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* link_ = nullptr;
};

// Fills the settings hook of the main page.
void registerMelokuViewSetting();
