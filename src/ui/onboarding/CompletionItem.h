#pragma once

#include <QWidget>

// One numbered row of the completion step: the number in white on an accent
// circle, then the title and the description.
class CompletionItem : public QWidget {
    Q_OBJECT
public:
    CompletionItem(int number, const QString& title, const QString& description, QWidget* parent = nullptr);
};
