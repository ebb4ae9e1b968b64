/*
 * Builds a fixed column once, in the constructor: symbol, heading, introduction, three numbered
 * rows and a closing hint. It keeps no pointers and connects no signals, so nothing here changes
 * after construction; Qt's parent ownership frees the widgets.
 */
#include "CompletionStepView.h"

#include "CompletionItem.h"
#include "OnboardingStyle.h"
#include "SymbolLabel.h"

#include "ui/components/Color.h"

#include <QLabel>
#include <QVBoxLayout>

CompletionStepView::CompletionStepView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(30);
    layout->addWidget(new SymbolLabel(QStringLiteral("checkmark.circle"), 80, &Color::success, this), 0,
                      Qt::AlignHCenter);
    layout->addWidget(OnboardingStyle::label(QStringLiteral("You're All Set!"), 28, QFont::Bold, this), 0,
                      Qt::AlignHCenter);
    // Added without an alignment, unlike the labels around it, so the paragraph gets the column's
    // full width to wrap in.
    layout->addWidget(OnboardingStyle::paragraph(
        QStringLiteral("BrindleQuorum is ready to help you capture and enhance your meetings."), 14,
        &Color::secondaryText, this));

    // The rows have their own container so that their 16-point margins and spacing stay apart from
    // the outer layout's 0 and 30.
    auto* items = new QWidget(this);
    auto* list = new QVBoxLayout(items);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(16);
    // The numbers are passed by hand, so adding or moving a row means renumbering the others.
    list->addWidget(new CompletionItem(1, QStringLiteral("Join a meeting"),
                                       QStringLiteral("Connect to any meeting platform like Zoom, Teams, or Google Meet"),
                                       items));
    list->addWidget(new CompletionItem(2, QStringLiteral("Start recording"),
                                       QStringLiteral("Click the record button to capture audio and begin transcription"),
                                       items));
    list->addWidget(new CompletionItem(
        3, QStringLiteral("Review and enhance"),
        QStringLiteral("After the meeting, review the transcript and generate AI-powered notes"), items));
    layout->addWidget(items);

    layout->addWidget(OnboardingStyle::label(QStringLiteral("Click 'Get Started' to begin using BrindleQuorum"), 12,
                                             QFont::Normal, this, &Color::secondaryText),
                      0, Qt::AlignHCenter);
    // Takes up the spare height, which keeps the content together at the top.
    layout->addStretch(1);
}
