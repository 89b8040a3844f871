// The drawing's SVG text: written in one exact form and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "util/drawing_svg.h"

using namespace quillon;

namespace {
// Every output starts with this header: a fixed viewBox and a white background rectangle. An empty
// drawing is this header followed only by the closing tag.
const QString kHead = QStringLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1000 1400\"><rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>");
}

TEST(DrawingSvg, NumbersAreWrittenInTheirFixedForms)
{
    // Each row gives a value with its expected coordinate form (one decimal) and its expected
    // width form (shortest digits).
    struct Row {
        double value;
        const char *coordinate;
        const char *width;
    };
    // In these rows, coordinates keep exactly one decimal, so 9.96 carries over to "10.0" and 1e-7
    // becomes "0.0". Widths keep the shortest digits, as in "4.734375" and "1e-7". Both forms
    // switch to exponent notation from 1e21, while 123456789.0 stays in fixed form.
    const Row rows[] = {
        {12.0, "12.0", "12.0"},
        {7.3, "7.3", "7.3"},
        {-0.5, "-0.5", "-0.5"},
        {0.25, "0.3", "0.25"},       // halves round away from zero on the exact value
        {0.35, "0.3", "0.35"},       // 0.35 is a little less than 0.35 as a double
        {2.45, "2.5", "2.45"},       // 2.45 is a little more
        {-1.25, "-1.3", "-1.25"},
        {9.96, "10.0", "9.96"},
        {4.734375, "4.7", "4.734375"},
        {3.0, "3.0", "3.0"},
        {1e21, "1e+21", "1e+21"},
        {1.5e22, "1.5e+22", "1.5e+22"},
        {123456789.0, "123456789.0", "123456789.0"},
        {1e-7, "0.0", "1e-7"},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(svgCoordinate(r.value), QString::fromLatin1(r.coordinate)) << r.value;
        EXPECT_EQ(shortestReal(r.value), QString::fromLatin1(r.width)) << r.value;
    }
    // A NaN coordinate is written as the text "NaN".
    EXPECT_EQ(svgCoordinate(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NaN"));
}

TEST(DrawingSvg, ToSvgWritesTheExactForm)
{
    EXPECT_EQ(toSvg({}), kHead + QStringLiteral("</svg>"));
    // A tap is one point: its path holds only the move.
    const Stroke tap{0xFF4C7DF0, 3.0, {QPointF(10, 20.04)}};
    // The colour 0xFF4C7DF0 is written as lowercase "#4c7df0", without its leading FF byte, and
    // 20.04 is written as "20.0".
    EXPECT_EQ(toSvg({tap}), kHead + QStringLiteral("<path d=\"M 10.0 20.0\" fill=\"none\" stroke=\"#4c7df0\" stroke-width=\"3.0\" "
                                                   "stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>"));
    // The eraser paints white at four times the pen width.
    const Stroke eraser{0xFFFFFFFF, 12.0, {QPointF(1, 2), QPointF(3.33, -4.45)}};
    // The black stroke has no points and writes no path, so only the eraser's path appears. Its
    // -4.45 becomes "-4.5", and 3.33 becomes "3.3".
    EXPECT_EQ(toSvg({eraser, Stroke{0xFF000000, 3.0, {}}}),
              kHead + QStringLiteral("<path d=\"M 1.0 2.0 L 3.3 -4.5\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"12.0\" "
                                     "stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>"));
}

TEST(DrawingSvg, ParseReadsWhatToSvgWrites)
{
    // Every coordinate here has at most one decimal, and 4.734375 is exact in binary, so the
    // parsed strokes can compare equal to the originals.
    const QList<Stroke> strokes = {Stroke{0xFFF44336, 4.734375, {QPointF(1.5, 2.5), QPointF(100, 1399.9)}},
                                   Stroke{0xFF4CAF50, 12.0, {QPointF(-3, 5)}}};
    const QString svg = toSvg(strokes);
    EXPECT_EQ(parseSvg(svg), strokes);
    // Saving again without change gives the same text; more than one decimal is rounded once.
    const QString rounded = toSvg({Stroke{0xFF000000, 3.0, {QPointF(1.26, 2.04)}}});
    // 1.26 is rounded to 1.3 on the first save. Parsing and saving again leaves the text
    // unchanged, so a second save rounds nothing further.
    EXPECT_EQ(toSvg(parseSvg(rounded)), rounded);
    EXPECT_EQ(parseSvg(rounded)[0].points[0], QPointF(1.3, 2.0));
}

TEST(DrawingSvg, ParseToleratesOddAndBadInput)
{
    // Each row names a case and gives the expected stroke count, plus the point count and width of
    // the first stroke.
    struct Row {
        const char *name;
        QString svg;
        qsizetype strokes;
        qsizetype points;
        double width;
    };
    // "L 5" has no partner for 5, so only two points remain. "1.2.3" does not parse, so the point
    // becomes (0, 4). "1.." falls back to width 3. "M" alone gives no points and so no stroke.
    // With d placed after stroke, the path is not read at all.
    const Row rows[] = {
        {"odd count drops the last number",
         QStringLiteral("<path d=\"M 1 2 L 3 4 L 5\" stroke=\"#000000\" stroke-width=\"2.0\"/>"), 1, 2, 2.0},
        {"a bad number reads as 0", QStringLiteral("<path d=\"M 1.2.3 4\" stroke=\"#000000\" stroke-width=\"2\"/>"), 1, 1, 2.0},
        {"a bad width reads as 3", QStringLiteral("<path d=\"M 1 2\" stroke=\"#abcdef\" stroke-width=\"1..\"/>"), 1, 1, 3.0},
        {"no points, no stroke", QStringLiteral("<path d=\"M\" stroke=\"#000000\" stroke-width=\"2\"/>"), 0, 0, 0},
        {"other attribute order is not read", QStringLiteral("<path stroke=\"#000000\" d=\"M 1 2\" stroke-width=\"2\"/>"), 0, 0, 0},
    };
    for (const Row &r : rows) {
        const QList<Stroke> s = parseSvg(r.svg);
        ASSERT_EQ(s.size(), r.strokes) << r.name;
        if (r.strokes) {
            EXPECT_EQ(s[0].points.size(), r.points) << r.name;
            EXPECT_EQ(s[0].width, r.width) << r.name;
        }
    }
    // The last point is (3, 4), which shows the dangling 5 was dropped and not paired with
    // anything.
    EXPECT_EQ(parseSvg(QStringLiteral("<path d=\"M 1 2 L 3 4 L 5\" stroke=\"#000000\" stroke-width=\"2.0\"/>"))[0].points.last(),
              QPointF(3, 4));
}
