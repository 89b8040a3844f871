/*
 * Formats milliseconds since the epoch as fixed local-time texts. Each function converts through
 * local() and joins zero-padded fields. minutes and clockSeconds build on clock, and milliseconds
 * builds on minutes.
 */
#include "util/time_format.h"

#include <QDateTime>

namespace quillon::timefmt {

namespace {
// Pads to at least two digits: 7 gives "07", and 123 stays "123".
QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
QDateTime local(int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime); }
QString date(const QDate &d)
{
    // The year is not padded: year 999 gives "999-03-07".
    return QString::number(d.year()) + QLatin1Char('-') + two(d.month()) + QLatin1Char('-') + two(d.day());
}
} // namespace

QString minutes(int64_t ms)
{
    const QDateTime t = local(ms);
    return date(t.date()) + QLatin1Char(' ') + clock(ms);
}

QString milliseconds(int64_t ms)
{
    const QDateTime t = local(ms);
    // The milliseconds are padded to three digits: 5 gives "005", 120 gives "120".
    return minutes(ms) + QLatin1Char(':') + two(t.time().second()) + QLatin1Char('.') +
           QStringLiteral("%1").arg(t.time().msec(), 3, 10, QLatin1Char('0'));
}

QString clock(int64_t ms)
{
    const QTime t = local(ms).time();
    return two(t.hour()) + QLatin1Char(':') + two(t.minute());
}

QString clockSeconds(int64_t ms) { return clock(ms) + QLatin1Char(':') + two(local(ms).time().second()); }

QString dayMonthYear(int64_t ms)
{
    const QDate d = local(ms).date();
    return two(d.day()) + QLatin1Char('.') + two(d.month()) + QLatin1Char('.') + QString::number(d.year());
}

} // namespace quillon::timefmt
