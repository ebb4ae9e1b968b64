#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

// One section of a settings form: a header, a card with the section's rows,
// and an optional footer below it. Header and footer are plain text.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSection(const QString& header, QWidget* parent = nullptr);

    void setHeader(const QString& header);
    QString header() const;
    // An empty footer hides it.
    void setFooter(const QString& footer);
    QString footer() const;

    // Where the rows go, top to bottom.
    QVBoxLayout* content() const;

    // A row of a title on the left and a control on the right.
    static QWidget* row(const QString& title, QWidget* control, QWidget* parent);

private:
    QLabel* m_header;
    QVBoxLayout* m_rows;
    QLabel* m_footer;
};
