#pragma once

#include <QWidget>

class QLabel;

// The block that stands in for missing content: a large symbol over a title
// and a description in the secondary colour, centred in the space it fills.
//
// Main thread only.
class EmptyContentView : public QWidget {
    Q_OBJECT
public:
    struct Style {
        int symbolSize;
        int titleSize;
        int descriptionSize;
    };

    EmptyContentView(const QString& symbol, const QString& title, const QString& description, Style style,
                     QWidget* parent = nullptr);

    QLabel& title() const { return *m_title; }
    QLabel& description() const { return *m_description; }
    // Draws the symbol and the texts in the current appearance's colours.
    void restyle();

private:
    QString m_symbol;
    int m_symbolSize;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_description;
};
