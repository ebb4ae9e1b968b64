#pragma once

#include "platform/Error.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A structured form of meeting notes; only encoded and decoded as JSON.
struct MeetingNotesSchema {
    struct Topic {
        QString name;
        QStringList keyPoints;
    };

    struct ActionItem {
        QString description;
        std::optional<QString> assignee;
        // Free text, not a date.
        std::optional<QString> deadline;
    };

    QString meetingType;
    QStringList participants;
    QList<Topic> topics;
    std::optional<QStringList> decisions;
    std::optional<QList<ActionItem>> actionItems;
    std::optional<QStringList> nextSteps;
    std::optional<QStringList> pendingDecisions;
    std::optional<QStringList> technicalDetails;
    std::optional<QStringList> industryTerms;

    // Absent optional fields are left out.
    QJsonObject toJson() const;
    // A missing required key, or a value of the wrong type, fails; a missing or
    // null optional key reads as absent.
    static Result<MeetingNotesSchema> fromJson(const QJsonObject& object);
};
