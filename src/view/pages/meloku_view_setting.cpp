/*
 * Builds the settings page from one table, kPreferences, whose rows tie a setting's key and member
 * pointer to the heading and label shown for it. A toggled switch writes its value into the
 * repository's live settings, calls refresh to bring the switches in line, and queues saveSetting.
 * The reset button takes the same path after replacing the whole settings object. refresh and
 * saveSetting only read the settings, so the live object is the one source that both the screen
 * and the preference store follow. The page is created when the main page's settings hook is
 * called.
 */
#include "view/pages/meloku_view_setting.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>
#include <memory>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "platform/platform.h"
#include "view/common/meloku_view_style.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/my_home_page.h"
#include "view/pages/meloku_view_full_page.h"

const char* const MelokuViewSetting::kSiteUrl = "https://kanzora.example/";

namespace {

constexpr int kCardMaxWidth = 600;
constexpr int kSectionGap = 40;

// The preferences in the order of the screen. They are written in the
// order of the setting keys, which differs in one place: the application
// name comes last.
const struct Preference {
    // Also becomes the switch's object name and its key in switches_, so it must be unique in the
    // table.
    const char* key;
    // A member pointer lets the one toggle handler and refresh reach any setting without code per
    // preference.
    bool MelokuSetting::*field;
    // Rows with the same heading must stand together, since a new heading is added each time this
    // text differs from the row before.
    const char* section;
    const char* label;
} kPreferences[] = {
    {"showWelcome", &MelokuSetting::showWelcome, "アプリ", "アプリ起動時にようこそ画面を表示する"},
    {"printTitle", &MelokuSetting::printTitle, "譜面の清書（画像出力）", "題名を表記する"},
    {"printAuthor", &MelokuSetting::printAuthor, "譜面の清書（画像出力）", "著者を表記する"},
    {"printTuning", &MelokuSetting::printTuning, "譜面の清書（画像出力）", "調律を表記する"},
    {"printTuningPitch", &MelokuSetting::printTuningPitch, "譜面の清書（画像出力）",
     "調律に音高を表記する"},
    {"printTempo", &MelokuSetting::printTempo, "譜面の清書（画像出力）", "テンポを表記する"},
    {"printBeat", &MelokuSetting::printBeat, "譜面の清書（画像出力）", "拍子を表記する"},
    {"printRepeat", &MelokuSetting::printRepeat, "譜面の清書（画像出力）",
     "繰り返し回数を表記する"},
    {"printSong", &MelokuSetting::printSong, "譜面の清書（画像出力）",
     "歌詞全文を譜面の後ろに表記する"},
    {"printAppName", &MelokuSetting::printAppName, "譜面の清書（画像出力）",
     "譜面下にアプリ名を表記する"},
    {"outputMidiPitchBend", &MelokuSetting::outputMidiPitchBend, "Midiの保存",
     "Midiファイルにピッチベンドを出力する"},
    {"printShakuhachiRepeat", &MelokuSetting::printShakuhachiRepeat, "尺八",
     "同じ音を「ゝ」と表記する"},
    {"printShakuhachiFingering", &MelokuSetting::printShakuhachiFingering, "尺八",
     "全部の音を運指で表記する"},
    {"printShinobueKanji", &MelokuSetting::printShinobueKanji, "篠笛", "呂音を漢字で表記する"},
    {"printShinobueFingering", &MelokuSetting::printShinobueFingering, "篠笛",
     "全部の音を運指で表記する"},
    {"printShamisenSuri", &MelokuSetting::printShamisenSuri, "三味線（文化譜）",
     "スリの音符にカッコを表記する"},
    {"printKotoRepeat", &MelokuSetting::printKotoRepeat, "箏", "同じ音を「ゝ」と表記する"},
};

// One preference row: its label on the left and a switch at the right end;
// a click anywhere on the row flips it.
class SwitchRow : public QCheckBox {
  public:
    SwitchRow(const QString& label, QWidget* parent) : QCheckBox(label, parent) {
        setMinimumHeight(40);
        setCursor(Qt::PointingHandCursor);
    }
    // The label's width, the 44 px track and 24 px for gaps, of which painting uses 12 before the
    // track and 4 after it. A 200 px label asks for 268 px: the track then starts at 220 and the
    // text area ends at 208, leaving 8 spare.
    QSize sizeHint() const override {
        return QSize(fontMetrics().horizontalAdvance(text()) + kTrack.width() + 24, 40);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    // A stock check box takes clicks only where its style places the box and label, which would
    // miss the switch drawn at the right end.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    // Draws the whole row without calling the base class, so the style's own check box never
    // appears beside the switch.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect track(QPoint(width() - kTrack.width() - 4, (height() - kTrack.height()) / 2),
                          kTrack);
        const QRect textArea(0, 0, track.left() - 12, height());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, text());
        const bool on = isChecked();
        p.setPen(Qt::NoPen);
        p.setBrush(on ? QColor(0x21, 0x96, 0xF3) : QColor(0xBD, 0xC1, 0xC6));
        p.drawRoundedRect(track, track.height() / 2.0, track.height() / 2.0);
        const int knob = track.height() - 6;
        // QRect::right() is the last pixel inside, hence 2 here against 3 on the off side. With
        // the track from 100 to 143 the 18 px knob covers 123 to 140 when on and 103 to 120 when
        // off, 3 px from the near end both times.
        const int x = on ? track.right() - 2 - knob : track.left() + 3;
        p.setBrush(Qt::white);
        p.drawEllipse(QRect(x, track.top() + 3, knob, knob));
        if (hasFocus()) {
            p.setPen(QPen(QColor(0x21, 0x96, 0xF3, 120), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), track.height() / 2.0 + 2,
                              track.height() / 2.0 + 2);
        }
    }

  private:
    static constexpr QSize kTrack{44, 24};
};

