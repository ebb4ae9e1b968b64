#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVariantAnimation;

// The floating bar shown while two or more meetings are selected: "<n>
// selected", Clear and Delete on a capsule at the bottom centre of its parent,
// 28 px above the edge. It rises in and sinks out with a short fade.
class MultiSelectionBar : public QWidget {
    Q_OBJECT
public:
    MultiSelectionBar(std::function<void()> onClear, std::function<void()> onDelete, QWidget* parent);

    static QString selectionCountText(int count);
    // Shows the bar for two or more selected meetings, hides it otherwise.
    void setSelectionCount(int count);
    bool isShown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void restyle();

    QLabel* m_count;
    QPushButton* m_clear;
    QPushButton* m_delete;
    QVariantAnimation* m_reveal;
    bool m_shown = false;
};
