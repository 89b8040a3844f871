// Diagrams rendered by Mermaid in the hidden web page: images, failures, the cache, the time
// limits, and the sandbox that keeps a diagram page off the network.
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include "render/mermaid_raster.h"
#include "support/temp_home.h"
#include "widgets/mermaid_view.h"

using namespace quillon;
using namespace std::chrono_literals;

namespace {

// The first page of a process starts the web engine; on a busy machine that takes a while.
constexpr int kWebWaitMs = 120000;

// Two small, valid diagrams of different kinds, shared by the tests below.
const QString kSequence = QStringLiteral("sequenceDiagram\n    Alice->>Bob: Hello\n    Bob-->>Alice: Hi");
const QString kPie = QStringLiteral("pie title Pets\n    \"Dogs\" : 3\n    \"Cats\" : 2");

// The page override and the view's render limit are static and shared by every test in the
// process. TearDown restores both, so a test that swaps in a silent page or shortens the limit
// cannot change the tests after it.
class MermaidWeb : public ::testing::Test {
protected:
    void TearDown() override
    {
        MermaidRaster::setPageOverride({});
        MermaidView::setRenderLimit(MermaidRaster::kViewLimit);
    }
};

TEST_F(MermaidWeb, DiagramsRenderToPngsSideBySide)
{
    MermaidRaster::clearCache();
    // Both controllers are created before waiting on either, so the two pages render at the same
    // time.
    auto seq = MermaidRaster::controller(kSequence, false, QStringLiteral("#ffffff"));
    auto pie = MermaidRaster::controller(kPie, true, QStringLiteral("#101418"));
    QSignalSpy seqDone(seq.get(), &MermaidController::finished), pieDone(pie.get(), &MermaidController::finished);
    // A finished signal that arrives after the spy is attached is already counted, so wait is
    // entered only when nothing has come yet.
    ASSERT_TRUE(seqDone.count() || seqDone.wait(kWebWaitMs));
    ASSERT_TRUE(pieDone.count() || pieDone.wait(kWebWaitMs));
    for (const auto *c : {seq.get(), pie.get()}) {
        ASSERT_TRUE(c->result().has_value());
        QImage image;
        ASSERT_TRUE(image.loadFromData(c->result()->png, "PNG"));
        // The PNG is twice the reported size in each direction: a w of 120 means a 240-pixel-wide
        // image.
        EXPECT_EQ(image.width(), int(2 * c->result()->w));
        EXPECT_EQ(image.height(), int(2 * c->result()->h));
        EXPECT_GT(c->result()->w, 50);
        EXPECT_LE(c->result()->w, MermaidRaster::kPageWidth);
    }
    QImage seqImage;
    seqImage.loadFromData(seq->result()->png, "PNG");
    EXPECT_EQ(seqImage.pixelColor(1, 1), QColor(255, 255, 255)); // the background fills the canvas
    QImage pieImage;
    pieImage.loadFromData(pie->result()->png, "PNG");
    EXPECT_EQ(pieImage.pixelColor(1, 1), QColor(0x10, 0x14, 0x18));

    // Both answers are cached under their keys; surrounding blank lines do not matter.
    EXPECT_TRUE(MermaidRaster::cached(QStringLiteral("\n\n") + kSequence + QStringLiteral("\n\n"), QStringLiteral("#ffffff"), false));
    // The pie was rendered with brightness true on #101418. The same source with another
    // brightness or background is another key, so it is a miss.
    EXPECT_TRUE(MermaidRaster::cached(kPie, QStringLiteral("#101418"), true));
    EXPECT_FALSE(MermaidRaster::cached(kPie, QStringLiteral("#ffffff"), false));

}

TEST_F(MermaidWeb, ViewShowsImageThenCachedImageAtOnce)
{
    // The trailing space is trimmed out of the key. While rendering, heightForWidth gives a fixed
    // 48.
    MermaidView first(kPie + QStringLiteral(" "));
    first.resize(700, 400);
    first.show();
    EXPECT_EQ(first.state(), MermaidView::State::rendering);
    EXPECT_EQ(first.heightForWidth(700), 48);
    QSignalSpy changed(&first, &MermaidView::stateChanged);
    // The state may have left rendering before the spy existed, so the wait happens only if it is
    // still rendering.
    ASSERT_TRUE(first.state() != MermaidView::State::rendering || changed.wait(kWebWaitMs));
    ASSERT_EQ(first.state(), MermaidView::State::image);
    ASSERT_TRUE(first.image().has_value());
    // At the image's own width, the height is its height rounded up. At half the width, the image
    // is scaled down to fit, so the height falls below the image's height.
    EXPECT_EQ(first.heightForWidth(int(first.image()->w)), int(std::ceil(first.image()->h)));
    EXPECT_LT(first.heightForWidth(int(first.image()->w / 2)), first.image()->h); // scaled down to fit

    // Surrounding blank lines trim to the same key, so this view finds the first view's PNG in the
    // cache. It is in the image state at once, without rendering.
    MermaidView again(QStringLiteral("\n\n") + kPie);
    again.show();
    EXPECT_EQ(again.state(), MermaidView::State::image);
    EXPECT_EQ(again.image()->png, first.image()->png);
}

TEST_F(MermaidWeb, SyntaxErrorShowsTheSource)
{
    const QString broken = QStringLiteral("sequenceDiagram\n    Alice->>: ((oops");
    MermaidView view(broken);
    view.resize(600, 200);
    view.show();
    QSignalSpy changed(&view, &MermaidView::stateChanged);
    ASSERT_TRUE(view.state() != MermaidView::State::rendering || changed.wait(kWebWaitMs));
    EXPECT_EQ(view.state(), MermaidView::State::failed);
    EXPECT_FALSE(view.image().has_value());
    // A failed view draws the diagram's source text instead of an image. The bound 2 * 13 asks for
    // room for at least two lines of that text.
    EXPECT_GT(view.heightForWidth(600), 2 * 13); // two lines of source at least
    const QImage shot = view.grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(MermaidWeb, PageThatNeverAnswersIsAbandoned)
{
    // The page never posts a message, and the view's limit is cut to 300 ms. Only the time limit
    // can end this render, and it must end in the failed state.
    MermaidRaster::setPageOverride([](const QString &) { return QStringLiteral("<html><body>silent</body></html>"); });
    MermaidView::setRenderLimit(300ms);
    MermaidView view(QStringLiteral("journey\n  title never"));
    view.show();
    QSignalSpy changed(&view, &MermaidView::stateChanged);
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(view.state(), MermaidView::State::failed);

    QElapsedTimer timer;
    timer.start();
    // rasterize is given its own 300 ms limit and returns no image. The 5 s bound checks that it
    // gives up near that limit rather than waiting indefinitely on the page.
    const auto image = test::run(MermaidRaster::rasterize(QStringLiteral("gantt\n  title never"), 300ms));
    EXPECT_FALSE(image.has_value());
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(MermaidWeb, PagesCannotReachTheNetwork)
{
    QTcpServer server;
    // A local server counts every connection a page manages to open, and closes each one at once.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        ++connections;
        while (QTcpSocket *s = server.nextPendingConnection())
            s->close();
    });
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    // The page tries every way out it has, then reports.
    MermaidRaster::setPageOverride([base](const QString &) {
        return QStringLiteral(R"(<html><body><img src="%1img.png"><script src="%1script.js"></script><script>
new QWebChannel(qt.webChannelTransport, function (c) {
  try { fetch("%1fetch"); } catch (e) {}
  try { var x = new XMLHttpRequest(); x.open("GET", "%1xhr"); x.send(); } catch (e) {}
  try { new Image().src = "%1image"; } catch (e) {}
  try { var l = document.createElement("link"); l.rel = "stylesheet"; l.href = "%1css"; document.head.appendChild(l); } catch (e) {}
  setTimeout(function () {
    try { window.location.href = "%1navigate"; } catch (e) {}
    setTimeout(function () { c.objects.MermaidPng.postMessage(JSON.stringify({error: "done"})); }, 1500);
  }, 1500);
});
</script></body></html>)").arg(base);
    });
    auto c = MermaidRaster::controller(QStringLiteral("x"), false, QStringLiteral("#ffffff"));
    QSignalSpy done(c.get(), &MermaidController::finished);
    ASSERT_TRUE(done.count() || done.wait(kWebWaitMs));
    // A further 500 ms lets late connection attempts reach the server before the count is checked.
    // The error message also leaves the controller without a result.
    QTest::qWait(500);
    EXPECT_EQ(connections, 0);
    EXPECT_FALSE(c->result().has_value());
}

} // namespace