// The gap comes before the heading, so it also sets the first section off from the top of the
// list, whose own top margin is 0.
void addSection(QVBoxLayout* list, QWidget* parent, const QString& heading) {
    list->addSpacing(kSectionGap);
    auto* label = new QLabel(heading, parent);
    QFont f = label->font();
    f.setPixelSize(18);
    f.setBold(true);
    label->setFont(f);
    list->addWidget(label);
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    list->addWidget(line);
}

}  // namespace

// Keeps a reference to the repository, which must outlive the page: the switches and the reset
// button look the settings up through it at each use.
MelokuViewSetting::MelokuViewSetting(MelokuRepository& repository, QWidget* parent)
    : QWidget(parent), repository_(repository) {
    setObjectName(QStringLiteral("setting"));
    auto* page = new QGridLayout(this);
    page->setContentsMargins(16, 16, 16, 16);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    card->setMaximumWidth(kCardMaxWidth);
    // The id selector matters because labels, separator lines and the scroll area are QFrames as
    // well; a plain QFrame rule would give them the card's border and rounded corners too.
    card->setStyleSheet(QStringLiteral(
        "QFrame#card{background:white;border:1px solid #E3E6EA;border-radius:12px;}"));
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 60));
    card->setGraphicsEffect(shadow);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(4, 4, 4, 4);
    auto* scroll = new QScrollArea(card);
    scroll->setObjectName(QStringLiteral("settingList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cardLayout->addWidget(scroll);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("settingBody"));
    body->setStyleSheet(QStringLiteral("QWidget#settingBody{background:white;}"));
    scroll->setWidget(body);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(24, 0, 24, 24);
    list->setSpacing(6);

    QString section;
    for (const auto& p : kPreferences) {
        const QString s = QString::fromUtf8(p.section);
        if (s != section) {
            section = s;
            addSection(list, body, section);
        }
        auto* box = new SwitchRow(QString::fromUtf8(p.label), body);
        box->setObjectName(QString::fromLatin1(p.key));
        list->addWidget(box);
        switches_.insert(box->objectName(), box);
        order_.append(box);
        const auto field = p.field;
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            MelokuSetting& setting = repository_.getData().setting;
            if (setting.*field == on) return;
            setting.*field = on;
            refresh();
            saveSetting(repository_.getDataPtr());
        });
    }
    addSection(list, body, QStringLiteral("設定の初期化"));
    reset_ = new QPushButton(QStringLiteral("設定を推奨設定に戻す"), body);
    reset_->setObjectName(QStringLiteral("reset"));
    list->addWidget(reset_, 0, Qt::AlignLeft);
    list->addSpacing(kSectionGap);
    auto* line = new QFrame(body);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    list->addWidget(line);
    return_ = new QPushButton(QStringLiteral("前の画面に戻る"), body);
    return_->setObjectName(QStringLiteral("return"));
    list->addWidget(return_, 0, Qt::AlignLeft);
    list->addStretch(1);

    for (QPushButton* b : {reset_, return_})
        melokuStyleButton(b, MelokuButtonRole::secondary, QSize(0, 40));
    // The switches apply at once, so the page's one way on is back: Enter
    // takes it, as Enter goes on in the wizard and the song page.
    return_->setDefault(true);

    connect(reset_, &QPushButton::clicked, this, [this] {
        MelokuSetting& setting = repository_.getData().setting;
        resetSetting(setting);
        refresh();
        saveSetting(repository_.getDataPtr());
    });
    connect(return_, &QPushButton::clicked, this, &MelokuViewSetting::done);

    // The card fills the width up to its maximum, centred between two
    // stretching margins.
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    page->addWidget(card, 0, 1);
    page->setColumnStretch(0, 1);
    page->setColumnStretch(1, 100);
    page->setColumnStretch(2, 1);
    page->setRowStretch(0, 1);

    auto* footer = new QVBoxLayout;
    footer->setSpacing(2);
    version_ = new QLabel(versionLine(repository_.getData().version), this);
    version_->setObjectName(QStringLiteral("version"));
    QFont vf = version_->font();
    vf.setPixelSize(20);
    version_->setFont(vf);
    link_ = new QLabel(this);
    link_->setObjectName(QStringLiteral("siteLink"));
    const QString url = QString::fromLatin1(kSiteUrl);
    link_->setText(
        QStringLiteral("<a href=\"%1\" style=\"color:#1565C0;text-decoration:underline\">%1</a>")
            .arg(url.toHtmlEscaped()));
    link_->setTextFormat(Qt::RichText);
    link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    link_->setCursor(Qt::PointingHandCursor);
    QFont lf = link_->font();
    lf.setPixelSize(15);
    link_->setFont(lf);
    // The label only emits linkActivated, as opening external links itself is off by default; the
    // handler ignores the link passed in and opens kSiteUrl.
    connect(link_, &QLabel::linkActivated, this, [] { launchURL(); });
    footer->addWidget(version_);
    footer->addWidget(link_);
    page->addLayout(footer, 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignBottom);
    // The switches are created unchecked, so they show the live values only after this call.
    refresh();
}

