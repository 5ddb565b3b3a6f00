#include "view/main/meloku_viewmodel_main_parts.h"

#include <algorithm>

#include "core/meloku_doc_change.h"
#include "core/meloku_key_change.h"
#include "model/def/def_instrument.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "view/dialogs/meloku_view_dialog_channel.h"
#include "view/dialogs/meloku_view_dialog_tuning.h"
#include "view/main/meloku_view_main_hooks.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/main/my_home_page.h"

namespace {

constexpr qsizetype kMaxParts = 15;
constexpr int kPartNoticeSeconds = 5;
using Def::InstKind;
using Def::isKind;
// A new narimono part prints its flute line, with both other option bits set.
constexpr qint64 kNarimonoNewStyle = 7;

const QString& limitNotice() {
    static const QString text = QStringLiteral("パート数が最大のため、これ以上読み込めません");
    return text;
}

// An add reads nothing in: its notice says that no part can be added.
const QString& addLimitNotice() {
    static const QString text = QStringLiteral("パート数が最大のため、これ以上追加できません");
    return text;
}

QWidget* dialogParent(QWidget* context) {
    return context ? context->window() : nullptr;
}

// A new part sounds and has every other field 0; a shakuhachi part is
// written in the Tozan school.
MelokuChDataPtr newPart(qint64 inst) {
    auto part = std::make_shared<MelokuChData>(
        MelokuChData{.inst = inst, .subInst = 0, .playInst = 0, .style = 0, .sound = 1});
    if (isKind(inst, InstKind::Shakuhachi)) part->style = 1;
    return part;
}

bool isPart(const MelokuData& data, qint64 index) {
    return index >= 0 && index < data.chList.size() && data.chList.at(index);
}

// Whether the chosen part is there and its instrument allows the step
// (`allows`, one of its traits); otherwise the user is told `refusal`.
bool partAllows(const MelokuData& data, qint64 index, bool Def::InstTraits::*allows,
                const QString& refusal) {
    if (!isPart(data, index)) return false;
    if (!(Def::instTraits(data.chList.at(index)->inst).*allows)) {
        CommonSnackBar::showSnackBar(refusal, kPartNoticeSeconds);
        return false;
    }
    return true;
}

}  // namespace

ConversionTuningDialog& conversionTuningDialog() {
    static ConversionTuningDialog dialog;
    return dialog;
}

// ---------------------------------------------------------------- add

void MyHomePageViewModel::onEditChAdd(QWidget* context) {
    MelokuData& data = repository_.getData();
    if (data.chList.size() >= kMaxParts) {
        CommonSnackBar::showSnackBar(addLimitNotice(), kPartNoticeSeconds);
        return;
    }
    ChannelAddDialog dialog(QString(), 0, dialogParent(context));
    if (!dialog.showModal()) return;
    // The dialog ran an event loop; the document is read again only now.
    if (data.chList.size() >= kMaxParts) {
        CommonSnackBar::showSnackBar(addLimitNotice(), kPartNoticeSeconds);
        return;
    }
    MelokuChDataPtr part = newPart(dialog.inst);
    if (isKind(dialog.inst, InstKind::Narimono)) part->style = kNarimonoNewStyle;
    const qint64 at = std::clamp<qint64>(data.ch + 1, 0, data.chList.size());
    {
        const MelokuEditScope scope(repository_, MelokuEditScope::Snapshots::once);
        repository_.channelAdd(at, part, dialog.name);
        repository_.changeCh(at);
    }
    clearSelectedTracker();
    clearColumnMarking();
    notifyListeners();
}

// ---------------------------------------------------------------- delete

void MyHomePageViewModel::onEditChDelete() {
    MelokuData& data = repository_.getData();
    if (data.chList.size() <= 1) {
        CommonSnackBar::showSnackBar(QStringLiteral("パート数が1個しか無いため、削除できません"),
                                     kPartNoticeSeconds);
        return;
    }
    const qint64 index = data.ch;
    if (!isPart(data, index)) return;
    const QString question = QStringLiteral("表示中のパート「") + data.chNameList.value(index) +
                             QStringLiteral("」を削除しますか？");
    if (!CommonDialog::showYesNoDialog(question)) return;
    if (data.chList.size() <= 1 || !isPart(data, index)) return;
    {
        const MelokuEditScope scope(repository_, MelokuEditScope::Snapshots::once);
        repository_.channelDelete(index);
    }
    clearSelectedTracker();
    clearColumnMarking();
    notifyListeners();
}

// ---------------------------------------------------------------- convert

