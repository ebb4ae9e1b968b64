#pragma once

#include <QWidget>

// One row of the welcome list: the symbol on a tinted badge, then the title
// and a description that wraps within the row.
class FeatureItem : public QWidget {
    Q_OBJECT
public:
    FeatureItem(const QString& icon, const QString& title, const QString& description, QWidget* parent = nullptr);
};
