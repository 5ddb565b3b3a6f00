#pragma once
// The choice of parts for a clean copy. Only parts that share one page
// layout can be printed together: shakuhachi, koto, 17-string koto and
// Katei-notation shamisen; or shinobue, taishou-goto, taiko and
// Bunka-notation shamisen. Any other part is printed alone, and a part
// without pages (a Western staff, a lyrics part) not at all. Nothing of the
// document is changed here.

#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>

class MelokuRepository;
class QLabel;
class QPushButton;

class MelokuViewPicture : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kRunWidth = 500;
    static constexpr int kChipGap = 8;

    explicit MelokuViewPicture(MelokuRepository& repository, QWidget* parent = nullptr);

    // The state of the screen: the part names as they were when it opened,
    // which parts are chosen, and the print layout group of the first
    // chosen part (none while nothing is chosen).
    const QStringList& chNameList() const { return chNameList_; }
    const QList<bool>& selectedList() const { return selectedList_; }
    std::optional<int> selectedGroup() const { return selectedGroup_; }

    QPushButton* chip(int part) const { return chips_.value(part); }
    QPushButton* nextButton() const { return next_; }

  signals:
    // "次へ": the chosen parts in part order and their layout kind.
    void nextRequested(const QList<int>& parts, int layoutKind);

  private:
    bool mayToggle(int part) const;
    void toggle(int part, bool chosen);
    // Works the group and every chip's state out again.
    void rebuild();
    void placeChips();
    void next();

    MelokuRepository& repository_;
    QStringList chNameList_;
    QList<bool> selectedList_;
    std::optional<int> selectedGroup_;
    QWidget* chipArea_ = nullptr;
    QList<QPushButton*> chips_;
    QPushButton* next_ = nullptr;
};
