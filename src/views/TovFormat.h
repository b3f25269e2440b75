#pragma once

#include <QDateTime>
#include <QString>

// How the pages write numbers, durations and dates. A duration that is not a
// finite number of seconds from 0 up to what a whole number can hold (only a
// hand-edited library has one) is written as 0.
namespace TovFormat {

// The seconds without their fraction; 0 for a duration out of range.
qint64 wholeSeconds(double seconds);
// A total time: whole minutes followed by "m" from one minute on (no
// hours: 7200 s is "120m"), else whole seconds followed by "s".
QString durationLabel(double totalSeconds);
// Plain decimal digits, never grouped ("1200").
QString plainNumber(qint64 number);
// The user's locale's digits with its grouping ("12,345").
QString groupedNumber(qint64 number);
// "N words", also for 1.
QString wordsText(qint64 count);
// A record's date and time as the history shows and exports it.
QString recordDate(const QDateTime& createdAt);

} // namespace TovFormat
