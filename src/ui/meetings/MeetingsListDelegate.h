#pragma once

#include <QStyledItemDelegate>
#include <QUuid>

#include <functional>

class RecordingIndicatorDot;

// Paints the rows of the meetings list: day headers, meeting rows and search
// hits, each as a rounded card whose fill shows selection and hover, with the
// document icon, the recording dot of the meeting being recorded, the title
// (and a hit's first snippet), the time of day and, while hovered, the actions
// button, and the focus ring on the row the keyboard is at. Every stored text
// is drawn as plain text.
class MeetingsListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // How far the hover fade of a row has gone, 0 to 1.
    using HoverProgress = std::function<double(const QUuid&)>;
    // Whether the row carries the keyboard focus.
    using HasFocus = std::function<bool(const QUuid&)>;

    MeetingsListDelegate(HoverProgress hoverProgress, HasFocus hasFocus, const RecordingIndicatorDot& dot,
                         QObject* parent = nullptr);

    // The actions button of a row drawn in `rowRect`.
    static QRect actionsButtonRect(const QRect& rowRect);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintHeader(QPainter& painter, const QRect& rect, const QModelIndex& index) const;
    void paintMeeting(QPainter& painter, const QRect& rect, const QModelIndex& index, qreal dpr) const;

    HoverProgress m_hoverProgress;
    HasFocus m_hasFocus;
    const RecordingIndicatorDot& m_dot;
};
