#pragma once

#include <QMessageBox>

// The confirmation before meetings are deleted: "Delete Meeting" or "Delete <n>
// Meetings" with the matching question, Cancel (also Escape) and the
// destructive Delete, which is the default button: it has the focus and the
// default's mark when the alert opens, and Return confirms. Once Tab moves to
// Cancel, the mark and Return go with it.
class DeleteConfirmationAlert : public QMessageBox {
    Q_OBJECT
public:
    DeleteConfirmationAlert(qsizetype count, QWidget* parent = nullptr);

    static QString title(qsizetype count);
    static QString message(qsizetype count);

    QAbstractButton* deleteButton() const { return m_delete; }

private:
    QAbstractButton* m_delete;
};