void MelokuViewSetting::refresh() {
    const MelokuSetting& setting = repository_.getData().setting;
    for (const auto& p : kPreferences) {
        QCheckBox* box = switches_.value(QString::fromLatin1(p.key));
        if (!box) continue;
        // The setting is the source here, so toggled is held back and the handler that changes and
        // saves settings does not run. The switch repaints all the same.
        const QSignalBlocker block(box);
        box->setChecked(setting.*p.field);
    }
}

void MelokuViewSetting::saveSetting(std::shared_ptr<MelokuData> data) {
    // The values are read from the live settings at the time of each write,
    // so overlapping saves leave the store matching the last change.
    QTimer::singleShot(0, qApp, [data = std::move(data)] {
        if (!data) return;
        const MelokuSetting* live = &data->setting;
        auto* store = platform::Registry::instance().preferences();
        if (!store) return;
        for (const auto& p : kMelokuSettingKeys)
            store->setBool(QString::fromLatin1(p.key), live->*p.field);
    });
}

void MelokuViewSetting::resetSetting(MelokuSetting& setting) {
    // Replaces the whole object, so a field with no row in kPreferences would go back to its
    // default too; the caller must refresh the switches and save.
    setting = MelokuSetting{};
}

void MelokuViewSetting::launchURL() {
    const QString url = QString::fromLatin1(kSiteUrl);
    auto* links = platform::Registry::instance().links();
    // A missing link service is reported the same way as an address that failed to open.
    if (!links || !links->openUrl(url)) qWarning() << "could not open the link" << url;
}

QString MelokuViewSetting::versionLine(const QString& version) {
    QString v = version;
    v.replace(QStringLiteral("release.1"), QStringLiteral("release"));
    return QStringLiteral("Kanzora Ver ") + v;
}

void registerMelokuViewSetting() {
    // Assigning the hook replaces whatever was set before; nothing is built until the hook is
    // called, and each call makes a new page.
    mainPageHooks().settingPage = [](MyHomePage& page) {
        auto* setting = new MelokuViewSetting(page.repository());
        auto* full = new MelokuFullPage(page, QStringLiteral("アプリ設定"), setting);
        QObject::connect(setting, &MelokuViewSetting::done, full, &MelokuFullPage::closePage);
        full->runUntilClosed();
    };
}
