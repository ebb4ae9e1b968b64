#pragma once

#include <QWidget>

class QPushButton;
class ToolbarSearchField;

// The meetings list's toolbar: the search field, centred and as wide as the
// screen's width allows, and the Quick note button at the trailing end, dimmed
// and disabled while a meeting starts or records.
//
// Main thread only.
class MeetingsListToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int toolbarTrailingReserve = 180;
    static constexpr int toolbarMinWidth = 320;
    static constexpr int toolbarMaxWidth = 760;
    static constexpr int quickNoteButtonWidth = 132;

    explicit MeetingsListToolbar(QWidget* parent = nullptr);

    static int searchFieldWidth(int screenWidth);
    ToolbarSearchField& searchField() const { return *m_searchField; }
    // Also repaints the button in the desktop's current colours.
    void setQuickNoteBusy(bool busy);

signals:
    void quickNoteClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ToolbarSearchField* m_searchField;
    QPushButton* m_quickNote;
};
