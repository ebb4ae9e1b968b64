#pragma once

#include <QString>

// How many meetings a notes file holds and the longest one's duration, read
// straight from the file by a test that runs the real program.
struct StoredMeetings {
    int count = 0;
    double longest = 0;

    static StoredMeetings read(const QString& databasePath);
};
