#include "views/TovFormat.h"

#include "app/AppStore.h"

#include <QLocale>
#include <cmath>
#include <limits>

qint64 TovFormat::wholeSeconds(double seconds)
{
    // Above 2^53 a double holds no fraction, and the conversion to a whole
    // number of that size is exact; beyond it the duration is nonsense.
    constexpr double limit = 9007199254740992.0;
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= limit)
        return 0;
    return static_cast<qint64>(std::trunc(seconds));
}

QString TovFormat::durationLabel(double totalSeconds)
{
    const qint64 seconds = wholeSeconds(totalSeconds);
    const qint64 minutes = seconds / 60;
    if (minutes > 0)
        return plainNumber(minutes) + QLatin1Char('m');
    return plainNumber(seconds) + QLatin1Char('s');
}

QString TovFormat::plainNumber(qint64 number)
{
    return QString::number(number);
}

QString TovFormat::groupedNumber(qint64 number)
{
    return QLocale().toString(number);
}

QString TovFormat::wordsText(qint64 count)
{
    return plainNumber(count) + QStringLiteral(" words");
}

QString TovFormat::recordDate(const QDateTime& createdAt)
{
    return AppStore::recordDateText(createdAt);
}
