/*
 * Converts pen strokes to SVG text and back, and formats the numbers written into it. toSvg writes
 * each stroke as a path: coordinates go through svgCoordinate (one decimal, rounded half away from
 * zero) and the width through shortestReal (shortest digits that read back as the same double).
 * parseSvg reads those paths back by matching the attribute order toSvg writes. svgForRendering is
 * a separate pass over stored SVG that turns percentage widths and heights of rect tags into
 * viewBox units.
 */
#include "util/drawing_svg.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace quillon {

namespace {

// Digits and decimal exponent of the shortest representation: value = 0.d1d2... × 10^exp10.
struct Shortest {
    bool negative = false;
    std::string digits;
    // For 1234.5 the digits are "12345" and point is 4; for 0.001 they are "1" and point is -2.
    int point = 0; // position of the decimal point relative to the digits
};

// Without a precision, to_chars in scientific form yields the shortest digits that read back as
// the same double. The mantissa's dot is dropped and the exponent raised by one because the digits
// are read as 0.d1d2... rather than d1.d2...; "-1.2345e+03" gives negative, "12345", point 4.
Shortest shortest(double value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    Shortest out;
    if (!s.empty() && s[0] == '-') {
        out.negative = true;
        s.erase(0, 1);
    }
    const auto e = s.find('e');
    const int exponent = std::stoi(s.substr(e + 1));
    for (char c : s.substr(0, e))
        if (c != '.')
            out.digits += c;
    out.point = exponent + 1;
    return out;
}

QString special(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
}

} // namespace

// Fixed notation is used for point from -5 to 21, otherwise one digit, an optional fraction and a
// signed exponent. Whole numbers keep ".0": 100 (digits "1", point 3) becomes "100.0", 1e22 (point
// 23) becomes "1e+22" and 1e-7 (point -6) becomes "1e-7".
QString shortestReal(double value)
{
    if (!std::isfinite(value))
        return special(value);
    // Zero has no scientific digits to split, and the sign of -0.0 is kept.
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    const Shortest s = shortest(value);
    const int n = int(s.digits.size());
    std::string out = s.negative ? "-" : "";
    if (s.point >= -5 && s.point <= 21) {
        if (s.point <= 0) {
            out += "0." + std::string(size_t(-s.point), '0') + s.digits;
        } else if (s.point >= n) {
            out += s.digits + std::string(size_t(s.point - n), '0') + ".0";
        } else {
            out += s.digits.substr(0, size_t(s.point)) + "." + s.digits.substr(size_t(s.point));
        }
    } else {
        out += s.digits.substr(0, 1);
        if (n > 1)
            out += "." + s.digits.substr(1);
        const int exponent = s.point - 1;
        out += exponent > 0 ? "e+" + std::to_string(exponent) : "e" + std::to_string(exponent);
    }
    return QString::fromStdString(out);
}

// Below 1e21 in magnitude there is always exactly one decimal; larger values use the exponent form
// of shortestReal.
QString svgCoordinate(double value)
{
    if (!std::isfinite(value))
        return special(value);
    if (std::fabs(value) >= 1e21) {
        QString s = shortestReal(value);
        if (s.endsWith(QStringLiteral(".0")))
            s.chop(2);
        return s;
    }
    // The exact decimal value of the double, then rounded half away from zero at one decimal.
    char buf[512];
    // The 400 fraction digits plus at most 21 whole digits fit the 512-byte buffer. Rounding the
    // magnitude and adding the sign afterwards is what makes rounding go away from zero on both
    // sides.
    std::snprintf(buf, sizeof buf, "%.400f", std::fabs(value));
    std::string digits(buf);
    const auto dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    int tenth = digits[dot + 1] - '0';
    // Only the hundredths digit decides: 2.45 is stored as 2.4500000000000001776..., so tenth 4
    // rounds up to 2.5.
    const bool up = digits[dot + 2] >= '5';
    // For 9.96 the tenth becomes 10, so it is set to 0 and the carry turns whole "9" into "10",
    // giving "10.0".
    if (up && ++tenth == 10) {
        tenth = 0;
        // carry into the whole part
        int i = int(whole.size()) - 1;
        while (i >= 0 && whole[size_t(i)] == '9')
            whole[size_t(i--)] = '0';
        if (i < 0)
            whole.insert(whole.begin(), '1');
        else
            ++whole[size_t(i)];
    }
    // signbit rather than value < 0, so -0.04 rounds to "-0.0".
    const std::string sign = std::signbit(value) ? "-" : "";
    return QString::fromStdString(sign + whole + "." + char('0' + tenth));
}