void MyHomePageViewModel::onEditDocChange(QWidget* context) {
    MelokuData& data = repository_.getData();
    if (data.chList.size() >= kMaxParts) {
        CommonSnackBar::showSnackBar(limitNotice(), kPartNoticeSeconds);
        return;
    }
    QWidget* parent = dialogParent(context);
    DocChangeDialog dialog(data.chNameList, parent);
    if (!dialog.showModal()) return;
    const qint64 source = dialog.ch;
    if (!partAllows(data, source, &Def::InstTraits::convertFrom,
                    QStringLiteral("選択したパートは変換できません"))) {
        return;
    }

    // The first tuning of the new part. Kinds without tunings to choose (the
    // gagaku winds, the Western staff) take tuning 0 on base pitch 0.
    const qint64 target = dialog.inst;
    MelokuTuning chosen{.ch = 0, .position = 0, .tuning = 0, .key = 0, .customList = {}};
    bool replaceDefault = false;
    if (!Def::instTraits(target).tuningDialog) {
        replaceDefault = true;
    } else if (const ConversionTuningDialog& ask = conversionTuningDialog()) {
        if (!ask(parent, target, chosen)) return;
        replaceDefault = true;
    }
    if (data.chList.size() >= kMaxParts || !isPart(data, source)) return;

    const qint64 c = data.chList.size();
    bool notWritten = false;
    {
        const MelokuEditScope scope(repository_, MelokuEditScope::Snapshots::once);
        // A part needs a name to be chosen and asked about by: left blank,
        // it is named as a new part of that instrument is.
        const QString name =
            dialog.name.trimmed().isEmpty() ? ChannelAddDialog::defaultName(target) : dialog.name;
        repository_.channelAdd(c, newPart(target), name);
        if (replaceDefault) {
            chosen.ch = c;
            chosen.position = 0;
            for (MelokuTuningPtr& t : data.tuningList) {
                if (t && t->ch == c && t->position == 0) {
                    t = std::make_shared<MelokuTuning>(chosen);
                    break;
                }
            }
        }
        // Current before the snapshot is recorded, so that it also shows the
        // new part.
        repository_.changeCh(c);
        notWritten = MelokuDocChange(repository_).melokuChange(source, c);
    }
    clearSelectedTracker();
    clearColumnMarking();
    if (notWritten)
        CommonSnackBar::showSnackBar(
            QStringLiteral(
                "変換先のパートで表記できない音符がありました。音符の音程を確認してください"),
            kPartNoticeSeconds);
    notifyListeners();
}

// ---------------------------------------------------------------- transpose

void MyHomePageViewModel::onEditKeyChange(QWidget* context) {
    MelokuData& data = repository_.getData();
    KeyChangeDialog dialog(data.chNameList, dialogParent(context));
    if (!dialog.showModal()) return;
    const qint64 ch = dialog.ch;
    if (!partAllows(data, ch, &Def::InstTraits::transpose,
                    QStringLiteral("選択したパートは移調できません"))) {
        return;
    }
    const bool refused =
        MelokuKeyChange(repository_).keyChange(ch, KeyChangeDialog::semitonesOf(dialog.step));
    clearSelectedTracker();
    clearColumnMarking();
    if (refused)
        CommonSnackBar::showSnackBar(
            QStringLiteral("移調した場合に表記できなくなる音符があるため処理を中止しました。"
                           "音符の音程を確認してください"),
            kPartNoticeSeconds);
    notifyListeners();
}

// ---------------------------------------------------------------- registration

void registerMelokuPartCommands() {
    // The new part's first tuning is chosen in the tuning dialog's create
    // mode, which writes nothing itself.
    conversionTuningDialog() = [](QWidget* parent, qint64 inst, MelokuTuning& tuning) {
        TuningDialog dialog(DialogEditType::create, nullptr, parent);
        dialog.setInfo(inst, 0);
        if (!dialog.run().value_or(false)) return false;
        dialog.getTuning(tuning);
        return true;
    };
    MainPageHooks& hooks = mainPageHooks();
    hooks.partAdd = [](MyHomePage& page) { page.viewModel().onEditChAdd(&page); };
    hooks.partDelete = [](MyHomePage& page) { page.viewModel().onEditChDelete(); };
    hooks.docChange = [](MyHomePage& page) { page.viewModel().onEditDocChange(&page); };
    hooks.keyChange = [](MyHomePage& page) { page.viewModel().onEditKeyChange(&page); };
    // The page selects the current part again and rebuilds whatever the
    // dialog answered.
    hooks.chInfoDialog = [](MyHomePage& page) {
        ChannelInfoDialog dialog(page.repository(), page.window());
        dialog.showModal();
    };
}
