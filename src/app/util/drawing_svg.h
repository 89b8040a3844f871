#pragma once
// Hand drawings as the drawing screen keeps them and the SVG text it writes and reads back.
// The SVG is one line in a fixed form (element and attribute order, number formats) so that a
// drawing saved, opened and saved again gives the same text.
#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

#include <cstdint>

namespace quillon {

struct Stroke {
    uint32_t color = 0xFF000000; // opaque ARGB
    double width = 3.0;          // sheet units
    QList<QPointF> points;       // sheet units, in drawing order

    bool operator==(const Stroke &) const = default;
};

inline constexpr int kSheetWidth = 1000;
inline constexpr int kSheetHeight = 1400;

// A number with exactly one decimal, rounded half away from zero on its exact value
// (12.0, 7.3, -0.5); "NaN" when not a number; the shortest exact form from 10^21 on.
QString svgCoordinate(double value);
// The shortest text that reads back to the same number, always with a decimal point
// (3.0, 12.0, 4.734375; exponent form below 10^-6 and from 10^21 on).
QString shortestReal(double value);

QString toSvg(const QList<Stroke> &strokes);
// Reads what toSvg writes: each path as one polyline (path commands are not interpreted).
QList<Stroke> parseSvg(const QString &svg);

// The SVG text to hand to Qt's renderer. Qt SVG reads a percentage length as plain user units,
// so the sheet of a drawing (a rect 100% × 100%) would cover 100 × 100 of its 1000 × 1400 and
// the rest would show through; here percentage widths and heights of rect elements are turned
// into the lengths they stand for in the viewBox. The file itself keeps its form.
QByteArray svgForRendering(const QByteArray &svg);

} // namespace quillon