// The sheet is filled white before any stroke; strokes with no points produce no path.
QString toSvg(const QList<Stroke> &strokes)
{
    QString out = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\">")
                      .arg(kSheetWidth)
                      .arg(kSheetHeight);
    out += QStringLiteral("<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>");
    for (const Stroke &s : strokes) {
        if (s.points.isEmpty())
            continue;
        QString d = QStringLiteral("M ") + svgCoordinate(s.points[0].x()) + QLatin1Char(' ') + svgCoordinate(s.points[0].y());
        for (qsizetype i = 1; i < s.points.size(); ++i)
            d += QStringLiteral(" L ") + svgCoordinate(s.points[i].x()) + QLatin1Char(' ') + svgCoordinate(s.points[i].y());
        // Only the low 24 bits of color are written; the top byte, which parseSvg sets to 0xFF, is
        // dropped.
        const QString color = QStringLiteral("#%1%2%3")
                                  .arg((s.color >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                                  .arg((s.color >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                                  .arg(s.color & 0xFF, 2, 16, QLatin1Char('0'));
        // The attribute order d, stroke, stroke-width is the order parseSvg's pattern requires.
        out += QStringLiteral("<path d=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\" stroke-linecap=\"round\" "
                              "stroke-linejoin=\"round\"/>")
                   .arg(d, color, shortestReal(s.width));
    }
    out += QStringLiteral("</svg>");
    return out;
}

// Percentages are resolved against the viewBox's third and fourth numbers: with viewBox "0 0 800
// 600", width="50%" becomes width="400" and height="100%" becomes height="600". Only rect tags are
// changed.
QByteArray svgForRendering(const QByteArray &svg)
{
    static const QRegularExpression viewBox(QStringLiteral(
        R"(<svg\b[^>]*\sviewBox\s*=\s*["']\s*[-\d.eE+]+[\s,]+[-\d.eE+]+[\s,]+([\d.eE+]+)[\s,]+([\d.eE+]+)\s*["'])"));
    static const QRegularExpression rect(QStringLiteral(R"(<rect\b[^>]*>)"));
    static const QRegularExpression percent(QStringLiteral(R"(\s(width|height)\s*=\s*(["'])\s*([\d.]+)%\s*\2)"));
    const QString text = QString::fromUtf8(svg);
    const QRegularExpressionMatch box = viewBox.match(text);
    // Without a viewBox or any '%' there is nothing to resolve, so the input bytes are returned
    // unchanged.
    if (!box.hasMatch() || !text.contains(QLatin1Char('%')))
        return svg;
    const double boxWidth = box.captured(1).toDouble();
    const double boxHeight = box.captured(2).toDouble();
    QString out;
    qsizetype done = 0;
    auto tags = rect.globalMatch(text);
    while (tags.hasNext()) {
        const QRegularExpressionMatch tag = tags.next();
        QString element = tag.captured(0);
        QString rewritten;
        qsizetype from = 0;
        auto lengths = percent.globalMatch(element);
        while (lengths.hasNext()) {
            const QRegularExpressionMatch length = lengths.next();
            const bool horizontal = length.captured(1) == QLatin1String("width");
            const double value = length.captured(3).toDouble() / 100.0 * (horizontal ? boxWidth : boxHeight);
            // The match begins at the whitespace before the attribute, so the replacement starts
            // with a space; the value is written in double quotes with 12 significant digits.
            rewritten += element.mid(from, length.capturedStart(0) - from);
            rewritten += QStringLiteral(" %1=\"%2\"").arg(length.captured(1), QString::number(value, 'g', 12));
            from = length.capturedEnd(0);
        }
        // A rect with no percentage length keeps its text, which is copied later as part of the
        // span between rewritten tags.
        if (from == 0)
            continue;
        rewritten += element.mid(from);
        out += text.mid(done, tag.capturedStart(0) - done);
        out += rewritten;
        done = tag.capturedEnd(0);
    }
    // When no rect was rewritten, the original bytes are returned rather than a re-encoded copy.
    if (done == 0)
        return svg;
    out += text.mid(done);
    return out.toUtf8();
}

namespace {

// The whole text must be one number: "1.2.3", which parseSvg's number pattern accepts, stops after
// "1.2" and yields nullopt.
std::optional<double> readReal(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    double value = 0;
    const auto r = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    if (r.ec != std::errc() || r.ptr != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

} // namespace

// Only paths whose d, stroke (six hex digits) and stroke-width appear in that order are read. Path
// letters are skipped and the numbers taken two at a time as x and y; an odd last number is
// dropped and an unreadable one counts as 0.
QList<Stroke> parseSvg(const QString &svg)
{
    static const QRegularExpression pathRe(
        QStringLiteral("<path d=\"([^\"]*)\"[^>]*stroke=\"(#[0-9a-fA-F]{6})\"[^>]*stroke-width=\"([\\d.]+)\""));
    static const QRegularExpression numberRe(QStringLiteral("-?[\\d.]+"));
    QList<Stroke> strokes;
    auto it = pathRe.globalMatch(svg);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QList<double> numbers;
        auto nums = numberRe.globalMatch(m.captured(1));
        while (nums.hasNext())
            numbers.append(readReal(nums.next().captured(0)).value_or(0.0));
        Stroke s;
        for (qsizetype i = 0; i + 1 < numbers.size(); i += 2)
            s.points.append(QPointF(numbers[i], numbers[i + 1]));
        // The top byte is set to 0xFF over the six hex digits; a width that cannot be read falls
        // back to 3.0.
        s.color = 0xFF000000u | m.captured(2).mid(1).toUInt(nullptr, 16);
        s.width = readReal(m.captured(3)).value_or(3.0);
        if (!s.points.isEmpty())
            strokes.append(s);
    }
    return strokes;
}

} // namespace quillon
