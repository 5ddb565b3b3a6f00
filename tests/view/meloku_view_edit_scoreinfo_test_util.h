#pragma once
// The score-info panel alone, over a document whose current part each test
// chooses, with one note box selected as the canvas selects it; and the
// look-ups through which the tests use its controls like a user.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "support/score_list_access.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_view_scene_links.h"
#include "view/canvas/meloku_viewmodel_edit.h"
#include "view/panels/meloku_view_edit_scoreinfo.h"
#include "view/panels/meloku_view_edit_scoreinfo_controls.h"

namespace scoreinfo_test {

using DropDown = ScoreInfoControls::DropDown;

class ScoreInfoTest : public ::testing::Test {
  protected:
    ScoreInfoTest() {
        melokuSceneLinks().stripRebuildPicture = [this](MelokuData&) { ++repaints; };
    }
    ~ScoreInfoTest() override {
        panel.reset();
        data().selectedTrackerList.clear();
        qDeleteAll(boxes);
        melokuSceneLinks() = MelokuSceneLinks{};
    }

    MelokuData& data() { return repository.getData(); }
    qsizetype snapshots() { return data().historyList.size(); }

    // Makes the current part one of this kind.
    void usePart(qint64 inst, qint64 subInst = 0, qint64 style = 0) {
        *data().chList[data().ch] = MelokuChData{
            .inst = inst, .subInst = subInst, .playInst = 0, .style = style, .sound = 1};
    }

    // An event of the current part at `position`, in the document, still
    // being filled by the test.
    MelokuNewScorePtr event(qint64 kind, qint64 position = 0) {
        auto e = std::make_shared<MelokuScore>();
        e->ch = data().ch;
        e->position = position;
        e->length = 8;
        e->kind = kind;
        writable(data().scoreList).append(e);
        return e;
    }
    MelokuNewScorePtr comment(const QString& text) {
        MelokuNewScorePtr e = event(MelokuScore::kindComment);
        e->commentList.append(MelokuComment{.target = 0, .text = text});
        return e;
    }

    static MelokuKoto kotoRecord(qint64 value, qint64 technique = 0, qint64 sweep = 0,
                                 const QString& shoga = QString()) {
        MelokuKoto k;
        k.value = value;
        k.technique = technique;
        k.sweep = sweep;
        k.shoga = shoga;
        return k;
    }

    // Selects the box of piece `piece` of `e` (or nothing) and builds the
    // panel as the page does; the strip counts as live unless told not.
    void open(const MelokuScorePtr& e, qint64 piece = 0, bool stripLive = true) {
        data().selectedTrackerList.clear();
        if (e) {
            auto* box = new MelokuRectTracker(repository, viewModel, e);
            box->pieceIndex = piece;
            boxes.append(box);
            data().selectedTrackerList.append(box);
        }
        panel = std::make_unique<MelokuViewEditScoreInfo>(repository, visible, QSize(1400, 900));
        panel->build();
        if (panel->edit() && stripLive)
            panel->edit()->stripIsLive = [](const MelokuData&) { return true; };
        repaintsAtOpen = repaints;
        snapshotsAtOpen = snapshots();
    }
    int newRepaints() const { return repaints - repaintsAtOpen; }
    qsizetype newSnapshots() { return snapshots() - snapshotsAtOpen; }

    // ---- finding and using controls by their names and labels
    QWidget* content() const {
        return panel->findChild<QWidget*>(QStringLiteral("scoreInfoContent"));
    }
    QWidget* group(const QString& name) const { return panel->findChild<QWidget*>(name); }
    QRadioButton* radio(const QString& name, const QString& label) const {
        QWidget* g = group(name);
        if (!g) return nullptr;
        for (auto* b : g->findChildren<QRadioButton*>())
            if (b->text() == label) return b;
        return nullptr;
    }
    // The label of the selected tile of a group; empty when none is.
    QString selected(const QString& name) const {
        QWidget* g = group(name);
        if (!g) return QStringLiteral("<no group>");
        for (auto* b : g->findChildren<QRadioButton*>())
            if (b->isChecked()) return b->text();
        return QString();
    }
    QStringList labels(const QString& name) const {
        QStringList out;
        if (QWidget* g = group(name))
            for (auto* b : g->findChildren<QRadioButton*>()) out << b->text();
        return out;
    }
    void click(const QString& name, const QString& label) {
        QRadioButton* b = radio(name, label);
        ASSERT_NE(b, nullptr) << name.toStdString() << " / " << label.toStdString();
        b->click();
    }
    DropDown* combo(const QString& name) const { return panel->findChild<DropDown*>(name); }
    // What a pick in the drop-down's list does.
    void choose(const QString& name, const QString& label) {
        DropDown* c = combo(name);
        ASSERT_NE(c, nullptr) << name.toStdString();
        const int index = c->findText(label);
        ASSERT_GE(index, 0) << label.toStdString();
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
    QCheckBox* check(const QString& name) const { return panel->findChild<QCheckBox*>(name); }
    QLineEdit* field(const QString& name) const { return panel->findChild<QLineEdit*>(name); }
    // Whether a control is shown as part of the panel (its ancestors up to
    // the panel are not hidden).
    bool shown(QWidget* w) const { return w && w->isVisibleTo(panel.get()); }
    QStringList holeStates() const {
        QStringList out;
        for (int i = 0; auto* c = combo(QStringLiteral("hole%1").arg(i)); ++i)
            out << c->currentText();
        return out;
    }

    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuRepository repository;
    MelokuViewModelEdit viewModel{repository};
    MelokuBoolNotifier visible{true};
    std::unique_ptr<MelokuViewEditScoreInfo> panel;
    QList<MelokuRectTracker*> boxes;
    int repaints = 0;
    int repaintsAtOpen = 0;
    qsizetype snapshotsAtOpen = 0;
};

}  // namespace scoreinfo_test
